// Runs the workbench program as a person at a terminal would, on a private
// copy of the sample workbench with the sample application built from its
// text.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace wbtest {

struct Outcome {
  int status = -1;  // the exit code, or 128 + the signal that ended it
  std::string out;
  std::string err;
  bool timedOut = false;  // killed after the time it was given
};

// Starts the program directly (never through a shell) and waits for it; with
// a time limit, a program still running then is killed.
Outcome runProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& workingDirectory,
                   std::chrono::milliseconds limit = std::chrono::milliseconds::zero());

class SampleWorkbench {
 public:
  // Copies the sample workbench into a fresh temporary folder; with
  // buildApplication, imports every text of sample/app into W:\OBJECTS and
  // puts the icons into W:\WORK.
  explicit SampleWorkbench(bool buildApplication = true);
  ~SampleWorkbench();
  SampleWorkbench(const SampleWorkbench&) = delete;
  SampleWorkbench& operator=(const SampleWorkbench&) = delete;

  // workbench --workbench <copy> args...
  Outcome run(const std::vector<std::string>& args,
              std::chrono::milliseconds limit = std::chrono::milliseconds::zero()) const;
  // The command with `--script` naming a file (W:\WORK\script.txt) that holds
  // the script's text.
  Outcome runScript(std::vector<std::string> args, const std::string& script) const;
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path objects() const { return folder_ / "OBJECTS"; }
  // Whatever went wrong while building the application ("" when nothing).
  const std::string& buildProblems() const { return problems_; }

 private:
  std::filesystem::path folder_;
  std::string problems_;
};

// The texts of the sample application: file name (e.g. "MAIN.CNR") -> path.
std::vector<std::pair<std::string, std::filesystem::path>> sampleTexts();
std::filesystem::path sampleDirectory();

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& text);
// The text with every CR removed.
std::string withoutCR(std::string text);

}  // namespace wbtest
