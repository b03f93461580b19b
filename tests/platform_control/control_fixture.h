// A scratch folder tree mapped as drives D: and E: for the control program tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pm/dos.h"

namespace zt_test {

class ScratchDrives : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "ztctl-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    root_ = templ;
    std::filesystem::create_directories(root_ / "d");
    std::filesystem::create_directories(root_ / "e");
    pm::dos::resetDrives();
    ASSERT_EQ(pm::dos::mapDrive('D', root_ / "d"), NO_ERROR);
    ASSERT_EQ(pm::dos::mapDrive('e', root_ / "e"), NO_ERROR);
  }
  void TearDown() override {
    pm::dos::resetDrives();
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root_, ec);
  }

  std::filesystem::path d() const { return root_ / "d"; }
  std::filesystem::path e() const { return root_ / "e"; }

  // Writes a host file (creating its folders) with these exact bytes.
  static void put(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string get(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path root_;
};

}  // namespace zt_test
