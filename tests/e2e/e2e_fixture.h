// End-to-end runs of the built stand-in viewer with the built plug-in on copies of the real IFC
// samples, in a fresh folder per test. The fixture prepares what a user would find beside the
// model (a project archive with a group file, a template file and a status database with dated
// rows), runs the viewer on a scenario and reads back what it printed and what it left on disk,
// without going through the code under test.
//
// The prepared project of House.ifc (object positions as the viewer numbers them):
//   group 1 "Стены" (walls #5, #6, #7), group 2 "Окна" (windows #90, #92);
//   template 1 "Монтаж": 1 "Запланировано", 2 "Смонтировано", 3 "Принято";
//   rows, with today 2026.06.01:
//     #5  planned 2026.01.10, mounted 2026.03.05          -> current "Смонтировано"
//     #6  planned 2026.02.01                               -> current "Запланировано"
//     #7  planned 2026.01.01, accepted 2027.01.01 (later)  -> current "Запланировано"
//     #90 no date                                          -> no current status
//     #92 planned 2026.04.01, accepted 2026.05.20          -> current "Принято"
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <thread>

#include "../standin/standin_process.h"
#include "db/sqlite_fixture.h"
#include "support/ifc_samples.h"
#include "zip_container.h"

namespace kqtest {

namespace fs = std::filesystem;

inline const std::string kEmptySdb = kStage + "/plugins/trelvane/empty.sdb";
inline const std::string kToday = "2026.06.01";

// GUIDs of House.ifc.
inline const std::string kWall5 = "2ScB0b_Z1FQRFCzNdZeouf";
inline const std::string kWall6 = "3WD6e5JkH03wEMVPmtCR0Y";
inline const std::string kWall7 = "1J5wPYFNn73hWraRfgcECb";
inline const std::string kWall8 = "0CHrIdgyz81fme509xdvLi";
inline const std::string kWall9 = "3NS8nvzj11rRMDmo14RRoW";
inline const std::string kWindow90 = "1Pwde1HE9Dqfngp$nIsCQs";
inline const std::string kWindow92 = "36GMvw3Mb9_v3DzmLqhPjh";

inline const std::string kWallName = "\u0421\u0442\u0435\u043d\u0430: 400\u043c\u043c";
inline const std::string kWalls = "\u0421\u0442\u0435\u043d\u044b";
inline const std::string kWindows = "\u041e\u043a\u043d\u0430";
inline const std::string kMounting = "\u041c\u043e\u043d\u0442\u0430\u0436";
inline const std::string kPlanned =
    "\u0417\u0430\u043f\u043b\u0430\u043d\u0438\u0440\u043e\u0432\u0430\u043d\u043e";
inline const std::string kMounted =
    "\u0421\u043c\u043e\u043d\u0442\u0438\u0440\u043e\u0432\u0430\u043d\u043e";
inline const std::string kAccepted = "\u041f\u0440\u0438\u043d\u044f\u0442\u043e";

inline std::string house_groups_xml() {
  const std::string wall = "\" type=\"IfcWallStandardCase\" name=\"" + kWallName + "\" />\n";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<root type=\"GROUP\" file=\"groups.grp\">\n"
         "    <group id=\"1\" name=\"" +
         kWalls +
         "\" count=\"3\">\n"
         "        <item guid=\"" +
         kWall5 + wall + "        <item guid=\"" + kWall6 + wall + "        <item guid=\"" +
         kWall7 + wall +
         "    </group>\n"
         "    <group id=\"2\" name=\"" +
         kWindows +
         "\" count=\"2\">\n"
         "        <item guid=\"" +
         kWindow90 +
         "\" type=\"IfcWindow\" name=\"\" />\n"
         "        <item guid=\"" +
         kWindow92 +
         "\" type=\"IfcWindow\" name=\"\" />\n"
         "    </group>\n"
         "</root>\n";
}

inline std::string house_templates_xml() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<root type=\"TEMPLATE\" file=\"templates.sts\">\n"
         "    <group id=\"1\" name=\"" +
         kMounting +
         "\" count=\"3\">\n"
         "        <status id=\"1\" name=\"" +
         kPlanned +
         "\" color=\"12632256\" />\n"
         "        <status id=\"2\" name=\"" +
         kMounted +
         "\" color=\"65535\" />\n"
         "        <status id=\"3\" name=\"" +
         kAccepted +
         "\" color=\"32768\" />\n"
         "    </group>\n"
         "</root>\n";
}

inline std::string house_rows_sql() {
  const std::string wall = "'IfcWallStandardCase', '" + kWallName + "'";
  return "INSERT INTO statuses (grp, tpl, guid, type, name, st01_date, st01_oper, st02_date, "
         "st03_date) VALUES"
         " (1, 1, '" +
         kWall5 + "', " + wall +
         ", '2026.01.10', 'Иванов', '2026.03.05', NULL),"
         " (1, 1, '" +
         kWall6 + "', " + wall +
         ", '2026.02.01', NULL, NULL, NULL),"
         " (1, 1, '" +
         kWall7 + "', " + wall +
         ", '2026.01.01', NULL, NULL, '2027.01.01'),"
         " (2, 1, '" +
         kWindow90 +
         "', 'IfcWindow', '', NULL, NULL, NULL, NULL),"
         " (2, 1, '" +
         kWindow92 + "', 'IfcWindow', '', '2026.04.01', NULL, NULL, '2026.05.20');";
}

// The current status each object of the prepared project gets (objects without one: none).
inline const std::vector<std::pair<std::string, std::string>> kHouseStatuses = {
    {kWall5, kMounted}, {kWall6, kPlanned}, {kWall7, kPlanned}, {kWindow92, kAccepted}};

// What a project archive holds; an empty text leaves its entry out.
struct project_t {
  std::string groups = house_groups_xml();
  std::string templates = house_templates_xml();
  std::string rows = house_rows_sql();  // the database entry is left out when empty
};

// True when a command-line tool can be run.
inline bool have_tool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The output of a shell command, and its exit status.
struct shell_result {
  int status = -1;
  std::string out;
};

inline shell_result shell(const std::string& command) {
  shell_result result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.out.append(buffer, n);
  result.status = ::pclose(pipe);
  return result;
}

inline std::string quoted_shell(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The lines of `text` from the first line equal to `first` (or, when `nth` > 0, its nth
// repetition) up to the next line that does not start with two blanks.
inline std::vector<std::string> block(const std::string& text, const std::string& first,
                                      int nth = 0) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (inside && !line.starts_with("  ")) break;
    if (!inside && line == first && nth-- == 0) inside = true;
    if (inside) lines.push_back(line);
  }
  return lines;
}

// The toolbar block printed `nth` (from 0) as "Caption on|off" per button, in toolbar order.
inline std::string toolbar_states(const std::string& out, int nth = 0) {
  static const std::regex button("^    button \\d+ \"([^\"]*)\" (enabled|disabled),.*");
  std::string states;
  for (const std::string& line : block(out, "toolbar:", nth)) {
    std::smatch m;
    if (!std::regex_match(line, m, button)) continue;
    if (!states.empty()) states += ", ";
    states += m[1].str() + (m[2] == "enabled" ? " on" : " off");
  }
  return states;
}

// The property lines printed under each object of the nth `print objects` block, by GUID:
// `set "..."` and the properties below it, without their indent.
using status_sets = std::map<std::string, std::vector<std::string>>;

inline status_sets object_sets(const std::string& out, int nth = 0) {
  static const std::regex object("^  #\\d+ id \\d+ \"([^\"]*)\" .*");
  status_sets sets;
  std::string guid;
  std::vector<std::string> lines;
  std::istringstream in(out);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!inside) {
      if (line.starts_with("objects: ") && nth-- == 0) inside = true;
      continue;
    }
    if (!line.starts_with("  ")) break;
    std::smatch m;
    if (std::regex_match(line, m, object)) {
      guid = m[1].str();
    } else {
      sets[guid].push_back(line.substr(line.find_first_not_of(' ')));
    }
  }
  return sets;
}

// The members of each group of a group file, as "name (count): guid guid ...", in file order.
inline std::vector<std::string> group_members(const std::string& xml) {
  static const std::regex group("<group id=\"\\d+\" name=\"([^\"]*)\" count=\"(\\d+)\"");
  static const std::regex item("<item guid=\"([^\"]*)\"");
  std::vector<std::string> out;
  std::istringstream in(xml);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, group)) out.push_back(m[1].str() + " (" + m[2].str() + "):");
    if (std::regex_search(line, m, item) && !out.empty()) out.back() += " " + m[1].str();
  }
  return out;
}

// What the plug-in writes into an element that has a current status in the template.
inline std::vector<std::string> status_set(const std::string& status) {
  return {"set \"Pelmora statuses\"", "\"" + kMounting + "\" = \"" + status + "\""};
}

inline std::string box(const std::string& title, const std::string& text, int flags,
                       const std::string& answer) {
  return "  box \"" + title + "\" \"" + text + "\" flags " + std::to_string(flags) + " -> " +
         answer;
}

inline const std::string kStatusesQuestion =
    "Write the current statuses into the model's element "
    "properties?";

// Runs the viewer like run_standin on a scenario that holds the lines "touch paused" and
// "wait resume" where the test must act: once the viewer has made the file "paused" in the
// test's folder, `while_paused` runs, then the test makes "resume" and the viewer goes on.
// `paused` tells whether that happened.
inline standin_run run_standin_paused(const TempDir& dir, std::vector<std::string> args,
                                      const std::string& scenario,
                                      const std::function<void()>& while_paused, bool& paused) {
  paused = false;
  std::string error;
  const pid_t pid = start_standin(dir, std::move(args), scenario, {}, error);
  if (pid == 0) {
    standin_run run;
    run.err = error;
    return run;
  }
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!dir.exists("paused") && std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!ended && dir.exists("paused")) {
    while_paused();
    paused = true;
  }
  dir.write("resume", "");
  if (!ended) ::waitpid(pid, &status, 0);
  ::unlink(dir.native("paused").c_str());
  ::unlink(dir.native("resume").c_str());
  return standin_result(dir, status);
}

// A folder with a copy of an IFC sample; the viewer runs with "today" fixed.
class RoadFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    KQ_SKIP_WITHOUT_SAMPLES();
  }

  // Copies a sample into the test's folder under `name` (its own name by default).
  std::string copy_sample(const std::string& sample, std::string name = {}) {
    if (name.empty()) name = fs::path(sample).filename().string();
    fs::copy_file(kSamples + "/" + sample, dir.native(name));
    return name;
  }

  // Writes a project archive at `archive` (a name inside the folder) for a model named
  // `model_name`: the database entry is "<model_name>.sdb", made from empty.sdb in a folder of
  // its own, so that no working database lies beside the model.
  void make_archive(const std::string& archive, const std::string& model_name,
                    const project_t& project = {}) {
    const std::string path = dir.native(archive);
    fs::create_directories(fs::path(path).parent_path());
    if (!project.groups.empty()) {
      ASSERT_TRUE(zip.write(path, "groups.grp", project.groups.data(),
                            static_cast<int64_t>(project.groups.size())));
    }
    if (!project.templates.empty()) {
      ASSERT_TRUE(zip.write(path, "templates.sts", project.templates.data(),
                            static_cast<int64_t>(project.templates.size())));
    }
    if (project.rows.empty()) return;
    const std::string folder = dir.native(".prepared-" + model_name);
    fs::create_directories(folder);
    const std::string database = folder + "/" + model_name + ".sdb";
    ASSERT_TRUE(fs::is_regular_file(kEmptySdb)) << kEmptySdb << " is made by the build";
    fs::copy_file(kEmptySdb, database, fs::copy_options::overwrite_existing);
    {
      RawDb db(database);
      db.exec(project.rows);
    }
    ASSERT_TRUE(zip.add_file(path, database));
    fs::remove_all(folder);
  }

  standin_run run(const std::string& scenario, std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"--today", kToday});
    return run_standin(dir, args, scenario);
  }

  // The names of an archive's entries in its order.
  std::vector<std::string> entries(const std::string& archive) {
    std::vector<std::string> names;
    std::vector<standin::zip_entry_t> found;
    if (!zip.list(dir.native(archive), found)) return {"(cannot read " + archive + ")"};
    for (const standin::zip_entry_t& e : found) names.push_back(e.name);
    return names;
  }

  std::string entry_bytes(const std::string& archive, const std::string& entry) {
    const int64_t length = zip.file_length(dir.native(archive), entry);
    std::string bytes(static_cast<size_t>(std::max<int64_t>(length, 0)), '\0');
    if (zip.read(dir.native(archive), entry, bytes.data(), length) != length) return "(unread)";
    return bytes;
  }

  // The rows of a query on the database entry of an archive, extracted to a folder of its own.
  std::vector<std::string> archive_rows(const std::string& archive, const std::string& entry,
                                        const std::string& sql) {
    const std::string folder = dir.native(".read-" + entry) + "/";
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (!zip.extract(dir.native(archive), entry, folder)) return {"(cannot extract " + entry + ")"};
    std::vector<std::string> rows;
    {
      RawDb db(folder + entry);
      rows = db.rows(sql);
    }
    fs::remove_all(folder);
    return rows;
  }

  // Files the plug-in may leave beside the model while it works (temporary containers, private
  // folders); none may stay after a run.
  std::vector<std::string> leftovers() {
    std::vector<std::string> found;
    for (const std::string& name : dir.entries())
      if (name.find(".kq-") != std::string::npos || name.ends_with(".new")) found.push_back(name);
    return found;
  }

  TempDir dir;
  standin::zip_container zip;
};

// The demo house the build lays out in the stage: it needs no sample folder.
class DemoRoadFixture : public RoadFixture {
 protected:
  void SetUp() override {}

  // Copies the demo model (and, with `archive`, its project archive) into the test's folder.
  void copy_demo_model(const std::string& name = "demo_house.ifc", bool archive = false) {
    fs::copy_file(kStage + "/demo/demo_house.ifc", dir.native(name));
    if (archive)
      fs::copy_file(kStage + "/demo/demo_house.kqf",
                    dir.native(fs::path(name).stem().string() + ".kqf"));
  }
};

}  // namespace kqtest
