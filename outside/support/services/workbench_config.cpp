#include "workbench_config.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

#include "pm/text.h"

namespace zts {
namespace {

std::string_view trim(std::string_view s) { return pm::text::trim(s, pm::text::kWhiteSpace); }

using pm::text::equalsNoCase;
using pm::text::upper;

// Reads one "key=value" line into the field that the key names.
struct Field {
  const char* key;
  // Writes through a reference into the configuration, so a Field must not be used after its
  // target has moved or gone.
  std::function<void(std::string_view value, int line)> store;
};

// The width counts the terminator: 5 accepts up to 4 characters. A longer value is an error here
// rather than being cut later.
std::function<void(std::string_view, int)> text(std::string& target, std::size_t width, const char* key) {
  return [&target, width, key](std::string_view value, int line) {
    if (value.size() >= width)
      throw ConfigError(line, std::string(key) + " is longer than " + std::to_string(width - 1) + " characters");
    target = std::string(value);
  };
}

bool parseFlag(std::string_view value, int line, const char* key) {
  if (value == "1" || equalsNoCase(value, "yes")) return true;
  if (value == "0" || equalsNoCase(value, "no")) return false;
  throw ConfigError(line, std::string(key) + " must be 0 or 1");
}

std::function<void(std::string_view, int)> flag(bool& target, const char* key) {
  return [&target, key](std::string_view value, int line) { target = parseFlag(value, line, key); };
}

std::function<void(std::string_view, int)> number(int& target, int low, int high, const char* key) {
  return [&target, low, high, key](std::string_view value, int line) {
    int result = 0;
    // At most six digits are accepted, so stoi cannot overflow; "0000012" is refused for its
    // length. Signs fail the digit test, so negative values cannot be written.
    bool ok = !value.empty() && value.size() < 7;
    for (char c : value) ok = ok && std::isdigit(static_cast<unsigned char>(c));
    if (ok) result = std::stoi(std::string(value));
    if (!ok || result < low || result > high)
      throw ConfigError(
          line, std::string(key) + " must be a number from " + std::to_string(low) + " to " + std::to_string(high));
    target = result;
  };
}

std::function<void(std::string_view, int)> driveLetter(char& target, const char* key) {
  return [&target, key](std::string_view value, int line) {
    if (value.size() != 1 || !std::isalpha(static_cast<unsigned char>(value[0])))
      throw ConfigError(line, std::string(key) + " must be a drive letter");
    // Stored in upper case, so that later comparisons of letters need no regard to case.
    target = pm::text::upper(value[0]);
  };
}

// A drive letter, or an empty value for none.
std::function<void(std::string_view, int)> optionalDriveLetter(char& target, bool& given, const char* key) {
  return [&target, &given, key](std::string_view value, int line) {
    // Set for an empty value too: "HostDrive=" is a written choice of no drive, unlike a key that
    // is left out.
    given = true;
    if (value.empty()) {
      target = 0;
      return;
    }
    driveLetter(target, key)(value, line);
  };
}

// An unknown key is an error, so a misspelt one cannot pass unnoticed. When a key is repeated
// within a section, the later value replaces the earlier.
void storeField(std::vector<Field>& fields, std::string_view key, std::string_view value, int line) {
  for (auto& field : fields) {
    if (equalsNoCase(key, field.key)) {
      field.store(value, line);
      return;
    }
  }
  throw ConfigError(line, "unknown key \"" + std::string(key) + "\"");
}

// Keys that are left out keep the initial values of the configuration. WorkingDir is one character
// shorter than the other paths of 260 because buildDllInfo may add a backslash: 258 characters,
// the backslash and the terminator make 260.
std::vector<Field> workbenchFields(WorkbenchConfig& c) {
  return {
      {"Drive", driveLetter(c.workbenchDrive, "Drive")},
      {"TempDrive", driveLetter(c.tempDrive, "TempDrive")},
      {"HostDrive", optionalDriveLetter(c.hostDrive, c.hostDriveGiven, "HostDrive")},
      {"Edition", number(c.edition, 0, 32767, "Edition")},
      {"ClosePrompt", flag(c.closePrompt, "ClosePrompt")},
      {"TargetKind", number(c.targetKind, 0, 32767, "TargetKind")},
      {"Editor", text(c.editor, 260, "Editor")},
      {"IconEditor", text(c.iconEditor, 260, "IconEditor")},
      {"WorkingDir", text(c.workingDir, 259, "WorkingDir")},
      {"ExcludedDir", text(c.excludedDir, 252, "ExcludedDir")},
      {"ObjectPath", text(c.objectPath, 1024, "ObjectPath")},
      {"KnowledgebaseSet", text(c.knowledgebaseSet, 12, "KnowledgebaseSet")},
      {"HelpPath", text(c.helpPath, 1024, "HelpPath")},
      {"DateSeparator", text(c.dateSeparator, 2, "DateSeparator")},
      {"DateOrder", number(c.dateOrder, 0, 2, "DateOrder")},
  };
}

// Only Extension is required, which checkComplete enforces; the other keys may be left out.
std::vector<Field> classFields(ClassConfig& c) {
  return {
      {"Display", text(c.display, 89, "Display")},
      {"Module", text(c.module, 30, "Module")},
      {"Extension", text(c.extension, 5, "Extension")},
      {"Directories", text(c.directories, 512, "Directories")},
      {"Knowledgebase", text(c.knowledgebase, 46, "Knowledgebase")},
      {"OpenAction", flag(c.openAction, "OpenAction")},
      {"File", flag(c.file, "File")},
      {"Selectable", flag(c.selectable, "Selectable")},
      {"DataSource", flag(c.dataSource, "DataSource")},
      {"Listed", flag(c.listed, "Listed")},
      {"GetFile", flag(c.getFile, "GetFile")},
  };
}

std::vector<Field> knowledgebaseFields(KnowledgebaseConfig& k) {
  return {
      {"Display", text(k.display, 64, "Display")},
      {"Language", text(k.language, 30, "Language")},
      {"Directory", text(k.directory, 260, "Directory")},
  };
}

enum class Section { None, Workbench, Drives, Class, Knowledgebase, Extensions };

// Keeps the fields of the current section bound to their target.
struct SectionState {
  Section kind = Section::None;
  std::vector<Field> fields;
  // The line of the section's header, used to report a missing key, which has no line of its own.
  int line = 0;
};

// Looks at the last class, which is the current one only until openSection adds the next; it must
// therefore run before that.
void checkComplete(const WorkbenchConfig& config, const SectionState& state) {
  if (state.kind == Section::Class && config.classes.back().extension.empty())
    throw ConfigError(state.line, "class \"" + config.classes.back().name + "\" has no Extension");
}

SectionState openSection(WorkbenchConfig& config, std::string_view header, int line) {
  std::string_view word = header;
  std::string_view argument;
  // Splits at the first blank only, so "Class Report Form" gives the word "Class" and the argument
  // "Report Form".
  if (auto blank = header.find_first_of(" \t"); blank != std::string_view::npos) {
    word = header.substr(0, blank);
    argument = trim(header.substr(blank));
  }
  SectionState state;
  state.line = line;
  if (equalsNoCase(word, "Workbench") && argument.empty()) {
    state.kind = Section::Workbench;
    state.fields = workbenchFields(config);
  } else if (equalsNoCase(word, "Drives") && argument.empty()) {
    state.kind = Section::Drives;
  } else if (equalsNoCase(word, "Extensions") && argument.empty()) {
    state.kind = Section::Extensions;
  } else if (equalsNoCase(word, "Class") && !argument.empty()) {
    if (argument.size() >= 64) throw ConfigError(line, "class name is longer than 63 characters");
    // Class names are compared without regard to case, as ztsClassIndexByName does; a second one
    // could never be found there.
    for (const auto& c : config.classes)
      if (equalsNoCase(c.name, argument))
        throw ConfigError(line, "class \"" + std::string(argument) + "\" is defined twice");
    config.classes.push_back({});
    config.classes.back().name = std::string(argument);
    state.kind = Section::Class;
    // These fields refer to the element just added. Adding another class may move the elements,
    // but the caller replaces this table then, before storing anything more.
    state.fields = classFields(config.classes.back());
  } else if (equalsNoCase(word, "Knowledgebase") && !argument.empty()) {
    if (argument.size() >= 12) throw ConfigError(line, "knowledgebase set name is longer than 11 characters");
    config.knowledgebases.push_back({});
    config.knowledgebases.back().set = std::string(argument);
    state.kind = Section::Knowledgebase;
    state.fields = knowledgebaseFields(config.knowledgebases.back());
  } else {
    throw ConfigError(line, "unknown section [" + std::string(header) + "]");
  }
  return state;
}

void storeDrive(WorkbenchConfig& config, std::string_view key, std::string_view value, int line) {
  char letter = 0;
  // Here the key is the drive letter, so it goes through the same check as a value: "w" becomes
  // 'W' and "WW" is refused.
  driveLetter(letter, "a drive")(key, line);
  if (value.empty()) throw ConfigError(line, "drive " + std::string(1, letter) + " names no folder");
  config.drives[letter] = std::string(value);
}

void storeExtension(WorkbenchConfig& config, std::string_view key, std::string_view value, int line) {
  if (key.size() >= 5) throw ConfigError(line, "extension is longer than 4 characters");
  if (value.size() >= 512) throw ConfigError(line, "directory list is longer than 511 characters");
  // The extension is kept in upper case, while the directory list stays as written.
  config.extensions.push_back({upper(key), std::string(value)});
}

// A section header without regard to case and to the blanks inside it.
std::string sectionKey(std::string_view header) {
  std::string key;
  bool blank = false;
  for (char c : header) {
    const bool isBlank = std::isspace(static_cast<unsigned char>(c)) != 0;
    // A run of blanks becomes one space: "Class   report" and "CLASS Report" both give "CLASS
    // REPORT".
    if (isBlank && !blank)
      key += ' ';
    else if (!isBlank)
      key += pm::text::upper(c);
    blank = isBlank;
  }
  return key;
}

}  // namespace

WorkbenchConfig parseWorkbenchConfig(std::string_view text) {
  WorkbenchConfig config;
  SectionState state;
  std::set<std::string> sectionsSeen;
  int line = 0;
  while (!text.empty()) {
    // Blank lines and comments count too, so the number in an error matches the line in an editor.
    ++line;
    auto end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    // The last line may lack its newline; then the whole rest is removed and the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::string_view entry = trim(raw);
    if (entry.empty() || entry.front() == ';' || entry.front() == '#') continue;
    if (entry.front() == '[') {
      // This also stops a lone "[", so the header below has at least two characters and the length
      // minus 2 cannot wrap around.
      if (entry.back() != ']') throw ConfigError(line, "section header without \"]\"");
      checkComplete(config, state);
      const std::string_view header = trim(entry.substr(1, entry.size() - 2));
      state = openSection(config, header, line);
      // A section given twice would silently mix or override its keys.
      if (!sectionsSeen.insert(sectionKey(header)).second)
        throw ConfigError(line, "section [" + std::string(header) + "] is given twice");
      continue;
    }
    // Only the first "=" separates, so a value may contain more of them: "Editor=a=b" stores
    // "a=b".
    auto equals = entry.find('=');
    if (equals == std::string_view::npos) throw ConfigError(line, "expected key=value");
    std::string_view key = trim(entry.substr(0, equals));
    std::string_view value = trim(entry.substr(equals + 1));
    switch (state.kind) {
      case Section::None:
        throw ConfigError(line, "key outside of a section");
      case Section::Drives:
        storeDrive(config, key, value, line);
        break;
      case Section::Extensions:
        storeExtension(config, key, value, line);
        break;
      default:
        // Workbench, Class and Knowledgebase share this way, as their tables already point at the
        // right target.
        storeField(state.fields, key, value, line);
        break;
    }
  }
  checkComplete(config, state);
  if (sectionsSeen.empty())
    throw ConfigError(std::max(line, 1), line == 0 ? "the file is empty" : "the file holds no section");
  if (config.workbenchDrive != 0 && config.drives.count(config.workbenchDrive) == 0)
    config.drives[config.workbenchDrive] = ".";
  // The temporary drive gets a private folder at opening, so its letter cannot show a configured
  // folder as well.
  if (config.drives.count(config.tempDrive) != 0)
    throw ConfigError(0, "TempDrive " + std::string(1, config.tempDrive) + " is also a mapped drive");
  // A folder of [Drives] wins over the default host drive, never over one written.
  if (config.hostDrive != 0 && (config.drives.count(config.hostDrive) != 0 || config.hostDrive == config.tempDrive)) {
    if (config.hostDriveGiven)
      throw ConfigError(0, "HostDrive " + std::string(1, config.hostDrive) + " is also a mapped drive");
    // The letter came from the default, so it gives way without an error; with 0, ztsOpenWorkbench
    // adds no host drive.
    config.hostDrive = 0;
  }
  return config;
}

}  // namespace zts
