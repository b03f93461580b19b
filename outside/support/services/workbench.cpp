// Shared blocks, classes and knowledgebases of the workbench.
#include "workbench.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host_files.h"
#include "pm/dos.h"
#include "pm/modules.h"
#include "pm/profile.h"
#include "pm/text.h"
#include "pm/win.h"
#include "zts.h"

namespace zts {

Workbench& Workbench::instance() {
  // Built at the first call; the language makes this initialization happen once even when several
  // threads arrive together.
  static Workbench workbench;
  return workbench;
}

std::string withoutMnemonic(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '~') out += c;
  return out;
}

// Removes at most one "*" and then one ".", so "*.abc", ".abc" and "abc" all give "abc", while
// "*." gives an empty view. The result points into the caller's text.
std::string_view bareExtension(std::string_view s) {
  if (s.starts_with("*")) s.remove_prefix(1);
  if (s.starts_with(".")) s.remove_prefix(1);
  return s;
}

namespace {

// One text per thread: a failed open is explained only to the thread that made the call.
thread_local std::string lastConfigError;

// Gives the index of the first class that matches, or -1 when none does or no workbench is open.
// The match runs under the workbench's lock, which is not recursive, so it must not call
// Workbench::with itself.
template <typename Match>
LONG findClass(Match match) {
  return Workbench::instance().with([&](std::optional<WorkbenchState>& state) -> LONG {
    if (!state) return -1;
    const auto& classes = state->config.classes;
    for (std::size_t i = 0; i < classes.size(); ++i)
      if (match(classes[i])) return static_cast<LONG>(i);
    return -1;
  });
}

void fillClassEntry(ZtsClassEntry& entry, const ClassConfig& c, bool inUse, HMODULE hmod) {
  pm::text::copy({entry.szClassName, sizeof entry.szClassName}, c.name);
  pm::text::copy({entry.szDisplayName, sizeof entry.szDisplayName}, c.display.empty() ? c.name : c.display);
  pm::text::copy({entry.szModuleName, sizeof entry.szModuleName}, c.module);
  pm::text::copy({entry.szExtension, sizeof entry.szExtension}, pm::text::upper(c.extension));
  pm::text::copy({entry.szDirList, sizeof entry.szDirList}, c.directories);
  // Points at the text inside this same entry, so the entry has to be filled at its final place in
  // the table.
  entry.pDirList.set(entry.szDirList);
  pm::text::copy({entry.szKnowledgeBase, sizeof entry.szKnowledgeBase}, c.knowledgebase);
  entry.fOpenAction = c.openAction ? 1 : 0;
  entry.fFile = c.file ? 1 : 0;
  entry.fSelectable = c.selectable ? 1 : 0;
  entry.fDataSource = c.dataSource ? 1 : 0;
  entry.fListed = c.listed ? 1 : 0;
  entry.fGetFile = c.getFile ? 1 : 0;
  entry.lInUse = inUse ? 1 : 0;
  entry.hmod = hmod;
}

// Gives zeroed memory, so fields and pointers that the builders leave alone read as 0 or null.
// Null means that the allocation failed, and the builders hand that on.
template <typename T>
T* allocBlock(std::size_t size) {
  void* block = nullptr;
  if (DosAllocMem(&block, static_cast<ULONG>(size), PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) return nullptr;
  std::memset(block, 0, size);
  return static_cast<T*>(block);
}

ZtsSystemInfo* buildSystemInfo(const WorkbenchState& state) {
  const auto& classes = state.config.classes;
  // The class table follows the header in the same block. It has one entry more than there are
  // classes, which stays zero: 3 classes take room for 4 entries.
  std::size_t size = sizeof(ZtsSystemInfo) + (classes.size() + 1) * sizeof(ZtsClassEntry);
  auto* info = allocBlock<ZtsSystemInfo>(size);
  if (!info) return nullptr;
  auto* table = reinterpret_cast<ZtsClassEntry*>(info + 1);
  for (std::size_t i = 0; i < classes.size(); ++i)
    fillClassEntry(table[i], classes[i], state.inUse[i] != 0, i < state.modules.size() ? state.modules[i] : 0);
  info->pClassTable.set(table);
  info->cClasses = static_cast<LONG>(classes.size());
  // Drive 'W' gives "W:\"; without a workbench drive the field stays empty.
  if (state.config.workbenchDrive)
    pm::text::copy({info->szWorkbenchDir, sizeof info->szWorkbenchDir},
                   std::string(1, state.config.workbenchDrive) + ":\\");
  return info;
}

// An empty path stays empty, since a lone backslash would turn "not set" into a root directory.
std::string withBackslash(std::string s) {
  if (!s.empty() && s.back() != '\\') s += '\\';
  return s;
}

// The DLL information block with, behind it in the same arena block, the
// knowledgebase rows, the extension table, its two pointer arrays and texts.
ZtsDllInfo* buildDllInfo(const WorkbenchState& state) {
  const auto& c = state.config;
  std::size_t textBytes = 0;
  // Counts each text with its terminator, exactly as putText writes them below: "TXT" with "W:\A"
  // takes 4 + 5 = 9 bytes.
  for (const auto& e : c.extensions) textBytes += e.extension.size() + 1 + e.directories.size() + 1;
  // This sum and the pointer steps below describe one layout: header, knowledgebase rows,
  // extension table, extension pointers, directory pointers, texts. A change to one needs the same
  // change to the other, or the writes leave the block.
  std::size_t size = sizeof(ZtsDllInfo) + c.knowledgebases.size() * sizeof(ZtsKnowledgebase) +
                     sizeof(ZtsExtensionTable) + 2 * c.extensions.size() * sizeof(pm::Ptr32<char>) + textBytes;
  auto* info = allocBlock<ZtsDllInfo>(size);
  if (!info) return nullptr;
  std::string workbenchDir = c.workbenchDrive ? std::string(1, c.workbenchDrive) + ":\\" : "";
  pm::text::copy({info->szEditorPath, sizeof info->szEditorPath}, c.editor);
  info->fClosePrompt = c.closePrompt ? 1 : 0;
  pm::text::copy({info->szTempDir, sizeof info->szTempDir}, std::string(1, c.tempDrive) + ":\\");
  // Without a WorkingDir the root of the workbench drive is used; with neither, the field is
  // empty.
  pm::text::copy({info->szWorkingDir, sizeof info->szWorkingDir},
                 withBackslash(c.workingDir.empty() ? workbenchDir : c.workingDir));
  pm::text::copy({info->szExcludedDir, sizeof info->szExcludedDir}, c.excludedDir);
  pm::text::copy({info->szIconEditorPath, sizeof info->szIconEditorPath}, c.iconEditor);
  pm::text::copy({info->szWorkbenchDir, sizeof info->szWorkbenchDir}, workbenchDir);
  pm::text::copy({info->szObjectPath, sizeof info->szObjectPath}, c.objectPath);
  info->usEdition = static_cast<USHORT>(c.edition);
  pm::text::copy({info->szKbSet, sizeof info->szKbSet}, c.knowledgebaseSet);

  auto* rows = reinterpret_cast<ZtsKnowledgebase*>(info + 1);
  for (std::size_t i = 0; i < c.knowledgebases.size(); ++i) {
    const auto& k = c.knowledgebases[i];
    pm::text::copy({rows[i].szSetName, sizeof rows[i].szSetName}, k.set);
    pm::text::copy({rows[i].szDisplayName, sizeof rows[i].szDisplayName}, k.display.empty() ? k.set : k.display);
    pm::text::copy({rows[i].szLanguage, sizeof rows[i].szLanguage}, k.language);
    pm::text::copy({rows[i].szDirectory, sizeof rows[i].szDirectory}, k.directory);
  }
  // With no rows the pointer is null, which ztsKnowledgebaseIndex tests before it reads the table.
  info->pKbTable.set(c.knowledgebases.empty() ? nullptr : rows);
  info->cKbRows = static_cast<LONG>(c.knowledgebases.size());

  // With no knowledgebases this is the place right behind the header, so the layout holds for zero
  // rows as well.
  auto* table = reinterpret_cast<ZtsExtensionTable*>(rows + c.knowledgebases.size());
  auto* extensions = reinterpret_cast<pm::Ptr32<char>*>(table + 1);
  auto* directories = extensions + c.extensions.size();
  char* texts = reinterpret_cast<char*>(directories + c.extensions.size());
  // Copies a text with its terminator to the cursor, moves the cursor behind it and returns where
  // the text begins. The pointers handed out live as long as the block.
  auto putText = [&texts](const std::string& s) {
    char* at = texts;
    std::memcpy(at, s.c_str(), s.size() + 1);
    texts += s.size() + 1;
    return at;
  };
  for (std::size_t i = 0; i < c.extensions.size(); ++i) {
    extensions[i].set(putText(c.extensions[i].extension));
    directories[i].set(putText(c.extensions[i].directories));
  }
  table->cEntries = static_cast<LONG>(c.extensions.size());
  // The table itself is present even without extensions; then its count is 0 and both array
  // pointers stay null.
  if (!c.extensions.empty()) {
    table->ppszExtension.set(extensions);
    table->ppszDirList.set(directories);
  }
  info->pExtTable.set(table);
  return info;
}

// Only a file that cannot be opened gives nullopt. An empty file gives an empty text, which the
// parser then refuses with its own message.
std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Finds "VORN.INI" in the folder, matching its name case-insensitively.
std::optional<std::filesystem::path> findConfigFile(const std::filesystem::path& folder) {
  std::error_code ec;
  // With the error code a missing or unreadable folder yields an empty iteration instead of an
  // exception, so the result is nullopt.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (pm::text::equalsNoCase(entry.path().filename().string(), "VORN.INI") && entry.is_regular_file(ec))
      return entry.path();
  return std::nullopt;
}

// Makes a platform directory (W:\WORK\) the current drive and directory.
void makeCurrent(const std::string& dir) {
  // A path without a drive, including an empty one, changes nothing.
  if (dir.size() < 2 || dir[1] != ':') return;
  const auto drive = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(dir[0])));
  // The drive number counts from 1 for A, so 'W' becomes 23. If the drive cannot be selected, its
  // directory is left alone.
  if (drive < 'A' || drive > 'Z' || DosSetDefaultDisk(drive - 'A' + 1u) != NO_ERROR) return;
  std::string rest = dir.substr(2);
  if (rest.empty()) rest = "\\";
  // The trailing backslash goes except for the root: "W:\WORK\" sets "\WORK", while "W:\" sets
  // "\".
  if (rest.size() > 1 && rest.back() == '\\') rest.pop_back();
  DosSetCurrentDir(rest.c_str());
}

bool showsFolder(char drive, const std::filesystem::path& folder) {
  std::error_code ec;
  const auto root = pm::dos::driveRoot(drive);
  // The folder is made canonical first, because links or ".." could make the same folder look
  // different. A drive that shows nothing gives false.
  return root && *root == std::filesystem::weakly_canonical(folder, ec);
}

// Maps the workbench's drives: its folders, the temporary folder and the
// host drive. A drive that already shows its folder keeps its current
// directory; another drive that shows the host's root goes. What each
// touched drive showed before is kept for releaseState.
bool mapWorkbenchDrives(WorkbenchState& state, const std::vector<std::pair<char, std::filesystem::path>>& drives) {
  // Must run before a drive is changed. Only the first record of a letter counts, as a later one
  // would hold what the workbench itself had set.
  auto remember = [&state](char letter) {
    for (const auto& [known, root] : state.previousDrives)
      if (known == letter) return;
    state.previousDrives.emplace_back(letter, pm::dos::driveRoot(letter));
  };
  auto mappedByWorkbench = [&drives](char letter) {
    return std::any_of(drives.begin(), drives.end(), [letter](const auto& d) { return d.first == letter; });
  };
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // Letters that the workbench maps itself are left to the loop below, which replaces their
    // target.
    if (mappedByWorkbench(letter) || !showsFolder(letter, "/")) continue;
    remember(letter);
    pm::dos::unmapDrive(letter);
  }
  for (const auto& [letter, target] : drives) {
    if (showsFolder(letter, target)) continue;
    // Remembered before the attempt, so that a mapping that fails halfway can still be put back.
    // Drives mapped earlier in this loop stay mapped on failure; the caller undoes them with
    // releaseState.
    remember(letter);
    if (pm::dos::mapDrive(letter, target) != NO_ERROR) {
      lastConfigError = std::string("drive ") + letter + ": cannot be mapped to " + target.string();
      return false;
    }
    state.mappedDrives.push_back(letter);
  }
  return true;
}

HMODULE loadModule(const std::string& name) {
  char failName[CCHMAXPATH] = {};
  HMODULE hmod = 0;
  return DosLoadModule(failName, sizeof failName, name.c_str(), &hmod) == NO_ERROR ? hmod : 0;
}

// Loads the designer modules of the open workbench's classes (or of the one
// class `only`) that have none loaded yet. Loading runs outside the
// workbench's lock: a library's start may itself ask the workbench for
// something.
void loadClassModules(std::optional<std::size_t> only = std::nullopt) {
  // The names are copied out under the lock, so the loading below does not touch the
  // configuration, which another thread could close meanwhile.
  auto wanted = Workbench::instance().with([&](std::optional<WorkbenchState>& state) {
    std::vector<std::pair<std::size_t, std::string>> names;
    if (!state) return names;
    for (std::size_t i = 0; i < state->config.classes.size(); ++i)
      if ((!only || *only == i) && state->modules[i] == 0 && !state->config.classes[i].module.empty())
        names.emplace_back(i, state->config.classes[i].module);
    return names;
  });
  for (const auto& [index, name] : wanted) {
    HMODULE hmod = loadModule(name);
    // A module that cannot be loaded leaves its slot at 0; ztsQueryClassModule tries it again when
    // asked.
    if (!hmod) continue;
    // While the lock was free, the workbench may have been closed or another thread may have
    // filled the slot. The handle is stored only in an empty slot; otherwise it is freed to
    // balance the load.
    const bool kept = Workbench::instance().with([&](std::optional<WorkbenchState>& state) {
      if (!state || index >= state->modules.size() || state->modules[index] != 0) return false;
      state->modules[index] = hmod;
      return true;
    });
    if (!kept) DosFreeModule(hmod);
  }
}

// Gives back what the workbench changed, in this order: its own drives go first, then the earlier
// roots return, since a letter can be in both lists, and only then can the earlier current
// directory be set on its restored drive. It also serves an open that failed while mapping, so it
// has to cope with a partly mapped set.
void releaseState(WorkbenchState& state) {
  for (char drive : state.mappedDrives) pm::dos::unmapDrive(drive);
  // A letter that showed nothing before has no root here and stays unmapped.
  for (const auto& [letter, root] : state.previousDrives)
    if (root) pm::dos::mapDrive(letter, *root);
  if (!state.previousDrives.empty()) makeCurrent(state.previousCurrentDir);
  pm::win::setHelpPath(state.previousHelpPath);
  pm::prf::setNationalDate(state.previousDateSeparator, state.previousDateOrder);
  std::error_code ec;
  // The folder is removed while its lock is still held, and the lock goes afterwards. A failing
  // removal is ignored so that closing goes on.
  if (!state.hostTempDir.empty()) std::filesystem::remove_all(state.hostTempDir, ec);
  state.hostTempDirLock.release();
}

}  // namespace

}  // namespace zts

using namespace zts;

namespace {

// Keeps the help path and national date values of before in the state, to be
// given back when the workbench closes.
void rememberProcessSettings(WorkbenchState& state) {
  char separator[8] = {};
  // "/" and, below, 0 stand in when the system profile has no value.
  PrfQueryProfileString(HINI_SYSTEMPROFILE, "PM_National", "sDate", "/", separator, sizeof separator);
  state.previousDateSeparator = separator;
  state.previousDateOrder = static_cast<int>(PrfQueryProfileInt(HINI_SYSTEMPROFILE, "PM_National", "iDate", 0));
  state.previousHelpPath = pm::win::helpPath();
}

// The configuration's national date values replace those of before in the
// system profile (what it leaves out stays), and help libraries are looked for
// on its help path.
void applyProcessSettings(const WorkbenchState& state) {
  const WorkbenchConfig& config = state.config;
  // Separator and order are written together, so the one that is left out is filled from the
  // remembered values: a separator "." without an order keeps the previous order. A negative order
  // means not given.
  if (!config.dateSeparator.empty() || config.dateOrder >= 0)
    pm::prf::setNationalDate(config.dateSeparator.empty() ? state.previousDateSeparator : config.dateSeparator,
                             config.dateOrder < 0 ? state.previousDateOrder : config.dateOrder);
  if (!config.helpPath.empty()) pm::win::setHelpPath(config.helpPath);
}

}  // namespace

// Returns 0 when the workbench is open, -1 when the folder, its VORN.INI or the temporary folder
// fails, and -2 for a configuration error or a drive that cannot be mapped. The new state is built
// locally and becomes visible to other calls only once it is complete.
ZTEXPORT LONG ztsOpenWorkbench(PCSZ hostFolder) try {
  // One workbench per process: the one open before is closed first, so that
  // its drives and temporary folder do not outlive it.
  ztsCloseWorkbench();
  lastConfigError.clear();
  if (!hostFolder) {
    lastConfigError = "no workbench folder given";
    return -1;
  }
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::absolute(hostFolder, ec);
  auto file = findConfigFile(folder);
  auto text = file ? readWholeFile(*file) : std::nullopt;
  if (!text) {
    lastConfigError = "no readable VORN.INI in " + folder.string();
    return -1;
  }
  WorkbenchState state;
  try {
    state.config = parseWorkbenchConfig(*text);
  } catch (const ConfigError& error) {
    lastConfigError = error.what();
    return -2;
  }
  state.hostFolder = folder;
  // Has to come before any releaseState and before applyProcessSettings, since releaseState writes
  // these remembered values back.
  rememberProcessSettings(state);
  // Both lists have one element per class from here on; the other functions use a class index for
  // them after checking it against the classes only.
  state.inUse.assign(state.config.classes.size(), 0);
  state.modules.assign(state.config.classes.size(), 0);
  auto tempDir = host::makePrivateFolder();
  if (!tempDir) {
    lastConfigError = "the private temporary folder cannot be created";
    return -1;
  }
  state.hostTempDir = tempDir->path;
  // The lock moves into the state with the folder, so it is held until releaseState has removed
  // the folder.
  state.hostTempDirLock = std::move(tempDir->lock);
  std::vector<std::pair<char, std::filesystem::path>> drives;
  for (const auto& [letter, where] : state.config.drives) {
    std::filesystem::path target(where);
    // A relative folder counts from the workbench folder: "../kb" under "/srv/wb" becomes
    // "/srv/kb".
    drives.emplace_back(letter, target.is_absolute() ? target : (folder / target).lexically_normal());
  }
  drives.emplace_back(state.config.tempDrive, state.hostTempDir);
  // The host's root, which the process shows as C: unless it was given a
  // drive map without it, appears as the configured host drive.
  bool hostShown = false;
  // Looked up before the mapping, which drops drives that show the host's root and would make the
  // answer false.
  for (char letter = 'A'; letter <= 'Z'; ++letter) hostShown = hostShown || showsFolder(letter, "/");
  if (state.config.hostDrive && hostShown) drives.emplace_back(state.config.hostDrive, "/");
  // Also taken before the mapping, because afterwards "." could resolve on a changed drive.
  if (auto here = pm::dos::qualify(".")) state.previousCurrentDir = withBackslash(*here);
  if (!mapWorkbenchDrives(state, drives)) {
    releaseState(state);
    return -2;
  }
  // When the drive of the current directory changed, the working directory
  // becomes current.
  const bool currentKept = !state.previousCurrentDir.empty() &&
                           std::none_of(state.previousDrives.begin(), state.previousDrives.end(), [&](const auto& d) {
                             // previousDrives holds only the letters that were touched, so finding
                             // the current drive there means that its directory no longer stands.
                             return d.first == std::toupper(static_cast<unsigned char>(state.previousCurrentDir[0]));
                           });
  if (!currentKept) {
    std::string working = state.config.workingDir;
    // Without a WorkingDir the root of the workbench drive is taken; if that is missing too,
    // makeCurrent gets an empty path and does nothing.
    if (working.empty() && state.config.workbenchDrive) working = std::string(1, state.config.workbenchDrive) + ":\\";
    makeCurrent(working);
  }
  applyProcessSettings(state);
  // From here the workbench owns the state; the local one is moved from and must not be used
  // again. loadClassModules needs it in place, since it works on the shared state.
  Workbench::instance().with([&](std::optional<WorkbenchState>& current) { current = std::move(state); });
  loadClassModules();
  return 0;
} catch (...) {
  return -1;
}

ZTEXPORT void ztsCloseWorkbench() try {
  std::vector<HMODULE> modules;
  Workbench::instance().with([&](std::optional<WorkbenchState>& current) {
    if (current) {
      // The handles are taken out and freed only after the lock is released, since a library's end
      // may call the workbench and would wait for its own thread's lock.
      modules = std::move(current->modules);
      releaseState(*current);
    }
    current.reset();
  });
  for (HMODULE hmod : modules)
    if (hmod) DosFreeModule(hmod);
} catch (...) {}

// Returns 0 with the handle, 1 when the class names no module, -1 for a bad index or a closed
// workbench, and -2 when the module cannot be loaded. A module that is missing at first is loaded
// on demand, and the question is then asked again.
ZTEXPORT LONG ztsQueryClassModule(LONG index, HMODULE* phmod) try {
  if (!phmod) return -1;
  *phmod = 0;
  auto known = [&]() -> LONG {
    return Workbench::instance().with([&](std::optional<WorkbenchState>& state) -> LONG {
      if (!state || index < 0 || index >= static_cast<LONG>(state->config.classes.size())) return -1;
      if (state->config.classes[index].module.empty()) return 1;
      *phmod = state->modules[index];
      return *phmod ? 0 : -2;
    });
  };
  LONG rc = known();
  if (rc != -2) return rc;
  // Only -2 leads here, so the index has already been checked and the cast cannot meet a negative
  // number.
  loadClassModules(static_cast<std::size_t>(index));
  return known();
} catch (...) {
  return -1;
}

// Points into the calling thread's own text, which the next ztsOpenWorkbench on that thread
// changes. After a successful open it is empty.
ZTEXPORT PCSZ ztsLastConfigError() { return lastConfigError.c_str(); }

// Each successful call builds a new block, a snapshot of the classes at that moment; a later mark
// shows in it only if the block is passed to ztsMarkDesignerInUse. Returns -1 when no workbench is
// open or memory runs out.
ZTEXPORT LONG ztsGetSystemInfo(HWND, PZTSSYSINFO* pp) try {
  if (!pp) return -1;
  *pp = Workbench::instance().with(
      [](std::optional<WorkbenchState>& state) -> ZtsSystemInfo* { return state ? buildSystemInfo(*state) : nullptr; });
  return *pp ? 0 : -1;
} catch (...) {
  return -1;
}

// Builds a new block on each successful call, just as ztsGetSystemInfo does; ztsKnowledgebaseIndex
// searches such a block.
ZTEXPORT LONG ztsGetDllInfo(HWND, PZTSDLLINFO* pp) try {
  if (!pp) return -1;
  *pp = Workbench::instance().with(
      [](std::optional<WorkbenchState>& state) -> ZtsDllInfo* { return state ? buildDllInfo(*state) : nullptr; });
  return *pp ? 0 : -1;
} catch (...) {
  return -1;
}

ZTEXPORT LONG ztsClassIndexByExtension(PCSZ pszExtension) try {
  if (!pszExtension) return -1;
  std::string_view wanted = bareExtension(pszExtension);
  // "*", "." and "*." leave nothing to look for and are refused.
  if (wanted.empty()) return -1;
  return findClass([&](const ClassConfig& c) { return pm::text::equalsNoCase(c.extension, wanted); });
} catch (...) {
  return -1;
}

ZTEXPORT LONG ztsClassIndexByName(PCSZ pszClassName) try {
  if (!pszClassName || !*pszClassName) return -1;
  return findClass([&](const ClassConfig& c) { return pm::text::equalsNoCase(c.name, pszClassName); });
} catch (...) {
  return -1;
}

// Compares the text that a class shows, its display text or else its name, without "~" on either
// side: "~Report" finds "Report". Display texts need not be unique; the first class wins.
ZTEXPORT LONG ztsClassIndexByText(PCSZ pszText) try {
  if (!pszText || !*pszText) return -1;
  std::string wanted = withoutMnemonic(pszText);
  return findClass([&](const ClassConfig& c) {
    return pm::text::equalsNoCase(withoutMnemonic(c.display.empty() ? c.name : c.display), wanted);
  });
} catch (...) {
  return -1;
}

ZTEXPORT LONG ztsClassNameOfExtension(PCSZ pszExtension, PSZ pszOut, ULONG cb) try {
  if (!pszOut || cb == 0) return -1;
  // Cleared first, so a failed lookup leaves an empty string.
  pszOut[0] = '\0';
  LONG index = ztsClassIndexByExtension(pszExtension);
  if (index < 0) return -1;
  return Workbench::instance().with([&](std::optional<WorkbenchState>& state) -> LONG {
    // The search released the lock, so the workbench may have been closed or replaced since; the
    // index is checked again.
    if (!state || index >= static_cast<LONG>(state->config.classes.size())) return -1;
    pm::text::copy({pszOut, cb}, state->config.classes[index].name);
    return 0;
  });
} catch (...) {
  return -1;
}

// Gives 1 when the class names a module and is not marked in use. It does not tell whether that
// module could be loaded.
ZTEXPORT LONG ztsDesignerAvailable(LONG index, PZTSSYSINFO) try {
  return Workbench::instance().with([&](std::optional<WorkbenchState>& state) -> LONG {
    if (!state || index < 0 || index >= static_cast<LONG>(state->config.classes.size())) return 0;
    return !state->config.classes[index].module.empty() && state->inUse[index] == 0;
  });
} catch (...) {
  return 0;
}

ZTEXPORT LONG ztsMarkDesignerInUse(LONG index, PZTSSYSINFO pSysInfo, LONG fInUse) try {
  LONG rc = Workbench::instance().with([&](std::optional<WorkbenchState>& state) -> LONG {
    if (!state || index < 0 || index >= static_cast<LONG>(state->config.classes.size())) return -1;
    state->inUse[index] = fInUse ? 1 : 0;
    return 0;
  });
  // The caller's block follows only after the shared mark was set. Its own count is checked,
  // because it may have been built from a different configuration.
  if (rc == 0 && pSysInfo && index < pSysInfo->cClasses && pSysInfo->pClassTable)
    pSysInfo->pClassTable.get()[index].lInUse = fInUse ? 1 : 0;
  return rc;
} catch (...) {
  return -1;
}

// Searches only the caller's block, so it needs neither the lock nor an open workbench.
ZTEXPORT LONG ztsKnowledgebaseIndex(PCSZ pszSet, PZTSDLLINFO pDllInfo) try {
  if (!pszSet || !pDllInfo || !pDllInfo->pKbTable) return -1;
  const ZtsKnowledgebase* rows = pDllInfo->pKbTable.get();
  for (LONG i = 0; i < pDllInfo->cKbRows; ++i)
    if (pm::text::equalsNoCase(rows[i].szSetName, pszSet)) return i;
  return -1;
} catch (...) {
  return -1;
}

// The parser limits the value to 0 through 32767, so it fits a SHORT. On failure the caller's
// variable keeps its value.
ZTEXPORT LONG ztsQueryTargetKind(SHORT* ps) try {
  if (!ps) return -1;
  return Workbench::instance().with([&](std::optional<WorkbenchState>& state) -> LONG {
    if (!state) return -1;
    *ps = static_cast<SHORT>(state->config.targetKind);
    return 0;
  });
} catch (...) {
  return -1;
}

ZTEXPORT void ztsHelpLibraryName(PCSZ pszComponent, PSZ pszOut, ULONG cb) try {
  if (!pszOut || cb == 0) return;
  // "EDIT" gives "ZTEDIT.HLP"; a null component gives "ZT.HLP".
  pm::text::copy({pszOut, cb}, std::string("ZT") + (pszComponent ? pszComponent : "") + ".HLP");
} catch (...) {}
