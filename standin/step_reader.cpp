/*
 * Checks that a text is a STEP physical file (ISO 10303-21) and collects the instances of IFC
 * product entities, each with its GlobalId, the entity name as IFC writes it and its Name string.
 * read_step_file reads the whole file into memory and hands it to read_step, which runs one
 * step_parser over it. parse walks the sections in order (header_section, then data_section, then
 * instance for each entity instance). parameters checks each parameter list and, for products,
 * keeps the strings in attribute positions 0 and 2. All of these pull tokens from next(), whose
 * lex_string and escape decode each string into UTF-16 in string_. Every syntax fault throws
 * parse_failure, which read_step turns into an error message with a line number and an empty
 * object list.
 */
#include "step_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>

namespace standin {
namespace {

using platform::ustring;

// IfcProduct and its subtypes in IFC2X3 and IFC4, written as IFC names them. Abstract entities
// are listed too: a file that instantiates one still means a product.
constexpr const char* kProductEntities[] = {
    "IfcProduct",
    "IfcAnnotation",
    "IfcGrid",
    "IfcProxy",
    "IfcPort",
    "IfcDistributionPort",
    // Spatial structure.
    "IfcSpatialElement",
    "IfcSpatialStructureElement",
    "IfcSite",
    "IfcBuilding",
    "IfcBuildingStorey",
    "IfcSpace",
    "IfcSpatialZone",
    "IfcExternalSpatialStructureElement",
    "IfcExternalSpatialElement",
    // Elements.
    "IfcElement",
    "IfcBuildingElement",
    "IfcBeam",
    "IfcBeamStandardCase",
    "IfcBuildingElementProxy",
    "IfcChimney",
    "IfcColumn",
    "IfcColumnStandardCase",
    "IfcCovering",
    "IfcCurtainWall",
    "IfcDoor",
    "IfcDoorStandardCase",
    "IfcFooting",
    "IfcMember",
    "IfcMemberStandardCase",
    "IfcPile",
    "IfcPlate",
    "IfcPlateStandardCase",
    "IfcRailing",
    "IfcRamp",
    "IfcRampFlight",
    "IfcRoof",
    "IfcShadingDevice",
    "IfcSlab",
    "IfcSlabElementedCase",
    "IfcSlabStandardCase",
    "IfcStair",
    "IfcStairFlight",
    "IfcWall",
    "IfcWallElementedCase",
    "IfcWallStandardCase",
    "IfcWindow",
    "IfcWindowStandardCase",
    "IfcBuildingElementComponent",
    "IfcBuildingElementPart",
    "IfcReinforcingElement",
    "IfcReinforcingBar",
    "IfcReinforcingMesh",
    "IfcTendon",
    "IfcTendonAnchor",
    "IfcCivilElement",
    "IfcElementAssembly",
    "IfcElementComponent",
    "IfcDiscreteAccessory",
    "IfcFastener",
    "IfcMechanicalFastener",
    "IfcVibrationIsolator",
    "IfcElectricalElement",
    "IfcEquipmentElement",
    "IfcFeatureElement",
    "IfcFeatureElementAddition",
    "IfcProjectionElement",
    "IfcFeatureElementSubtraction",
    "IfcOpeningElement",
    "IfcOpeningStandardCase",
    "IfcVoidingFeature",
    "IfcEdgeFeature",
    "IfcChamferEdgeFeature",
    "IfcRoundedEdgeFeature",
    "IfcSurfaceFeature",
    "IfcFurnishingElement",
    "IfcFurniture",
    "IfcSystemFurnitureElement",
    "IfcGeographicElement",
    "IfcTransportElement",
    "IfcVirtualElement",
    // Distribution elements.
    "IfcDistributionElement",
    "IfcDistributionControlElement",
    "IfcActuator",
    "IfcAlarm",
    "IfcController",
    "IfcFlowInstrument",
    "IfcProtectiveDeviceTrippingUnit",
    "IfcSensor",
    "IfcUnitaryControlElement",
    "IfcDistributionFlowElement",
    "IfcDistributionChamberElement",
    "IfcEnergyConversionDevice",
    "IfcAirToAirHeatRecovery",
    "IfcBoiler",
    "IfcBurner",
    "IfcChiller",
    "IfcCoil",
    "IfcCondenser",
    "IfcCooledBeam",
    "IfcCoolingTower",
    "IfcElectricGenerator",
    "IfcElectricMotor",
    "IfcEngine",
    "IfcEvaporativeCooler",
    "IfcEvaporator",
    "IfcHeatExchanger",
    "IfcHumidifier",
    "IfcMotorConnection",
    "IfcSolarDevice",
    "IfcTransformer",
    "IfcTubeBundle",
    "IfcUnitaryEquipment",
    "IfcFlowController",
    "IfcAirTerminalBox",
    "IfcDamper",
    "IfcElectricDistributionBoard",
    "IfcElectricDistributionPoint",
    "IfcElectricTimeControl",
    "IfcFlowMeter",
    "IfcProtectiveDevice",
    "IfcSwitchingDevice",
    "IfcValve",
    "IfcFlowFitting",
    "IfcCableCarrierFitting",
    "IfcCableFitting",
    "IfcDuctFitting",
    "IfcJunctionBox",
    "IfcPipeFitting",
    "IfcFlowMovingDevice",
    "IfcCompressor",
    "IfcFan",
    "IfcPump",
    "IfcFlowSegment",
    "IfcCableCarrierSegment",
    "IfcCableSegment",
    "IfcDuctSegment",
    "IfcPipeSegment",
    "IfcFlowStorageDevice",
    "IfcElectricFlowStorageDevice",
    "IfcTank",
    "IfcFlowTerminal",
    "IfcAirTerminal",
    "IfcAudioVisualAppliance",
    "IfcCommunicationsAppliance",
    "IfcElectricAppliance",
    "IfcFireSuppressionTerminal",
    "IfcLamp",
    "IfcLightFixture",
    "IfcMedicalDevice",
    "IfcOutlet",
    "IfcSanitaryTerminal",
    "IfcSpaceHeater",
    "IfcStackTerminal",
    "IfcWasteTerminal",
    "IfcFlowTreatmentDevice",
    "IfcDuctSilencer",
    "IfcFilter",
    "IfcInterceptor",
    // Structural analysis items and activities.
    "IfcStructuralItem",
    "IfcStructuralConnection",
    "IfcStructuralCurveConnection",
    "IfcStructuralPointConnection",
    "IfcStructuralSurfaceConnection",
    "IfcStructuralMember",
    "IfcStructuralCurveMember",
    "IfcStructuralCurveMemberVarying",
    "IfcStructuralSurfaceMember",
    "IfcStructuralSurfaceMemberVarying",
    "IfcStructuralActivity",
    "IfcStructuralAction",
    "IfcStructuralCurveAction",
    "IfcStructuralLinearAction",
    "IfcStructuralLinearActionVarying",
    "IfcStructuralPointAction",
    "IfcStructuralSurfaceAction",
    "IfcStructuralPlanarAction",
    "IfcStructuralPlanarActionVarying",
    "IfcStructuralReaction",
    "IfcStructuralCurveReaction",
    "IfcStructuralPointReaction",
    "IfcStructuralSurfaceReaction",
};

// Entity names as files write them (upper case) to the names as IFC writes them.
class product_table {
 public:
  // The table is a function-local static, so it is built on the first call, and C++ runs that
  // construction only once even when calls race.
  static const product_table& instance() {
    static const product_table table;
    return table;
  }

  // REQUIRES: `upper` is in upper case. Null when the entity is not a product.
  const ustring* find(const std::string& upper) const {
    // Returns a pointer into the static table, which lives until the program ends, so callers may
    // keep it or copy from it.
    const auto it = names_.find(upper);
    return it == names_.end() ? nullptr : &it->second;
  }

 private:
  // Builds both key and value from each listed name: "IfcWall" gives the key "IFCWALL" and the
  // value u"IfcWall". The names are plain ASCII, so upper-casing only a to z and widening each
  // byte to char16_t is exact.
  product_table() {
    for (const char* name : kProductEntities) {
      std::string upper;
      ustring mixed;
      for (const char* c = name; *c != '\0'; ++c) {
        upper.push_back(*c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A') : *c);
        mixed.push_back(static_cast<char16_t>(*c));
      }
      names_.emplace(std::move(upper), std::move(mixed));
    }
  }

  // Upper-case name to the IFC-cased name; looked up once per entity instance.
  std::unordered_map<std::string, ustring> names_;
};

// The upper halves (0xA0 to 0xFF) of ISO 8859-2 to 8859-9, which \PB\ to \PI\ select for \S\.
// ISO 8859-1 (\PA\, the default) maps each byte to the code point of the same value. Positions a
// part leaves undefined read as U+FFFD.
// clang-format off
constexpr char16_t kIso8859UpperHalves[8][96] = {
    // ISO 8859-2
    {0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,
     0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,
     0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
     0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,
     0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
     0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
     0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
     0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
     0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
     0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
     0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
     0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9},
    // ISO 8859-3
    {0x00A0, 0x0126, 0x02D8, 0x00A3, 0x00A4, 0xFFFD, 0x0124, 0x00A7,
     0x00A8, 0x0130, 0x015E, 0x011E, 0x0134, 0x00AD, 0xFFFD, 0x017B,
     0x00B0, 0x0127, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x0125, 0x00B7,
     0x00B8, 0x0131, 0x015F, 0x011F, 0x0135, 0x00BD, 0xFFFD, 0x017C,
     0x00C0, 0x00C1, 0x00C2, 0xFFFD, 0x00C4, 0x010A, 0x0108, 0x00C7,
     0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
     0xFFFD, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x0120, 0x00D6, 0x00D7,
     0x011C, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x016C, 0x015C, 0x00DF,
     0x00E0, 0x00E1, 0x00E2, 0xFFFD, 0x00E4, 0x010B, 0x0109, 0x00E7,
     0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
     0xFFFD, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x0121, 0x00F6, 0x00F7,
     0x011D, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x016D, 0x015D, 0x02D9},
    // ISO 8859-4
    {0x00A0, 0x0104, 0x0138, 0x0156, 0x00A4, 0x0128, 0x013B, 0x00A7,
     0x00A8, 0x0160, 0x0112, 0x0122, 0x0166, 0x00AD, 0x017D, 0x00AF,
     0x00B0, 0x0105, 0x02DB, 0x0157, 0x00B4, 0x0129, 0x013C, 0x02C7,
     0x00B8, 0x0161, 0x0113, 0x0123, 0x0167, 0x014A, 0x017E, 0x014B,
     0x0100, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x012E,
     0x010C, 0x00C9, 0x0118, 0x00CB, 0x0116, 0x00CD, 0x00CE, 0x012A,
     0x0110, 0x0145, 0x014C, 0x0136, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
     0x00D8, 0x0172, 0x00DA, 0x00DB, 0x00DC, 0x0168, 0x016A, 0x00DF,
     0x0101, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x012F,
     0x010D, 0x00E9, 0x0119, 0x00EB, 0x0117, 0x00ED, 0x00EE, 0x012B,
     0x0111, 0x0146, 0x014D, 0x0137, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
     0x00F8, 0x0173, 0x00FA, 0x00FB, 0x00FC, 0x0169, 0x016B, 0x02D9},
    // ISO 8859-5
    {0x00A0, 0x0401, 0x0402, 0x0403, 0x0404, 0x0405, 0x0406, 0x0407,
     0x0408, 0x0409, 0x040A, 0x040B, 0x040C, 0x00AD, 0x040E, 0x040F,
     0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
     0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
     0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
     0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
     0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
     0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
     0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
     0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
     0x2116, 0x0451, 0x0452, 0x0453, 0x0454, 0x0455, 0x0456, 0x0457,
     0x0458, 0x0459, 0x045A, 0x045B, 0x045C, 0x00A7, 0x045E, 0x045F},
    // ISO 8859-6
    {0x00A0, 0xFFFD, 0xFFFD, 0xFFFD, 0x00A4, 0xFFFD, 0xFFFD, 0xFFFD,
     0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x060C, 0x00AD, 0xFFFD, 0xFFFD,
     0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
     0xFFFD, 0xFFFD, 0xFFFD, 0x061B, 0xFFFD, 0xFFFD, 0xFFFD, 0x061F,
     0xFFFD, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,
     0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,
     0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x0637,
     0x0638, 0x0639, 0x063A, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
     0x0640, 0x0641, 0x0642, 0x0643, 0x0644, 0x0645, 0x0646, 0x0647,
     0x0648, 0x0649, 0x064A, 0x064B, 0x064C, 0x064D, 0x064E, 0x064F,
     0x0650, 0x0651, 0x0652, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
     0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD},
    // ISO 8859-7
    {0x00A0, 0x2018, 0x2019, 0x00A3, 0x20AC, 0x20AF, 0x00A6, 0x00A7,
     0x00A8, 0x00A9, 0x037A, 0x00AB, 0x00AC, 0x00AD, 0xFFFD, 0x2015,
     0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x0384, 0x0385, 0x0386, 0x00B7,
     0x0388, 0x0389, 0x038A, 0x00BB, 0x038C, 0x00BD, 0x038E, 0x038F,
     0x0390, 0x0391, 0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397,
     0x0398, 0x0399, 0x039A, 0x039B, 0x039C, 0x039D, 0x039E, 0x039F,
     0x03A0, 0x03A1, 0xFFFD, 0x03A3, 0x03A4, 0x03A5, 0x03A6, 0x03A7,
     0x03A8, 0x03A9, 0x03AA, 0x03AB, 0x03AC, 0x03AD, 0x03AE, 0x03AF,
     0x03B0, 0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7,
     0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BE, 0x03BF,
     0x03C0, 0x03C1, 0x03C2, 0x03C3, 0x03C4, 0x03C5, 0x03C6, 0x03C7,
     0x03C8, 0x03C9, 0x03CA, 0x03CB, 0x03CC, 0x03CD, 0x03CE, 0xFFFD},
    // ISO 8859-8
    {0x00A0, 0xFFFD, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
     0x00A8, 0x00A9, 0x00D7, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
     0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
     0x00B8, 0x00B9, 0x00F7, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0xFFFD,
     0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
     0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
     0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD,
     0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0x2017,
     0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7,
     0x05D8, 0x05D9, 0x05DA, 0x05DB, 0x05DC, 0x05DD, 0x05DE, 0x05DF,
     0x05E0, 0x05E1, 0x05E2, 0x05E3, 0x05E4, 0x05E5, 0x05E6, 0x05E7,
     0x05E8, 0x05E9, 0x05EA, 0xFFFD, 0xFFFD, 0x200E, 0x200F, 0xFFFD},
    // ISO 8859-9
    {0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
     0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
     0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
     0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
     0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
     0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
     0x011E, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
     0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF,
     0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
     0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
     0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
     0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF},
};
// clang-format on

constexpr std::string_view kBegin = "ISO-10303-21";
// Begin and end markers hold '-', which is not a keyword character, so next() matches them as
// whole literals before lexing keywords.
constexpr std::string_view kEnd = "END-ISO-10303-21";

// Thrown inside this unit only; read_step turns it into the result's error.
struct parse_failure {
  // The 1-based line the fault is reported on.
  size_t line;
  std::string message;
};

// Token kinds of the exchange structure; next() returns one per call.
enum class tok {
  end,
  // An entity, section or type name, or a user-defined name starting with '!'.
  keyword,
  instance_name,  // #12
  equals,
  open,
  close,
  comma,
  semicolon,
  string,
  // A "..." value of hex digits.
  binary,
  // A dotted value such as .T.; the text includes both dots.
  enumeration,
  number,
  null,     // $
  omitted,  // *
  begin,    // ISO-10303-21
  finish,   // END-ISO-10303-21
};

// A token keeps only a view of the file's bytes, so the text passed to step_parser must outlive
// every token.
struct token {
  tok kind;
  size_t line;            // where the token starts
  std::string_view text;  // its bytes in the file; for a string the decoded value is separate
};

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
// Underscore counts as a letter, so names like IFCRELDEFINESBYPROPERTIES_X or .NOTDEFINED_1. lex
// as one token.
bool is_letter(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Returns the digit's value, for example 'b' gives 11, or -1 for any other input, including the -1
// that the look-ahead in hex_escape_follows returns at the end of the text.
int hex_digit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Printable ASCII is quoted, for example "'x'". Anything else, a space included, is shown in hex,
// for example "byte 0x09".
std::string describe_byte(int c) {
  if (c >= 0x21 && c <= 0x7E) return std::string("'") + static_cast<char>(c) + "'";
  char buf[16];
  std::snprintf(buf, sizeof buf, "byte 0x%02X", static_cast<unsigned>(c));
  return buf;
}

// Strings and binary values are named by their kind, because their raw text can be long and spread
// over many lines. Other tokens are quoted and cut to 40 bytes followed by "...".
std::string describe(const token& t) {
  switch (t.kind) {
    case tok::end:
      return "the end of the file";
    case tok::string:
      return "a string";
    case tok::binary:
      return "a binary value";
    default:
      break;
  }
  constexpr size_t kShown = 40;
  if (t.text.size() > kShown) return "'" + std::string(t.text.substr(0, kShown)) + "...'";
  return "'" + std::string(t.text) + "'";
}

// One pass over the bytes of a file. Every fault throws parse_failure with the line it is on.
class step_parser {
 public:
  // p_ starts at the first byte and line_ at 1. The caller keeps `text` alive while the parser and
  // its tokens are in use.
  explicit step_parser(std::string_view text)
      : text_begin_(text.data()), end_(text.data() + text.size()), p_(text.data()) {}

  // Returns the product objects in file order, or throws parse_failure.
  std::vector<step_object> parse();

 private:
  // Where the strings directly in attribute positions 0 and 2 of a product go.
  struct capture {
    // Set even for an empty GlobalId string, so instance() can tell "no string at position 0" from
    // "an empty string".
    bool has_guid = false;
    ustring guid;
    ustring name;
  };

  [[noreturn]] void fail(size_t line, std::string message) const;
  [[noreturn]] void fail_at_end(const token& t) const;

  void skip_blanks();
  token next();
  token expect(tok kind, std::string_view what);
  // Compares the bytes at p_ without consuming them; the length check keeps the comparison inside
  // the text.
  bool at(std::string_view literal) const {
    return static_cast<size_t>(end_ - p_) >= literal.size() &&
           std::string_view(p_, literal.size()) == literal;
  }
  size_t end_line() const;

  void lex_string();
  int string_char(size_t start_line);
  void escape(size_t start_line, int& page);
  bool hex_escape_follows() const;
  uint32_t hex_run(size_t escape_line, size_t start_line, int first, int count);
  [[noreturn]] void bad_escape(size_t line, const std::string& detail) const;
  void append_code_point(uint32_t cp);

  void header_section();
  void data_section(const token& data);
  void instance(const token& name);
  void parameters(capture* into);

  // For example "instance #12". The DATA header has no name, so no trailing space is added.
  std::string statement() const {
    return std::string(statement_kind_) + (statement_name_.empty() ? "" : " ") +
           std::string(statement_name_);
  }

  // Kept only so end_line can look at the last byte.
  const char* const text_begin_;
  const char* const end_;
  // The read position: every lexing step advances it, and it never passes end_.
  const char* p_;
  // 1-based line of p_. Only skip_blanks and string_char count line ends, so every line end passes
  // through one of them.
  size_t line_ = 1;

  ustring string_;  // the decoded value of the last string token
  // Reused buffer for the upper-case entity name, so each instance does not allocate a new string.
  std::string upper_;
  std::vector<step_object> objects_;

  // The statement being read, for messages: "instance #12", "header entity FILE_NAME".
  std::string_view statement_kind_;
  // A view into the file text, which is valid because the text outlives the parser.
  std::string_view statement_name_;  // within the file's text
  // Zero when no statement is open; fail_at_end then gives the plain message.
  size_t statement_line_ = 0;
  // First string of the current statement that ran over a line end: the usual trace of a missing
  // closing quote, which only shows up as a fault further on.
  size_t long_string_line_ = 0;
};

// The missing-quote hint is left out when the fault is on the line where the long string started,
// where the string itself is already in view.
void step_parser::fail(size_t line, std::string message) const {
  if (long_string_line_ != 0 && long_string_line_ != line) {
    message += " (the string that starts on line " + std::to_string(long_string_line_) +
               " runs over several lines; is its closing quote missing?)";
  }
  // Caught only in read_step; no other code in this unit catches parse_failure.
  throw parse_failure{line, std::move(message)};
}

void step_parser::fail_at_end(const token& t) const {
  if (statement_line_ != 0) {
    fail(t.line, "the file ends inside " + statement() + " that starts on line " +
                     std::to_string(statement_line_));
  }
  fail(t.line, "the file ends unexpectedly");
}

// The line of the last byte: a final line end closes the last line rather than opening one.
size_t step_parser::end_line() const {
  if (end_ != text_begin_ && end_[-1] == '\n' && line_ > 1) return line_ - 1;
  return line_;
}

void step_parser::skip_blanks() {
  while (p_ != end_) {
    const char c = *p_;
    if (c == '\n') {
      ++line_;
      ++p_;
    } else if (c == ' ' || c == '\r' || c == '\t') {
      ++p_;
    } else if (c == '/' && end_ - p_ >= 2 && p_[1] == '*') {
      const size_t start_line = line_;
      p_ += 2;
      for (;;) {
        // An unterminated comment is reported on the line where it opened, not at the end of the
        // file.
        if (p_ == end_) fail(start_line, "unterminated comment");
        if (*p_ == '*' && end_ - p_ >= 2 && p_[1] == '/') {
          p_ += 2;
          break;
        }
        // Line ends inside comments still count, so later line numbers stay right.
        if (*p_ == '\n') ++line_;
        ++p_;
      }
    } else {
      return;
    }
  }
}

// Returns the next token. Its text runs from its first byte to p_, and its line is where it
// starts, even when a string spans several lines.
token step_parser::next() {
  skip_blanks();
  // The end token gets end_line, not line_, so a final line end does not put the fault on a line
  // past the last one.
  if (p_ == end_) return {tok::end, end_line(), {}};
  const char* const start = p_;
  const size_t line = line_;
  const auto made = [&](tok kind) {
    return token{kind, line, std::string_view(start, static_cast<size_t>(p_ - start))};
  };
  const auto single = [&](tok kind) {
    ++p_;
    return made(kind);
  };
  // Read as unsigned, so bytes 0x80 to 0xFF do not turn negative and describe_byte prints them as
  // 0x80 to 0xFF.
  const int c = static_cast<unsigned char>(*p_);
  switch (c) {
    case '(':
      return single(tok::open);
    case ')':
      return single(tok::close);
    case ',':
      return single(tok::comma);
    case ';':
      return single(tok::semicolon);
    case '=':
      return single(tok::equals);
    case '$':
      return single(tok::null);
    case '*':
      return single(tok::omitted);
    // The token's text is the raw quoted bytes. The decoded value is in string_, which the next
    // string token overwrites, so parameters must use it before reading further.
    case '\'':
      lex_string();
      return made(tok::string);
    // '#' followed by at least one digit, for example "#12"; leading zeros are kept as written.
    case '#':
      ++p_;
      if (p_ == end_ || !is_digit(*p_)) fail(line, "'#' must be followed by an instance number");
      while (p_ != end_ && is_digit(*p_)) ++p_;
      return made(tok::instance_name);
    // For example ".T.": a letter first, then letters or digits, then the closing dot, which
    // single() consumes.
    case '.':
      ++p_;
      if (p_ == end_ || !is_letter(*p_)) fail(line, "malformed enumeration value");
      while (p_ != end_ && (is_letter(*p_) || is_digit(*p_))) ++p_;
      if (p_ == end_ || *p_ != '.') fail(line, "unterminated enumeration value");
      return single(tok::enumeration);
    // Any number of hex digits up to the closing '"', which single() consumes. Other bytes, line
    // ends included, are rejected.
    case '"':
      ++p_;
      for (;;) {
        if (p_ == end_) fail(line, "unterminated binary value");
        const char b = *p_;
        if (b == '"') break;
        if (hex_digit(b) < 0)
          fail(line_, "invalid character " + describe_byte(b) + " in a binary value");
        ++p_;
      }
      return single(tok::binary);
    default:
      break;
  }
  // An optional sign, then digits, then an optional '.' with optional digits, then an optional
  // exponent. "-1.5E+3" and "0." are accepted, while "-", "+." and "1E" fail.
  if (c == '+' || c == '-' || is_digit(c)) {
    if (!is_digit(c)) ++p_;
    if (p_ == end_ || !is_digit(*p_)) fail(line, "malformed number");
    while (p_ != end_ && is_digit(*p_)) ++p_;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      while (p_ != end_ && is_digit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'E' || *p_ == 'e')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !is_digit(*p_)) fail(line, "malformed number");
      while (p_ != end_ && is_digit(*p_)) ++p_;
    }
    return made(tok::number);
  }
  // '!' starts a user-defined keyword and must be followed by a letter; a standard keyword starts
  // with a letter.
  if (is_letter(c) || c == '!') {
    // Without this, "ISO-10303-21" would lex as the keyword ISO followed by the numbers -10303 and
    // -21.
    if (at(kBegin)) {
      p_ += kBegin.size();
      return made(tok::begin);
    }
    if (at(kEnd)) {
      p_ += kEnd.size();
      return made(tok::finish);
    }
    ++p_;
    if (c == '!' && (p_ == end_ || !is_letter(*p_))) fail(line, "malformed user-defined keyword");
    while (p_ != end_ && (is_letter(*p_) || is_digit(*p_))) ++p_;
    return made(tok::keyword);
  }
  fail(line, "unexpected " + describe_byte(c));
}

// Running out of text gets fail_at_end's message, which names the open statement, instead of
// "found the end of the file".
token step_parser::expect(tok kind, std::string_view what) {
  const token t = next();
  if (t.kind == kind) return t;
  if (t.kind == tok::end) fail_at_end(t);
  fail(t.line, "expected " + std::string(what) + ", found " + describe(t));
}

// The next character of a string's content: line ends inside a string are not part of it.
int step_parser::string_char(size_t start_line) {
  while (p_ != end_) {
    const char c = *p_++;
    if (c == '\n') {
      ++line_;
    } else if (c != '\r') {
      return static_cast<unsigned char>(c);
    }
  }
  fail(start_line, "unterminated string");
}

// Called with p_ on the opening quote. It leaves p_ just past the closing quote and the decoded
// value in string_.
void step_parser::lex_string() {
  const size_t start_line = line_;
  ++p_;  // the opening quote
  string_.clear();
  int page = 0;  // the ISO 8859 part for \S\, less one; each string starts with part 1
  for (;;) {
    const int c = string_char(start_line);
    if (c == '\'') {
      // A doubled quote '' stands for one quote inside the string and does not end it.
      if (p_ != end_ && *p_ == '\'') {
        ++p_;
        string_.push_back(u'\'');
        continue;
      }
      break;
    }
    if (c == '\\') {
      escape(start_line, page);
    } else if (c >= 0x80) {
      // Not allowed by the format; some writers put UTF-8 here, so read it as such.
      const char* const run = p_ - 1;
      while (p_ != end_ && static_cast<unsigned char>(*p_) >= 0x80) ++p_;
      // The whole run of high bytes is decoded at once, so a multi-byte UTF-8 sequence is never
      // split.
      string_ += platform::from_utf8(std::string_view(run, static_cast<size_t>(p_ - run)));
    } else if (c < 0x20 && c != '\t') {
      // CR and LF never get here because string_char drops them, so this rejects every other
      // control byte except tab.
      fail(line_, "control character " + describe_byte(c) + " in a string");
    } else {
      string_.push_back(static_cast<char16_t>(c));
    }
  }
  // Only the first string to span lines in a statement is recorded; instance() and header_section
  // reset it between statements.
  if (line_ != start_line && long_string_line_ == 0) long_string_line_ = start_line;
}

void step_parser::bad_escape(size_t line, const std::string& detail) const {
  fail(line, "invalid escape in a string: " + detail);
}

// For example, U+1F600 less 0x10000 is 0xF600, giving the high unit 0xD800 + 0x3D = 0xD83D and the
// low unit 0xDC00 + 0x200 = 0xDE00.
void step_parser::append_code_point(uint32_t cp) {
  if (cp < 0x10000) {
    string_.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    string_.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    string_.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// `count` hex digits, the first of which has been read as `first`.
uint32_t step_parser::hex_run(size_t escape_line, size_t start_line, int first, int count) {
  // Reads digits most significant first: a first digit '3' then "0B3" gives 0x30B3. At most eight
  // digits are read, so the value fits in uint32_t.
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    const int c = i == 0 ? first : string_char(start_line);
    const int digit = hex_digit(c);
    if (digit < 0) {
      bad_escape(escape_line, describe_byte(c) + " where a hexadecimal digit belongs");
    }
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

// Whether the string goes on with a hex escape less its backslash: X\hh, or an \X2\ or \X4\ run
// of at least one character closed by \X0\. Reads no further than that escape.
bool step_parser::hex_escape_follows() const {
  // Looks ahead with its own cursor and changes no state: p_, line_ and string_ stay as they are.
  // Line ends are skipped the same way string_char skips them.
  const char* q = p_;
  const auto get = [&]() -> int {
    while (q != end_) {
      const char c = *q++;
      if (c != '\n' && c != '\r') return static_cast<unsigned char>(c);
    }
    return -1;
  };
  if (get() != 'X') return false;
  const int kind = get();
  // The short form needs exactly "X\" and two hex digits, for example X\E9.
  if (kind == '\\') return hex_digit(get()) >= 0 && hex_digit(get()) >= 0;
  if ((kind != '2' && kind != '4') || get() != '\\') return false;
  const int digits = kind == '2' ? 4 : 8;
  // `empty` is true only before the first group, so "X2\X0\" with no group is not taken as an
  // escape.
  for (bool empty = true;; empty = false) {
    const int c = get();
    if (c == '\\') return !empty && get() == 'X' && get() == '0' && get() == '\\';
    if (hex_digit(c) < 0) return false;
    for (int i = 1; i < digits; ++i) {
      if (hex_digit(get()) < 0) return false;
    }
  }
}

// Decodes one escape whose backslash has been read.
void step_parser::escape(size_t start_line, int& page) {
  // Faults inside an escape are reported on the line where the escape starts, even when its digits
  // continue after a line end.
  const size_t line = line_;
  const auto expect_backslash = [&](const char* directive) {
    if (string_char(start_line) != '\\') {
      bad_escape(line, std::string(directive) + " must end with a backslash");
    }
  };
  const int c = string_char(start_line);
  switch (c) {
    // A doubled backslash is one literal backslash.
    case '\\':
      string_.push_back(u'\\');
      // Some writers put a path separator, written \\, right before a hex escape and leave out
      // the escape's own backslash: "C:\\X2\30B3\X0\". Read that way the text is invalid in
      // every case, so the second backslash is taken as the start of the escape instead.
      if (hex_escape_follows()) escape(start_line, page);
      // Returns without a second check, so the path-separator case decodes at most one following
      // escape.
      return;
    case 'S': {
      expect_backslash("\\S");
      const int low = string_char(start_line);
      if (low < 0x20 || low > 0x7E) {
        bad_escape(line, "\\S\\ followed by " + describe_byte(low));
      }
      const int code = low + 0x80;
      string_.push_back(page == 0 ? static_cast<char16_t>(code)
                                  : kIso8859UpperHalves[page - 1][code - 0xA0]);
      return;
    }
    case 'P': {
      const int part = string_char(start_line);
      if (part < 'A' || part > 'I') {
        bad_escape(line, "\\P followed by " + describe_byte(part) + " (code pages are A to I)");
      }
      expect_backslash("\\P?");
      page = part - 'A';
      return;
    }
    case 'X': {
      const int kind = string_char(start_line);
      // \X\hh is one byte read as a code point on the default page, for example \X\E9 gives
      // U+00E9.
      if (kind == '\\') {
        string_.push_back(
            static_cast<char16_t>(hex_run(line, start_line, string_char(start_line), 2)));
        return;
      }
      if (kind != '2' && kind != '4') {
        bad_escape(line, "\\X followed by " + describe_byte(kind));
      }
      // The digit groups repeat until a backslash, which must begin \X0\; a run may hold no groups
      // at all.
      expect_backslash(kind == '2' ? "\\X2" : "\\X4");
      for (;;) {
        const int first = string_char(start_line);
        if (first == '\\') {
          if (string_char(start_line) != 'X' || string_char(start_line) != '0' ||
              string_char(start_line) != '\\') {
            bad_escape(line,
                       kind == '2' ? "\\X2\\ run without \\X0\\" : "\\X4\\ run without \\X0\\");
          }
          return;
        }
        if (kind == '2') {
          string_.push_back(static_cast<char16_t>(hex_run(line, start_line, first, 4)));
        } else {
          const uint32_t cp = hex_run(line, start_line, first, 8);
          if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            bad_escape(line, "\\X4\\ value is not a Unicode code point");
          }
          append_code_point(cp);
        }
      }
    }
    case 'N':  // line end and page break directives of older writers: no content
    case 'F':
      expect_backslash(c == 'N' ? "\\N" : "\\F");
      return;
    default:
      bad_escape(line, "backslash followed by " + describe_byte(c));
  }
}

// Reads a parameter list whose '(' has been read, through its matching ')'. With `into` set, the
// strings that stand directly as attribute 0 and attribute 2 are stored there.
void step_parser::parameters(capture* into) {
  // `first` comes right after '(', `after_comma` after ',' and `after_value` after a value or a
  // closed list. These states make commas come only between values and forbid empty slots such as
  // "(,)" or "(1,)".
  enum class state { first, after_comma, after_value };
  // Counts open parentheses, including the one the caller already read; the function returns when
  // the matching ')' brings it back to 0.
  size_t depth = 1;
  size_t index = 0;  // position of the attribute at depth 1
  state at = state::first;
  for (;;) {
    const token t = next();
    switch (t.kind) {
      case tok::string:
      case tok::binary:
      case tok::enumeration:
      case tok::number:
      case tok::null:
      case tok::omitted:
      case tok::instance_name:
        if (at == state::after_value) fail(t.line, "expected ',' or ')' before " + describe(t));
        // Only strings directly at depth 1 count. In
        // #1=IFCWALL('2O2Fr$t4X7Zf8NOew3FLOH',#2,'Wall',$,...) the GlobalId is the first string
        // and the name is 'Wall', but a typed value IFCLABEL('Wall') at position 2 is at depth 2
        // and is not kept.
        if (into != nullptr && t.kind == tok::string && depth == 1) {
          if (index == 0) {
            into->guid = string_;
            into->has_guid = true;
          } else if (index == 2) {
            into->name = string_;
          }
        }
        at = state::after_value;
        break;
      // A type name must be followed by '(' at once; its parameters are then checked at the next
      // depth.
      case tok::keyword:  // a typed value, IFCLABEL('x')
        if (at == state::after_value) fail(t.line, "expected ',' or ')' before " + describe(t));
        expect(tok::open, "'(' after the type name " + describe(t));
        ++depth;
        at = state::first;
        break;
      case tok::open:
        if (at == state::after_value) fail(t.line, "expected ',' or ')' before '('");
        ++depth;
        at = state::first;
        break;
      case tok::close:
        if (at == state::after_comma) fail(t.line, "missing value between ',' and ')'");
        if (--depth == 0) return;
        at = state::after_value;
        break;
      case tok::comma:
        if (at != state::after_value) fail(t.line, "missing value before ','");
        // Only commas at depth 1 advance the attribute position; commas inside nested lists or
        // typed values do not.
        if (depth == 1) ++index;
        at = state::after_comma;
        break;
      // A ';' can only end a statement, so meeting one inside the parameters means some '(' is
      // still open.
      case tok::semicolon:
        fail(t.line, "unbalanced parentheses: " + statement() + " that starts on line " +
                         std::to_string(statement_line_) + " ends with " + std::to_string(depth) +
                         " '(' not closed");
      case tok::end:
        fail_at_end(t);
      default:
        fail(t.line, "unexpected " + describe(t) + " in the parameters of " + statement());
    }
  }
}

// Reads the rest of `#n = ... ;` after its instance name.
void step_parser::instance(const token& name) {
  // Sets the statement context used by fail, fail_at_end and the messages built below, and clears
  // the string hint left by the previous statement.
  statement_kind_ = "instance";
  statement_name_ = name.text;
  statement_line_ = name.line;
  long_string_line_ = 0;
  expect(tok::equals, "'=' after " + describe(name));
  const token type = next();
  if (type.kind == tok::keyword) {
    expect(tok::open, "'(' after the entity name " + describe(type));
    // Entity names match without regard to case, so IfcWall, IFCWALL and ifcwall all find the same
    // entry.
    upper_.assign(type.text);
    for (char& c : upper_) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const ustring* entity = product_table::instance().find(upper_);
    if (entity == nullptr) {
      parameters(nullptr);
    } else {
      capture found;
      parameters(&found);
      // A product whose position 0 holds $ or anything other than a string fails here, at the line
      // of its instance name.
      if (!found.has_guid) {
        fail(name.line,
             statement() + " of " + upper_ + " has no GlobalId string as its first attribute");
      }
      // Objects are numbered from 1 in file order, and only product instances are counted. The
      // entity name is copied from the table, in IFC's casing.
      objects_.push_back(
          step_object{objects_.size() + 1, std::move(found.guid), *entity, std::move(found.name)});
    }
  } else if (type.kind == tok::open) {
    // A complex instance, (A(...) B(...)): IFC makes no products this way.
    for (;;) {
      const token part = next();
      if (part.kind == tok::close) break;
      if (part.kind == tok::end) fail_at_end(part);
      if (part.kind != tok::keyword) {
        fail(part.line, "expected an entity name in " + statement() + ", found " + describe(part));
      }
      expect(tok::open, "'(' after the entity name " + describe(part));
      parameters(nullptr);
    }
  } else if (type.kind == tok::end) {
    fail_at_end(type);
  } else {
    fail(type.line,
         "expected an entity name after " + describe(name) + "=, found " + describe(type));
  }
  // After the parameters only ';' may follow; an extra ')' gets its own message about unbalanced
  // parentheses.
  const token close = next();
  if (close.kind == tok::close) {
    fail(close.line, "unbalanced parentheses: ')' without '(' in " + statement());
  }
  if (close.kind == tok::end) fail_at_end(close);
  if (close.kind != tok::semicolon) {
    fail(close.line, "expected ';' after " + statement() + ", found " + describe(close));
  }
  // Clears the statement context, so a fault between statements is not blamed on this one.
  statement_line_ = 0;
  long_string_line_ = 0;
}

// Requires "HEADER;", then checks each header entity's parameters and discards them, up to
// "ENDSEC;". Keywords are compared as written, so a lower-case "header" is not accepted.
void step_parser::header_section() {
  const token header = next();
  if (header.kind == tok::end) fail(header.line, "the file ends before its HEADER section");
  if (header.kind != tok::keyword || header.text != "HEADER") {
    fail(header.line, "expected HEADER; after ISO-10303-21;, found " + describe(header));
  }
  expect(tok::semicolon, "';' after HEADER");
  for (;;) {
    const token t = next();
    if (t.kind == tok::end) fail(t.line, "the file ends inside the HEADER section (no ENDSEC;)");
    if (t.kind != tok::keyword) {
      fail(t.line, "expected a header entity or ENDSEC;, found " + describe(t));
    }
    if (t.text == "ENDSEC") break;
    statement_kind_ = "header entity";
    statement_name_ = t.text;
    statement_line_ = t.line;
    long_string_line_ = 0;
    expect(tok::open, "'(' after " + describe(t));
    parameters(nullptr);
    expect(tok::semicolon, "';' after " + statement());
    statement_line_ = 0;
    long_string_line_ = 0;
  }
  expect(tok::semicolon, "';' after ENDSEC");
}

// Reads a DATA section whose keyword has been read, through its ENDSEC;.
void step_parser::data_section(const token& data) {
  // Called with the DATA keyword read. The DATA section may have an optional parameter list before
  // its ';'.
  token t = next();
  // The list's contents are checked but not used.
  if (t.kind == tok::open) {  // DATA('name',('schema')); of the third edition
    statement_kind_ = "the DATA section header";
    statement_name_ = {};
    statement_line_ = data.line;
    parameters(nullptr);
    statement_line_ = 0;
    t = next();
  }
  if (t.kind == tok::end) fail(t.line, "the file ends after DATA");
  if (t.kind != tok::semicolon) fail(t.line, "expected ';' after DATA, found " + describe(t));
  for (;;) {
    t = next();
    if (t.kind == tok::instance_name) {
      instance(t);
    } else if (t.kind == tok::keyword && t.text == "ENDSEC") {
      expect(tok::semicolon, "';' after ENDSEC");
      return;
    } else if (t.kind == tok::end) {
      fail(t.line, "the file ends inside the DATA section that starts on line " +
                       std::to_string(data.line) + " (no ENDSEC;)");
    } else {
      fail(t.line, "expected an entity instance #n=...; or ENDSEC;, found " + describe(t));
    }
  }
}

// Runs the whole file once. Objects from every DATA section are collected in order, and nothing is
// returned until END-ISO-10303-21; is reached.
std::vector<step_object> step_parser::parse() {
  // Skips a UTF-8 byte order mark only at the very start, before any blanks.
  if (at("\xEF\xBB\xBF")) p_ += 3;  // a byte order mark some writers put first
  skip_blanks();
  // Blanks and comments may come before the marker, but nothing else may.
  if (!at(kBegin)) fail(line_, "not a STEP physical file: it does not begin with ISO-10303-21;");
  // Consumes the begin token, which the at() check above has already proved is there.
  next();
  expect(tok::semicolon, "';' after ISO-10303-21");
  header_section();
  bool has_data = false;
  // More than one DATA section may appear; `has_data` only requires at least one before the end
  // marker.
  for (;;) {
    const token t = next();
    if (t.kind == tok::keyword && t.text == "DATA") {
      data_section(t);
      has_data = true;
    } else if (t.kind == tok::finish) {
      if (!has_data) fail(t.line, "no DATA section");
      expect(tok::semicolon, "';' after END-ISO-10303-21");
      return std::move(objects_);  // what follows the end is not part of the exchange structure
    } else if (t.kind == tok::end) {
      if (!has_data) fail(t.line, "no DATA section: the file ends after the HEADER section");
      fail(t.line, "the file ends without END-ISO-10303-21;");
    } else {
      fail(t.line, "expected DATA; or END-ISO-10303-21;, found " + describe(t));
    }
  }
}

// Builds a result with only the error set: objects stay empty and error_line keeps its default.
step_read_result failure(std::string message) {
  step_read_result result;
  result.error = std::move(message);
  return result;
}

}  // namespace

// A syntax fault gives "line N: message" with error_line set to N. Running out of memory gives a
// message with no line. In either case objects is left empty, so callers get either a full list or
// none.
step_read_result read_step(std::string_view text) {
  step_read_result result;
  try {
    step_parser parser(text);
    result.objects = parser.parse();
  } catch (const parse_failure& f) {
    // objects was never assigned when parse threw, so clearing keeps the rule that an error comes
    // with no objects.
    result.objects.clear();
    result.error = "line " + std::to_string(f.line) + ": " + f.message;
    result.error_line = f.line;
  } catch (const std::bad_alloc&) {
    result.objects.clear();
    result.error = "not enough memory to read the model";
  }
  return result;
}

// Reads the file at the UTF-16 path into memory in 64 KiB chunks, then parses the bytes. Failures
// to open or read report the path as UTF-8 together with the system's reason.
step_read_result read_step_file(platform::ustring_view path) {
  const std::string native = platform::to_utf8(path);
  std::string data;
  try {
    // The unique_ptr closes the file on every return path, including those that leave by an
    // exception.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(native.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) return failure("cannot open " + native + ": " + std::strerror(errno));
    char buffer[1 << 16];
    for (;;) {
      const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
      data.append(buffer, got);
      // A short read means either the end of the file or an error; ferror tells which.
      if (got < sizeof buffer) {
        if (std::ferror(file.get())) {
          return failure("cannot read " + native + ": " + std::strerror(errno));
        }
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    return failure("not enough memory to read " + native);
  }
  // Called outside the try, because read_step catches its own out-of-memory failure.
  return read_step(data);
}

}  // namespace standin
