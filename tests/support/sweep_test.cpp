// The temporary folder of a workbench and the copy of a save that were left
// behind by a SIGKILL are swept by the next run, never while their creator
// lives.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dbl.h"
#include "pm/host_temp.h"
#include "testsupport/object_files.h"
#include "testsupport/workbench_fixture.h"
#include "zts.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The host's temporary directory of this test alone, so that no other run's
// folders are looked at.
class PrivateTempDirectory {
 public:
  PrivateTempDirectory() {
    const char* old = std::getenv("TMPDIR");
    if (old) old_ = old;
    hadOld_ = old != nullptr;
    ::setenv("TMPDIR", folder_.path().c_str(), 1);
  }
  ~PrivateTempDirectory() {
    if (hadOld_)
      ::setenv("TMPDIR", old_.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  const fs::path& path() const { return folder_.path(); }

 private:
  zttest::TempFolder folder_;
  std::string old_;
  bool hadOld_ = false;
};

// The names in the folder that begin with prefix, sorted.
std::vector<std::string> namesIn(const fs::path& folder, const std::string& prefix = "") {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(prefix)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Sweep, WhatAKilledWorkbenchLeftIsSweptByTheNextRunAndNeverWhileItLives) {
  PrivateTempDirectory temp;
  zttest::TempFolder bench;
  zttest::writeFile(bench.path() / "VORN.INI", "[Workbench]\nDrive=W\n");
  zttest::writeFile(bench.path() / "OBJ" / ".keep", "");
  const fs::path objects = bench.path() / "OBJ";
  const std::string report = (temp.path() / "held.txt").string();

  std::string program = ZT_TEMP_HOLDER_HELPER;
  std::string folder = bench.path().string(), objectFolder = objects.string();
  std::vector<char*> argv{program.data(), folder.data(), objectFolder.data(), const_cast<char*>(report.c_str()),
                          nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  for (int i = 0; i < 500 && !fs::exists(report); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(report);
  std::string heldFolder, heldCopy;
  std::getline(in, heldFolder);
  std::getline(in, heldCopy);
  ASSERT_FALSE(heldCopy.empty()) << "the helper did not get ready";
  EXPECT_EQ(fs::path(heldFolder).parent_path(), temp.path());
  EXPECT_EQ(fs::path(heldFolder).filename().string().substr(0, 5), "vorn-");

  // While the helper lives, another workbench and another save in the same
  // folder leave its folder and its copy alone.
  ASSERT_EQ(ztsOpenWorkbench(folder.c_str()), 0);
  ASSERT_TRUE(zttest::writeObject("W:\\OBJ\\A.CNR", {}));
  auto save = [] { return dblCopyFile("W:\\OBJ\\B.CNR", "W:\\OBJ\\A.CNR"); };
  ASSERT_EQ(save(), 0u);
  EXPECT_TRUE(fs::exists(heldFolder)) << "a workbench that still runs keeps its folder";
  EXPECT_TRUE(fs::exists(heldCopy)) << "a save that still runs keeps its copy";

  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(fs::exists(heldFolder) && fs::exists(heldCopy)) << "the kill left both behind";

  // The next save and the next workbench sweep them.
  ASSERT_EQ(save(), 0u);
  EXPECT_FALSE(fs::exists(heldCopy));
  EXPECT_EQ(namesIn(objects), (std::vector<std::string>{".keep", "A.CNR", "B.CNR"}));
  ASSERT_EQ(ztsOpenWorkbench(folder.c_str()), 0);
  EXPECT_FALSE(fs::exists(heldFolder));
  ztsCloseWorkbench();
  EXPECT_TRUE(namesIn(temp.path(), "vorn-").empty()) << "the own folder went at the close";
}

}  // namespace
