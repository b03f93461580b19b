// Services of the file picker and the shared dialogs: drive and directory
// lists, file-name characters, path validation, the workbench main window and
// dialog placement.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "pm/dos.h"
#include "pm/win.h"
#include "pm/win_controls.h"
#include "workbench.h"
#include "zts_pickers.h"

namespace {

// Blanks per level of the directory tree.
constexpr std::size_t kIndent = 2;

// The current directory split at its backslashes. The number of components is its depth, which
// also serves as its index in the lists that fillTree builds.
struct CurrentDirectory {
  char drive = 0;
  std::vector<std::string> components;  // below the root, in order

  // Joins the first depth components below the root. With drive W and components OBJ and SRC,
  // path(0) is "W:\", path(1) "W:\OBJ" and path(2) "W:\OBJ\SRC". Only the root ends in a
  // backslash, which callers must heed when they append a name.
  std::string path(std::size_t depth) const {
    std::string out = std::string(1, drive) + ":\\";
    for (std::size_t i = 0; i < depth && i < components.size(); ++i) {
      if (i) out += '\\';
      out += components[i];
    }
    return out;
  }
  std::string full() const { return path(components.size()); }
};

std::optional<CurrentDirectory> currentDirectory() {
  ULONG disk = 0, logical = 0;
  // Drives are numbered from 1, so 3 becomes 'C' below; a number outside 1 to 26 has no letter.
  if (DosQueryCurrentDisk(&disk, &logical) != NO_ERROR || disk < 1 || disk > 26) return std::nullopt;
  char dir[CCHMAXPATH] = {};
  ULONG cb = sizeof dir;
  // Drive 0 means the current one. The text comes back without drive and leading backslash, as in
  // "OBJ\SRC", and is empty at the root, which then gives no components.
  if (DosQueryCurrentDir(0, dir, &cb) != NO_ERROR) return std::nullopt;
  CurrentDirectory current;
  current.drive = static_cast<char>('A' + disk - 1);
  std::string_view rest = dir;
  while (!rest.empty()) {
    auto slash = rest.find('\\');
    std::string_view part = rest.substr(0, slash);
    if (!part.empty()) current.components.emplace_back(part);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return current;
}

std::vector<std::string> subDirectories() {
  std::vector<std::string> names;
  HDIR hdir = HDIR_CREATE;
  FILEFINDBUF3 found{};
  ULONG count = 1;
  APIRET rc =
      DosFindFirst("*", &hdir, MUST_HAVE_DIRECTORY | FILE_DIRECTORY, &found, sizeof found, &count, FIL_STANDARD);
  while (rc == NO_ERROR && count == 1) {
    std::string name(found.achName, found.cchName);
    if (name != "." && name != "..") names.push_back(std::move(name));
    // The count is both input and output, so it is set again before each call.
    count = 1;
    rc = DosFindNext(hdir, &found, sizeof found, &count);
  }
  // A handle still equal to HDIR_CREATE means that no search was opened and there is nothing to
  // close.
  if (hdir != HDIR_CREATE) DosFindClose(hdir);
  return names;
}

// Sorted through the dialog's scratch list when it has one, as the list box
// itself orders its entries.
std::vector<std::string> sorted(HWND hwndDlg, ULONG idScratch, std::vector<std::string> names) {
  HWND scratch = idScratch ? WinWindowFromID(hwndDlg, idScratch) : NULLHANDLE;
  // Without a scratch list the names are sorted by byte value, which may order upper and lower
  // case differently from a list box.
  if (!scratch) {
    std::sort(names.begin(), names.end());
    return names;
  }
  // Emptied before use so that old entries do not mix with the names, and again after the sorted
  // entries are read back.
  WinSendMsg(scratch, LM_DELETEALL, nullptr, nullptr);
  for (const auto& n : names) WinSendMsg(scratch, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(n.c_str()));
  std::vector<std::string> out;
  LONG count = LONGFROMMR(WinSendMsg(scratch, LM_QUERYITEMCOUNT, nullptr, nullptr));
  for (LONG i = 0; i < count; ++i) {
    char text[CCHMAXPATHCOMP] = {};
    WinSendMsg(scratch, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
    out.emplace_back(text);
  }
  WinSendMsg(scratch, LM_DELETEALL, nullptr, nullptr);
  return out;
}

APIRET changeDirectory(const std::string& fullPath) {
  // fullPath: "X:\..." on the current drive.
  return DosSetCurrentDir(fullPath.c_str() + 2);
}

// The test for c >= 32 also keeps out the zero byte, which strchr would find at the end of its
// set. Backslash is not in the set because checkPathText splits at it first.
bool isNameCharacterAllowed(unsigned char c) { return c >= 32 && !std::strchr("<>|\"*?:", c); }

}  // namespace

ZTEXPORT LONG ztsFillDriveList(HWND hwndDlg, ULONG idDrives) try {
  HWND list = WinWindowFromID(hwndDlg, idDrives);
  if (!list) return 0;
  WinSendMsg(list, LM_DELETEALL, nullptr, nullptr);
  ULONG disk = 0, logical = 0;
  // If this fails, disk stays 0, which equals no letter's number, and the list is filled without a
  // selection.
  DosQueryCurrentDisk(&disk, &logical);
  LONG inserted = 0;
  LONG selected = -1;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!pm::dos::driveRoot(letter)) continue;
    char text[3] = {letter, ':', '\0'};
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(text));
    // Unmapped letters are skipped, so the list index differs from the drive number. With A, C and
    // W mapped and W current, disk is 23 and selected becomes 2.
    if (static_cast<ULONG>(letter - 'A' + 1) == disk) selected = inserted;
    ++inserted;
  }
  if (selected >= 0) WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(selected), MPFROMLONG(TRUE));
  return inserted;
} catch (...) {
  return -1;
}

namespace {

// The directory tree of the current directory into list idDirs: the root,
// one entry per component of the current directory, indented by two blanks
// per level, then the sub-directories one level deeper. With marked
// ancestors the root and every component end in a backslash ("W:\\",
// "  OBJ\\"), so that a caller can tell them from the sub-directories. The
// current directory's entry is selected when select is set.
LONG fillTree(HWND hwndDlg, ULONG idDirs, ULONG idLocation, ULONG idScratch, bool markAncestors, bool select) {
  HWND list = WinWindowFromID(hwndDlg, idDirs);
  auto current = currentDirectory();
  if (!list || !current) return -1;
  WinSendMsg(list, LM_DELETEALL, nullptr, nullptr);
  // The order of entries is a contract with selectedTreePath: index 0 is the root, index i the
  // component at depth i, and higher indexes are sub-directories.
  std::vector<std::string> entries{current->path(0)};
  // For "W:\OBJ\SRC" without marks this adds "  OBJ" and "    SRC"; the sub-directories then
  // follow with six blanks.
  for (std::size_t i = 0; i < current->components.size(); ++i)
    entries.push_back(std::string(kIndent * (i + 1), ' ') + current->components[i] + (markAncestors ? "\\" : ""));
  std::string childIndent(kIndent * (current->components.size() + 1), ' ');
  for (const auto& name : sorted(hwndDlg, idScratch, subDirectories())) entries.push_back(childIndent + name);
  for (const auto& e : entries) WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(e.c_str()));
  // The root occupies index 0, so the current directory stands at the index equal to its number of
  // components.
  if (select) WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(current->components.size()), MPFROMLONG(TRUE));
  if (idLocation) WinSetDlgItemText(hwndDlg, idLocation, current->full().c_str());
  return static_cast<LONG>(entries.size());
}

}  // namespace

ZTEXPORT LONG ztsFillDirList(HWND hwndDlg, ULONG idDirs, ULONG idLocation, ULONG idScratch) try {
  return fillTree(hwndDlg, idDirs, idLocation, idScratch, false, true);
} catch (...) {
  return -1;
}

namespace {

// The full path of the selected entry of a list filled by ztsFillDirList:
// an ancestor, the current directory, or one of its sub-directories.
std::optional<std::string> selectedTreePath(HWND hwndDlg, ULONG idDirs) {
  HWND list = WinWindowFromID(hwndDlg, idDirs);
  // The directory is read afresh, not remembered from the filling. The list must therefore still
  // show the tree of the present current directory, or the index would be applied to the wrong
  // components.
  auto current = currentDirectory();
  if (!list || !current) return std::nullopt;
  SHORT index = SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
  if (index < 0) return std::nullopt;
  std::size_t depth = current->components.size();
  // Ancestors are rebuilt from the components, not from the entry's text, so neither the indent
  // nor the backslash of marked ancestors matters here.
  if (static_cast<std::size_t>(index) <= depth) return current->path(static_cast<std::size_t>(index));
  char text[CCHMAXPATH] = {};
  WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof text), MPFROMP(text));
  std::string_view name = text;
  // For a text of blanks only, find_first_not_of gives npos, and the minimum limits the removal to
  // the length of the text.
  name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
  std::string target = current->full();
  // The root already ends in a backslash: "W:\" becomes "W:\OBJ", while "W:\OBJ" needs one more to
  // become "W:\OBJ\SRC".
  if (target.back() != '\\') target += '\\';
  target += name;
  return target;
}

}  // namespace

ZTEXPORT LONG ztsDirListDescend(HWND hwndDlg, ULONG idDirs, ULONG idLocation, ULONG idScratch) try {
  auto target = selectedTreePath(hwndDlg, idDirs);
  if (!target) return -1;
  // A failed change returns before the refill, so the list keeps matching the directory that is
  // still current.
  if (changeDirectory(*target) != NO_ERROR) return -2;
  ztsFillDirList(hwndDlg, idDirs, idLocation, idScratch);
  return 0;
} catch (...) {
  return -2;
}

ZTEXPORT LONG ztsDirListSelectedPath(HWND hwndDlg, ULONG idDirs, PSZ pszPath, ULONG cbPath) try {
  auto target = selectedTreePath(hwndDlg, idDirs);
  if (!target) return -1;
  // The size must leave room for the terminator, which the copy below includes. A path that does
  // not fit is refused, not cut.
  if (!pszPath || target->size() >= cbPath) return -3;
  std::memcpy(pszPath, target->c_str(), target->size() + 1);
  return 0;
} catch (...) {
  return -1;
}

ZTEXPORT LONG ztsConvertFileChars(PCSZ pszIn, PSZ pszOut, ULONG cbOut) try {
  if (!pszOut || cbOut == 0) return 0;
  ULONG n = 0;
  // Stops one place before the end of the buffer to keep room for the terminator.
  for (PCSZ p = pszIn ? pszIn : ""; *p && n + 1 < cbOut; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    // The test for c < 0x80 keeps the result independent of the locale. Characters that neither
    // branch takes are dropped: "My File-1.x" becomes "My_File_1x".
    if (c < 0x80 && (std::isalnum(c) || c == '_'))
      pszOut[n++] = static_cast<char>(c);
    else if (c == ' ' || c == '-' || c == '+' || c == '=')
      pszOut[n++] = '_';
  }
  pszOut[n] = '\0';
  return static_cast<LONG>(n);
} catch (...) {
  return 0;
}

namespace {

// The checks every platform path passes: 0, or the ZTS_VALIDATE_* failure
// of ztsValidatePath. A directory path may be a drive's root and may end in
// one backslash; a file path needs a name behind the last backslash.
LONG checkPathText(std::string_view path, bool directory) {
  if (path.empty()) return ZTS_VALIDATE_EMPTY;
  if (path.size() >= CCHMAXPATH) return ZTS_VALIDATE_TOO_LONG;
  // The length test comes first, so the three characters read after it exist.
  if (path.size() < 3 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' || path[2] != '\\')
    return ZTS_VALIDATE_NO_DRIVE;
  std::string_view rest = path.substr(3);
  // Only one backslash is forgiven: "W:\OBJ\" passes as a directory, while with two at the end one
  // remains and the next check refuses it.
  if (directory && !rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  if (rest.empty()) return directory ? 0 : ZTS_VALIDATE_BAD_CHARACTER;
  if (rest.back() == '\\') return ZTS_VALIDATE_BAD_CHARACTER;
  std::size_t start = 0;
  while (start <= rest.size()) {
    auto end = rest.find('\\', start);
    // Each part between backslashes must have at least one character, so "W:\A\\B" fails at its
    // empty middle part.
    std::string_view part = rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || !std::all_of(part.begin(), part.end(),
                                     [](char c) { return isNameCharacterAllowed(static_cast<unsigned char>(c)); }))
      return ZTS_VALIDATE_BAD_CHARACTER;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return 0;
}

bool driveMapped(std::string_view path) {
  // Reads path[0] without a test, so the path must have passed checkPathText, which guarantees a
  // letter there.
  return pm::dos::driveRoot(static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])))).has_value();
}

}  // namespace

ZTEXPORT LONG ztsValidatePath(PCSZ pszPath) try {
  if (!pszPath) return ZTS_VALIDATE_EMPTY;
  std::string_view path = pszPath;
  // The text checks run before the disk is asked, so a malformed path gets its own code and not
  // that of a missing drive or directory.
  if (LONG rc = checkPathText(path, false); rc != 0) return rc;
  if (!driveMapped(path)) return ZTS_VALIDATE_UNMAPPED_DRIVE;
  std::string directory(path.substr(0, path.find_last_of('\\') + 1));
  FILESTATUS3 status{};
  // "W:\OBJ\A.X" is looked up as "W:\OBJ". For "W:\A.X" the three characters "W:\" stay whole,
  // since "W:" alone would mean the current directory of that drive.
  if (directory.size() > 3) directory.pop_back();
  if (DosQueryPathInfo(directory.c_str(), FIL_STANDARD, &status, sizeof status) != NO_ERROR ||
      !(status.attrFile & FILE_DIRECTORY))
    return ZTS_VALIDATE_NO_DIRECTORY;
  // With the directory known to exist, a failed query for the full path is taken to mean a file
  // not yet there.
  if (DosQueryPathInfo(pszPath, FIL_STANDARD, &status, sizeof status) != NO_ERROR) return ZTS_VALIDATE_NEW_FILE;
  return (status.attrFile & FILE_DIRECTORY) ? ZTS_VALIDATE_DIRECTORY : ZTS_VALIDATE_EXISTS;
} catch (...) {
  return ZTS_VALIDATE_NO_DIRECTORY;
}

ZTEXPORT LONG ztsCheckPath(PCSZ pszPath) try {
  if (!pszPath) return ZTS_VALIDATE_EMPTY;
  std::string_view path = pszPath;
  if (LONG rc = checkPathText(path, true); rc != 0) return rc;
  return driveMapped(path) ? 0 : ZTS_VALIDATE_UNMAPPED_DRIVE;
} catch (...) {
  return -1;
}

namespace {
// Atomic, so one thread can register a window while another queries it without a data race.
std::atomic<HWND> registeredMainWindow{NULLHANDLE};
}

ZTEXPORT void ztsRegisterMainWindow(HWND hwnd) { registeredMainWindow = hwnd; }

ZTEXPORT HWND ztsQueryMainWindow() {
  HWND hwnd = registeredMainWindow;
  // A window destroyed since it was registered has no anchor block, so its old handle is reported
  // as NULLHANDLE.
  return (hwnd && WinQueryAnchorBlock(hwnd)) ? hwnd : NULLHANDLE;
}

ZTEXPORT void ztsPositionDialog(HWND hwndDlg) try {
  SWP dialog{};
  if (!WinQueryWindowPos(hwndDlg, &dialog)) return;
  RECTL desktop{};
  WinQueryWindowRect(HWND_DESKTOP, &desktop);
  // Without a usable owner the dialog is centred on the desktop.
  RECTL area = desktop;
  HWND owner = WinQueryWindow(hwndDlg, QW_OWNER);
  SWP ownerPos{};
  if (owner && owner != HWND_DESKTOP && WinQueryWindowPos(owner, &ownerPos)) {
    POINTL corner{0, 0};
    // The owner's position is relative to its parent, so its lower left corner is mapped to
    // desktop coordinates before it is compared with the desktop.
    WinMapWindowPoints(owner, HWND_DESKTOP, &corner, 1);
    area = {corner.x, corner.y, corner.x + ownerPos.cx, corner.y + ownerPos.cy};
  }
  // With the area from 100 to 500 and a dialog 200 wide, x is 100 + (400 - 200) / 2 = 200.
  LONG x = area.xLeft + (area.xRight - area.xLeft - dialog.cx) / 2;
  LONG y = area.yBottom + (area.yTop - area.yBottom - dialog.cy) / 2;
  // std::clamp needs a lower bound no greater than the upper one, which std::max ensures. A dialog
  // wider than the desktop is put at its left edge, and one that is too tall at its bottom edge.
  x = std::clamp(x, desktop.xLeft, std::max(desktop.xLeft, desktop.xRight - dialog.cx));
  y = std::clamp(y, desktop.yBottom, std::max(desktop.yBottom, desktop.yTop - dialog.cy));
  // SWP_MOVE alone makes the zero width and height ignored and leaves the stacking order
  // unchanged.
  WinSetWindowPos(hwndDlg, NULLHANDLE, x, y, 0, 0, SWP_MOVE);
} catch (...) {}

namespace {

SHORT selectedIndex(HWND list) {
  // With nothing selected the list answers LIT_NONE, which is negative as a SHORT; callers test
  // for an index below 0.
  return SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
}

// The drive list shows the current drive; it is selected only when another
// entry is, so that the list does not notify for nothing.
void showCurrentDrive(HWND hwndDlg, ULONG idDrives) {
  HWND list = WinWindowFromID(hwndDlg, idDrives);
  ULONG disk = 0, logical = 0;
  if (!list || DosQueryCurrentDisk(&disk, &logical) != NO_ERROR || disk < 1 || disk > 26) return;
  char text[3] = {static_cast<char>('A' + disk - 1), ':', '\0'};
  SHORT index =
      SHORT1FROMMR(WinSendMsg(list, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST), MPFROMP(text)));
  if (index >= 0 && index != selectedIndex(list)) WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(index), MPFROMLONG(TRUE));
}

// Makes the drive selected in the drive list current. False when it cannot be.
bool takeSelectedDrive(HWND hwndDlg, ULONG idDrives) {
  HWND list = WinWindowFromID(hwndDlg, idDrives);
  // A missing list or selection counts as success, and the current drive then simply stays.
  if (!list) return true;
  SHORT index = selectedIndex(list);
  if (index < 0) return true;
  char text[8] = {};
  WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof text), MPFROMP(text));
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (letter < 'A' || letter > 'Z') return false;
  ULONG disk = 0, logical = 0;
  DosQueryCurrentDisk(&disk, &logical);
  // Selecting the drive that is already current needs no system call.
  if (disk == static_cast<ULONG>(letter - 'A' + 1)) return true;
  return DosSetDefaultDisk(static_cast<ULONG>(letter - 'A' + 1)) == NO_ERROR;
}

}  // namespace

ZTEXPORT LONG ztsFillDirListEx(HWND hwndDlg, ULONG idDirs, ULONG idScratch, ULONG idDrives, ULONG idLocation,
                               LONG fDescend, LONG fSelectCurrent) try {
  if (!WinWindowFromID(hwndDlg, idDirs)) return -1;
  // When descending, the drive list is not read: the target comes from the directory list on the
  // current drive. It must be worked out before the change, because selectedTreePath starts from
  // the current directory.
  if (fDescend) {
    auto target = selectedTreePath(hwndDlg, idDirs);
    if (!target) return -1;
    if (changeDirectory(*target) != NO_ERROR) return -2;
  } else if (idDrives && !takeSelectedDrive(hwndDlg, idDrives)) {
    // Moves the selection back to the drive that is still current, while the directory list keeps
    // its old content.
    showCurrentDrive(hwndDlg, idDrives);
    return -3;
  }
  // Unlike ztsFillDirList, this marks the ancestors with a backslash and lets the caller choose
  // whether the current directory is selected.
  LONG entries = fillTree(hwndDlg, idDirs, idLocation, idScratch, true, fSelectCurrent != 0);
  if (idDrives) showCurrentDrive(hwndDlg, idDrives);
  return entries;
} catch (...) {
  return -1;
}
