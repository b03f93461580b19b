// The file picker's rules: the environment, the initial path, the default
// extension and the checks of a name and a path before an accept.
#include "pickers/filepicker_rules.h"

#include <cctype>

#include "pages/dialog_support.h"
#include "pm/text.h"
#include "zts_pickers.h"

namespace ztpick {

namespace {

// Size of each of the two result fields, 256 bytes including the terminating zero; checkPath uses
// it as its length limit.
constexpr size_t kResultField = sizeof(FilePickerResult{}.szDirectory);  // and szFileName

}  // namespace

// Paths of up to three characters stay untouched, so "C:\" remains a root, while "C:\X\" becomes
// "C:\X". At most one backslash goes.
std::string withoutFinalBackslash(std::string s) {
  if (s.size() > 3 && s.back() == '\\') s.pop_back();
  return s;
}

bool hasWildcards(std::string_view s) { return s.find_first_of("?*") != std::string_view::npos; }

std::vector<std::string> splitList(std::string_view list) {
  std::vector<std::string> entries;
  while (!list.empty()) {
    auto semi = list.find(';');
    std::string_view entry = list.substr(0, semi);
    // Empty entries are dropped: "A;;B;" gives A and B.
    if (!entry.empty()) entries.emplace_back(entry);
    // The last entry counts even without its ";".
    if (semi == std::string_view::npos) break;
    list.remove_prefix(semi + 1);
  }
  return entries;
}

std::string environmentList(const FilePickerRequest& req, const ZtsSystemInfo* pSysInfo, const ZtsDllInfo* pDllInfo,
                            const std::optional<std::string>& currentDirectory) {
  std::string filter = pm::text::upper(ztFieldString(req.szFilter, sizeof req.szFilter));
  if (req.fObjectFiles && pSysInfo && pSysInfo->pClassTable) {
    const ZtsClassEntry* entry = pSysInfo->pClassTable.get();
    // The class table ends at the entry with an empty class name.
    for (; entry->szClassName[0]; ++entry) {
      std::string ext = pm::text::upper(ztFieldString(entry->szExtension, sizeof entry->szExtension));
      if (ext.empty() || filter.find(ext) == std::string::npos) continue;
      if (entry->pDirList && *entry->pDirList.get()) return entry->pDirList.get();
      // Only the first matching class counts; when it has no directories, the search goes on with
      // the request's list, not with a later class.
      break;
    }
  }
  std::string search = ztFieldString(req.szSearchDirs, sizeof req.szSearchDirs);
  if (!search.empty()) return search;
  if (pDllInfo && pDllInfo->pExtTable && filter.starts_with("*.")) {
    const ZtsExtensionTable* table = pDllInfo->pExtTable.get();
    // The table is compared without the period: "*.DLL" looks for "DLL".
    std::string wanted = filter.substr(2);
    for (LONG i = 0; i < table->cEntries && table->ppszExtension && table->ppszDirList; ++i) {
      const char* ext = table->ppszExtension.get()[i].get();
      const char* dirs = table->ppszDirList.get()[i].get();
      // An entry without directories is passed over, so a later one for the same extension can
      // still supply them.
      if (ext && pm::text::equalsNoCase(ext, wanted) && dirs && *dirs) return dirs;
    }
  }
  return currentDirectory ? withoutFinalBackslash(*currentDirectory) + ";" : std::string();
}

bool inEnvironment(std::string_view environment, const std::string& directory) {
  for (const auto& entry : splitList(environment))
    if (pm::text::equalsNoCase(withoutFinalBackslash(entry), withoutFinalBackslash(directory))) return true;
  return false;
}

std::vector<std::string> environmentDirectories(std::string_view environment, const ZtsDllInfo* pDllInfo) {
  std::string working = pDllInfo ? ztFieldString(pDllInfo->szWorkingDir, sizeof pDllInfo->szWorkingDir) : "";
  if (!working.empty()) working.pop_back();
  std::string excluded =
      pDllInfo ? ztFieldString(pDllInfo->szExcludedDir, sizeof pDllInfo->szExcludedDir) : std::string();
  std::vector<std::string> shown;
  if (!working.empty()) shown.push_back(pm::text::upper(working));
  for (const auto& entry : splitList(environment)) {
    std::string dir = pm::text::upper(entry);
    // Both sides lose their final backslash only for the comparison; the listed entry keeps its
    // own form.
    if (pm::text::equalsNoCase(withoutFinalBackslash(dir), withoutFinalBackslash(excluded)) ||
        pm::text::equalsNoCase(withoutFinalBackslash(dir), withoutFinalBackslash(working)))
      continue;
    shown.push_back(dir);
  }
  return shown;
}

InitialPath parseInitialPath(std::string_view path) {
  InitialPath p;
  // The cast keeps characters above 127 from reaching isalpha as negative values, for which its
  // behaviour is undefined.
  p.hasDrive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  auto slash = path.rfind('\\');
  if (slash != std::string_view::npos) {
    // "W:\A\B.CNR" splits into "W:\A" and "B.CNR"; a path ending in a backslash leaves the name
    // empty.
    p.directory = path.substr(0, slash);
    p.name = path.substr(slash + 1);
  } else {
    // Without a backslash the directory stays empty, even when a drive was given: "W:B.CNR" yields
    // only "B.CNR".
    p.name = p.hasDrive ? path.substr(2) : path;
  }
  return p;
}

std::string filterExtension(std::string_view filter) {
  auto dot = filter.find('.');
  return dot == std::string_view::npos ? std::string() : std::string(filter.substr(dot));
}

std::string withDefaultExtension(std::string_view filter, const std::string& name, std::string_view shownName) {
  std::string ext = filterExtension(filter);
  // The extension runs to the filter's end, so a type list such as "*.DLL;*.EXE;" yields
  // ".DLL;*.EXE;", whose wildcard leaves the name unchanged.
  if (filter == "*.*" || ext.empty() || hasWildcards(ext)) return name;
  if (name.find('.') == std::string::npos) return name + ext;
  // The comparison is exact, case included: with "A.B" shown under "*.CNR", an untouched "A.B"
  // becomes "A.B.CNR", but a typed "A.C" stays.
  if (!name.empty() && name == shownName) return name + ext;
  return name;
}

bool isOpenMode(BYTE bMode) { return bMode == PICKER_MODE_OPEN || bMode == 0; }

bool isSaveMode(BYTE bMode) { return bMode == PICKER_MODE_SAVE || bMode == PICKER_MODE_SAVEAS; }

CheckedName checkName(const std::string& name, BYTE bMode) {
  if (name.starts_with(".")) return {NameCheck::LeadingPeriod, {}};
  auto dot = name.find('.');
  std::string base = name.substr(0, dot);
  char converted[1200] = {};
  ztsConvertFileChars(base.c_str(), converted, sizeof converted);
  // Any difference after the conversion means that the base holds an unsupported character.
  if (base == converted) return {NameCheck::Valid, {}};
  // A base that loses every character leaves no name to offer.
  if (!isSaveMode(bMode) || !*converted) return {NameCheck::Unsupported, {}};
  std::string newName = converted;
  // The rest is appended unconverted from the first period on, so it is not checked here.
  if (dot != std::string::npos) newName += name.substr(dot);
  return {NameCheck::Convertible, newName};
}

PathCheck checkPath(const std::string& path) {
  // The whole path is held to the size of one field, so directory and name each fit with their
  // terminating zero; 255 characters is the longest path passed on to ztsValidatePath.
  LONG rc = path.size() < kResultField ? ztsValidatePath(path.c_str()) : ZTS_VALIDATE_TOO_LONG;
  if (rc == ZTS_VALIDATE_EXISTS) return PathCheck::Exists;
  // ZTS_VALIDATE_NEW_FILE is exempted from the negative codes because a file still to be created
  // is acceptable.
  if (rc < 0 && rc != ZTS_VALIDATE_NEW_FILE) return PathCheck::Invalid;
  return PathCheck::NewFile;
}

}  // namespace ztpick
