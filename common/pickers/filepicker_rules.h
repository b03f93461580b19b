// The file picker's rules, apart from its dialog: which directories make up
// the environment, what the initial path names, which extension a name
// gets, and which names and paths an accept takes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pickers/filepicker.h"
#include "pm/base.h"
#include "zts.h"

namespace ztpick {

// --- texts ---------------------------------------------------------------------
// The path without a final backslash, except at a root ("W:\").
std::string withoutFinalBackslash(std::string s);
bool hasWildcards(std::string_view s);
// The non-empty entries of a list of texts each followed by ";".
std::vector<std::string> splitList(std::string_view list);

// --- the environment -------------------------------------------------------------
// The environment list, directories each followed by ";": for object files
// the directories of the first class whose extension the filter holds (when
// that class has any), else the request's search directories, else those the
// extension table gives the filter's extension, else the current directory
// (nothing when there is none).
std::string environmentList(const FilePickerRequest& req, const ZtsSystemInfo* pSysInfo, const ZtsDllInfo* pDllInfo,
                            const std::optional<std::string>& currentDirectory);
// Whether the directory is one of the environment list's (case and a final
// backslash aside).
bool inEnvironment(std::string_view environment, const std::string& directory);
// The directories environment mode lists, upper case: the working directory
// first, then the environment's in their order without the working and the
// excluded directory.
std::vector<std::string> environmentDirectories(std::string_view environment, const ZtsDllInfo* pDllInfo);

// --- the initial path ------------------------------------------------------------
struct InitialPath {
  bool hasDrive = false;  // it begins with a letter and ":"
  std::string directory;  // the text before the last backslash, "" when none
  std::string name;       // the text behind it (behind the drive when there is no backslash)
};
InitialPath parseInitialPath(std::string_view path);

// --- names -------------------------------------------------------------------------
// The extension of a filter with its period ("*.CNR" -> ".CNR"), "" when it
// has none.
std::string filterExtension(std::string_view filter);
// The name with the filter's extension where the name has none. A name that
// the picker showed without its extension (shownName: a list entry or the
// initial name of Save as, "A.B" for "A.B.CNR") and the user left as it was
// gets the extension back even though it holds a period. Under "*.*", or a
// filter without a plain extension, the name stays as it is.
std::string withDefaultExtension(std::string_view filter, const std::string& name, std::string_view shownName);

bool isOpenMode(BYTE bMode);  // Open, or the plain selection 0
bool isSaveMode(BYTE bMode);  // Save or Save as

enum class NameCheck {
  Valid,          // to be taken as it is
  LeadingPeriod,  // begins with a period: refused
  Unsupported,    // characters no development tool accepts: refused
  Convertible,    // such characters, but Save and Save as may take the converted name
};
struct CheckedName {
  NameCheck check = NameCheck::Valid;
  std::string converted;  // Convertible: the name with its base converted, the rest kept
};
// The name check before an accept: the base (the text before the first
// period) must keep every character through ztsConvertFileChars. Outside
// Save and Save as, or when the base would lose every character, such a
// name is refused.
CheckedName checkName(const std::string& name, BYTE bMode);

enum class PathCheck {
  Exists,   // an existing file
  NewFile,  // a valid path of a file that does not exist yet
  Invalid,  // no valid file path, or one that does not fit the result's fields
};
// The accepted path (directory and name) against the file system, as
// ztsValidatePath judges it. The caller receives directory and name in
// 256-character fields: a path that does not fit them is invalid here.
PathCheck checkPath(const std::string& path);

}  // namespace ztpick
