// The IFC sample files of ../shared/ifc-samples/ that the tests read, each with the number of its
// IfcProduct instances (the objects a viewer makes of it), and how a test that needs them skips
// when the folder is not beside the checkout.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace kqtest {

// The sample folder: ../shared/ifc-samples beside the checkout.
inline const std::string kSamples =
    std::filesystem::path(KQ_SAMPLES_DIR).lexically_normal().string();

inline bool have_samples() {
  std::error_code error;
  return std::filesystem::is_directory(kSamples, error);
}

// Skips the running test when the sample folder is absent. Every such test gives the same
// reason, so that scripts/test.sh can count the tests it skipped and say why.
#define KQ_SKIP_WITHOUT_SAMPLES()                                                         \
  if (!::kqtest::have_samples())                                                          \
  GTEST_SKIP() << "the IFC samples are absent (../shared/ifc-samples beside the checkout: " \
               << ::kqtest::kSamples << ")"

struct ifc_sample {
  const char* file;  // below the samples folder
  size_t objects;    // its IfcProduct instances
};

// IfcProduct instances per file. Two independent counts agree on every number: the table of
// SOURCES.md (made with each release's EXPRESS schema) and a one-off count of the instance heads
// whose entity is one of the product types that occur in these files:
//   grep -oE '^#[0-9]+ *= *IFC[A-Z0-9_]+\(' FILE | sed 's/.*= *//' | grep -cE '^IFC(BEAM|BUILDING|
//   BUILDINGSTOREY|COLUMN|COVERING|CURTAINWALL|DISCRETEACCESSORY|DOOR|ELEMENTASSEMBLY|FOOTING|
//   FURNITURE|GRID|MEMBER|OPENINGELEMENT|PLATE|RAILING|ROOF|SITE|SLAB|SPACE|STAIR|STAIRFLIGHT|
//   WALL|WALLSTANDARDCASE|WINDOW)\($'   (the pattern on one line)
inline constexpr ifc_sample kIfcSamples[] = {
    {"House.ifc", 201},
    {"ISSUE_021_Mini_Project.ifc", 3697},
    {"IfcOpenHouse_IFC4.ifc", 47},
    {"SampleHouse4.ifc", 75},
    {"SmallModelIfc2x3.ifc", 8},
    {"escapes/DoubleBackSlashName.ifc", 1},
    {"escapes/EmptyMultibyteString.ifc", 0},
    {"escapes/InvalidMultiByte.ifc", 0},
    {"escapes/NewlinesInStrings.ifc", 1},
    {"escapes/SpecicalSolidusEscape.ifc", 0},
    {"escapes/Wrongly1251Encoded.ifc", 0},
};

}  // namespace kqtest
