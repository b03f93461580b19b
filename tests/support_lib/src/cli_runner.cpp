/*
 * Runs a program as a child process with captured output, and builds a throwaway copy of the
 * sample workbench to run it on. Each run writes stdout and stderr to files in its own temporary
 * folder, reads them back into an Outcome and removes the folder. SampleWorkbench puts its folder
 * in front of the arguments and hands them to the same runner; its constructor already uses that
 * path to import the sample objects.
 */
#include "testsupport/cli_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace wbtest {
namespace fs = std::filesystem;

namespace {

// create_directory returns false when the name is already taken, so only a folder made by this
// very call is returned; up to 100 random names are tried.
fs::path uniqueTempFolder(const std::string& stem) {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = fs::temp_directory_path() / (stem + std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(p, ec)) return p;
  }
  throw std::runtime_error("no temporary folder");
}

}  // namespace

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string withoutCR(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// A limit of zero waits without end. If the program cannot be started, the outcome keeps its
// initial status and the texts are empty.
Outcome runProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& workingDirectory,
                   std::chrono::milliseconds limit) {
  const fs::path capture = uniqueTempFolder("wbrun");
  const fs::path outFile = capture / "out", errFile = capture / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The change of directory happens in the child alone, so the caller's current directory stays as
  // it was.
  posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into argvText, which must not change from here until the spawn; the closing
  // null pointer ends the list.
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  Outcome outcome;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int wstatus = 0;
    if (limit == std::chrono::milliseconds::zero()) {
      waitpid(pid, &wstatus, 0);
    } else {
      const auto end = std::chrono::steady_clock::now() + limit;
      // With WNOHANG, waitpid returns 0 while the child still runs, so this polls every 5 ms until
      // it ends or the limit has passed.
      while (waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
          outcome.timedOut = true;
          kill(pid, SIGKILL);
          // The killed child must still be waited for, or it would remain as a zombie and wstatus
          // would not tell how it ended.
          waitpid(pid, &wstatus, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    // An exit code of 3 gives 3; a child ended by SIGKILL (9) gives 128 + 9 = 137, as shells
    // report it.
    outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.out = readFile(outFile);
  outcome.err = readFile(errFile);
  std::error_code ec;
  fs::remove_all(capture, ec);
  return outcome;
}

fs::path sampleDirectory() { return ZT_SAMPLE_DIR; }

std::vector<std::pair<std::string, fs::path>> sampleTexts() {
  std::vector<std::pair<std::string, fs::path>> texts;
  for (const auto& entry : fs::directory_iterator(sampleDirectory() / "app"))
    if (entry.path().extension() == ".json") texts.emplace_back(entry.path().stem().string(), entry.path());
  // Directory iteration has no fixed order; sorting by name makes the import order the same on
  // each run.
  std::sort(texts.begin(), texts.end());
  return texts;
}

SampleWorkbench::SampleWorkbench(bool buildApplication) : folder_(uniqueTempFolder("wbsample")) {
  fs::copy(sampleDirectory(), folder_, fs::copy_options::recursive);
  // The texts are imported from the sample directory itself, so the copy does not need its app
  // folder.
  fs::remove_all(folder_ / "app");
  fs::remove(folder_ / "ZTRECID.DAT");
  if (!buildApplication) return;
  for (const auto& [name, text] : sampleTexts()) {
    Outcome o = run({"import", text.string(), "W:\\OBJECTS\\" + name});
    // A failed import does not stop the others; its name and error text are collected in
    // problems_.
    if (o.status != 0) problems_ += name + ": " + o.err;
  }
  for (const auto& icon : fs::directory_iterator(sampleDirectory() / "app" / "icons"))
    fs::copy_file(icon.path(), folder_ / "WORK" / icon.path().filename());
}

SampleWorkbench::~SampleWorkbench() {
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

Outcome SampleWorkbench::runScript(std::vector<std::string> args, const std::string& script) const {
  const std::filesystem::path file = folder_ / "WORK" / "script.txt";
  writeFile(file, script);
  args.push_back("--script");
  args.push_back(file.string());
  return run(args);
}

Outcome SampleWorkbench::run(const std::vector<std::string>& args, std::chrono::milliseconds limit) const {
  std::vector<std::string> all{"--workbench", folder_.string()};
  all.insert(all.end(), args.begin(), args.end());
  // A long fuzzing run works on a copy of the programs, so that a rebuild
  // meanwhile does not pull them away under it.
  const char* program = std::getenv("ZT_WORKBENCH_PROGRAM");
  // An empty variable counts as unset.
  return runProgram(program && *program ? program : ZT_WORKBENCH_PROGRAM, all, folder_, limit);
}

}  // namespace wbtest
