// The workbench configuration file "VORN.INI": its parsed form.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zts {

struct ClassConfig {
  std::string name;
  std::string display;
  std::string module;
  std::string extension;
  std::string directories;
  std::string knowledgebase;
  bool openAction = false;
  bool file = true;
  bool selectable = true;
  bool dataSource = false;
  bool listed = true;
  bool getFile = true;
};

struct KnowledgebaseConfig {
  std::string set;
  std::string display;
  std::string language;
  std::string directory;
};

struct ExtensionConfig {
  std::string extension;
  std::string directories;
};

struct WorkbenchConfig {
  // Drive letter (upper case) -> host folder as written (relative to the
  // workbench folder unless absolute).
  std::map<char, std::string> drives;
  char workbenchDrive = 0;  // the drive that shows the workbench folder itself
  char tempDrive = 'T';     // the drive of the private temporary folder
  // The drive under which the host's whole file system (its root "/"),
  // shown as C: at the program's start, appears while the workbench is open,
  // so that host paths outside the workbench's folders stay usable; 0 = none.
  char hostDrive = 'C';
  bool hostDriveGiven = false;  // HostDrive was written in the file
  int edition = 0;
  bool closePrompt = true;
  int targetKind = 1;
  std::string editor;
  std::string iconEditor;
  std::string workingDir;
  std::string excludedDir;
  std::string objectPath;
  std::string knowledgebaseSet;
  // Folders searched for help libraries (platform paths separated by ";");
  // empty = the help path the process had.
  std::string helpPath;
  // The system profile's national date values ("PM_National" "sDate" and
  // "iDate"); empty / -1 = the host's date format.
  std::string dateSeparator;
  int dateOrder = -1;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
  std::vector<ClassConfig> classes;
  std::vector<KnowledgebaseConfig> knowledgebases;
  std::vector<ExtensionConfig> extensions;
};

class ConfigError : public std::runtime_error {
 public:
  ConfigError(int line, const std::string& message)
      : std::runtime_error("VORN.INI line " + std::to_string(line) + ": " + message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// Parses the text of a VORN.INI; throws ConfigError for the first bad line.
WorkbenchConfig parseWorkbenchConfig(std::string_view text);

}  // namespace zts
