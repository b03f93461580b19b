// A workbench folder for one test: a host folder with a VORN.INI, opened
// through ZTSUPORT and closed (and removed) again at the end.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "zts.h"

namespace zttest {

class TempFolder {
 public:
  // mkdtemp replaces the X's of the pattern in place and creates the folder, so path_ must be
  // taken after the call.
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zt-wb-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    // With an error code, remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class TestWorkbench {
 public:
  // A failed open does not throw: the result stays in rc_ for the test to check through
  // openResult.
  explicit TestWorkbench(const std::string& ini) {
    writeFile(folder_.path() / "VORN.INI", ini);
    rc_ = ztsOpenWorkbench(folder_.path().c_str());
  }
  // The destructor body runs before folder_ is destroyed, so the workbench is closed while its
  // files still exist.
  ~TestWorkbench() { ztsCloseWorkbench(); }
  TestWorkbench(const TestWorkbench&) = delete;
  TestWorkbench& operator=(const TestWorkbench&) = delete;

  LONG openResult() const { return rc_; }
  const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  TempFolder folder_;
  LONG rc_;
};

}  // namespace zttest
