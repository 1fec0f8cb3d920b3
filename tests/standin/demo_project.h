// The demo project in a test folder, as a user keeps it: the model beside its archive holding
// the demo's lists and its prepared status database.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "standin_process.h"
#include "zip_container.h"

namespace kqtest {

// Puts demo_house.ifc and demo_house.kqf into the folder.
inline void put_demo_project(const TempDir& dir) {
  namespace fs = std::filesystem;
  const std::string demo = std::string(KQ_SOURCE_DIR) + "/samples/demo/";
  const std::string database = kStage + "/demo/project/demo_house.sdb";
  ASSERT_TRUE(fs::is_regular_file(database)) << database << " is made by the target kq_demo";
  fs::copy_file(demo + "demo_house.ifc", dir.native("demo_house.ifc"));
  standin::zip_container zip;
  const std::string archive = dir.native("demo_house.kqf");
  for (const std::string entry : {"groups.grp", "templates.sts"}) {
    std::ifstream in(demo + entry, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_TRUE(zip.write(archive, entry, bytes.data(), static_cast<int64_t>(bytes.size())));
  }
  ASSERT_TRUE(zip.add_file(archive, database));
}

}  // namespace kqtest
