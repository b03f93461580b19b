#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pm/dos.h"
#include "testsupport/workbench_fixture.h"
#include "zts.h"

extern char** environ;

namespace {

// Starts the helper directly (no shell) and returns its process id.
pid_t startHelper(const std::string& folder, const std::string& out, int count) {
  std::string program = ZT_RECORD_ID_HELPER;
  std::string number = std::to_string(count);
  std::vector<char*> argv{program.data(), const_cast<char*>(folder.c_str()), const_cast<char*>(out.c_str()),
                          number.data(), nullptr};
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<unsigned long> readIds(const std::string& file) {
  std::vector<unsigned long> ids;
  std::ifstream in(file);
  for (unsigned long id; in >> id;) ids.push_back(id);
  return ids;
}

TEST(RecordIds, UniqueAcrossRunsAndConcurrentProcesses) {
  zttest::TempFolder folder;
  zttest::writeFile(folder.path() / "VORN.INI", "[Workbench]\n");
  std::string base = folder.path().string();
  constexpr int kCount = 5000;  // more than one reserved block per process

  // One run after another, then two at the same time.
  ASSERT_EQ(waitFor(startHelper(base, base + "/run1.txt", kCount)), 0);
  ASSERT_EQ(waitFor(startHelper(base, base + "/run2.txt", kCount)), 0);
  pid_t third = startHelper(base, base + "/run3.txt", kCount);
  pid_t fourth = startHelper(base, base + "/run4.txt", kCount);
  ASSERT_EQ(waitFor(third), 0);
  ASSERT_EQ(waitFor(fourth), 0);

  std::set<unsigned long> all;
  std::vector<std::vector<unsigned long>> runs;
  for (const char* run : {"/run1.txt", "/run2.txt", "/run3.txt", "/run4.txt"}) {
    runs.push_back(readIds(base + run));
    ASSERT_EQ(runs.back().size(), static_cast<std::size_t>(kCount)) << run;
    all.insert(runs.back().begin(), runs.back().end());
  }
  // A later run continues behind the ids of the earlier one.
  EXPECT_GT(*std::min_element(runs[1].begin(), runs[1].end()), *std::max_element(runs[0].begin(), runs[0].end()));
  EXPECT_EQ(all.size(), 4u * kCount);
  EXPECT_EQ(all.count(0), 0u);
}

// The id file is used only when it is a regular file of its own: a link, a
// pipe or a folder under its name is left alone and the run still gets
// unique ids.
TEST(RecordIds, AnIdFileThatIsNoRegularFileIsNeverWritten) {
  zttest::TempFolder folder;
  zttest::writeFile(folder.path() / "VORN.INI", "[Workbench]\n");
  const std::string base = folder.path().string();
  const auto idFile = folder.path() / "ZTRECID.DAT";
  const auto victim = folder.path() / "victim.txt";
  zttest::writeFile(victim, "keep me\n");
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a link to another file", [&] { std::filesystem::create_symlink(victim, idFile); }},
      {"a dangling link", [&] { std::filesystem::create_symlink(folder.path() / "elsewhere.dat", idFile); }},
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo(idFile.c_str(), 0600), 0); }},
      {"a folder", [&] { std::filesystem::create_directory(idFile); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(idFile);
    c.make();
    ASSERT_EQ(waitFor(startHelper(base, base + "/ids.txt", 10)), 0);
    const auto ids = readIds(base + "/ids.txt");
    EXPECT_EQ(std::set<unsigned long>(ids.begin(), ids.end()).size(), 10u);
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "elsewhere.dat"));
  }
}

}  // namespace
