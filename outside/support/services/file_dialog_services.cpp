// Services of the file-name and directory dialogs: the state of a file to be
// written and the confirmation (and creation) of a directory.
#include <cstring>
#include <string>
#include <vector>

#include "pm/dos.h"
#include "pm/win.h"
#include "zts_pickers.h"

namespace {

const char kCreateQuestion[] = "The directory %s does not exist.  Do you wish to create it?";
const char kCreateFailed[] = "The directory %s could not be created.";

// The template must contain "%s", or replace throws. The inserted text is not scanned again, so a
// '%' in a directory name stays as it is.
std::string withText(const char* pszTemplate, const std::string& text) {
  std::string out = pszTemplate;
  out.replace(out.find("%s"), 2, text);
  return out;
}

std::string windowTitle(HWND hwnd) {
  char title[256] = {};
  WinQueryWindowText(hwnd, sizeof title, title);
  return title;
}

// A failed query of any kind counts as not being a directory.
bool isDirectory(const std::string& path) {
  FILESTATUS3 status{};
  return DosQueryPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
         (status.attrFile & FILE_DIRECTORY);
}

// Creates every missing level of a qualified directory ("X:\A\B").
bool createDirectories(const std::string& directory) {
  // The search starts behind the root's backslash: "X:\A\B" gives "X:\A", then the whole path once
  // no backslash is left. Levels already made stay when a later one fails.
  for (std::size_t at = directory.find('\\', 3);; at = directory.find('\\', at + 1)) {
    std::string level = directory.substr(0, at);
    if (!isDirectory(level) && DosCreateDir(level.c_str(), nullptr) != NO_ERROR) return false;
    if (at == std::string::npos) return true;
  }
}

void focusField(HWND hwndDlg, ULONG idField) {
  HWND field = WinWindowFromID(hwndDlg, idField);
  if (field && WinIsWindowVisible(field)) WinSetFocus(HWND_DESKTOP, field);
}

}  // namespace

// Returns 0 for an existing file and access denied for a directory. The two not-found codes pass
// through, so a caller can tell a new file from a path that cannot be queried.
ZTEXPORT LONG ztsQueryFileState(PCSZ pszPath) try {
  if (!pszPath || !*pszPath) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  FILESTATUS3 status{};
  APIRET rc = DosQueryPathInfo(pszPath, FIL_STANDARD, &status, sizeof status);
  if (rc == NO_ERROR) return (status.attrFile & FILE_DIRECTORY) ? static_cast<LONG>(ERROR_ACCESS_DENIED) : 0;
  if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) return static_cast<LONG>(rc);
  return static_cast<LONG>(ERROR_OPEN_FAILED);
} catch (...) {
  return static_cast<LONG>(ERROR_OPEN_FAILED);
}

// Returns 1 only when the directory exists or was just created. A rejected path, a declined
// question or a failed creation returns 0 and puts the focus back on the field.
ZTEXPORT LONG ztsConfirmDirectory(HWND hwndDlg, ULONG idField, PCSZ pszDirectory, ULONG cb) try {
  if (!pszDirectory) return 0;
  // Reads at most cb characters, so the text needs no terminator within them.
  std::string text(pszDirectory, strnlen(pszDirectory, cb));
  auto qualified = pm::dos::qualify(text);
  if (!qualified || ztsCheckPath(qualified->c_str()) != 0) {
    focusField(hwndDlg, idField);
    return 0;
  }
  std::string directory = *qualified;
  // "X:\A\" becomes "X:\A", but the three-character root "X:\" keeps its backslash, as "X:" alone
  // would mean the drive's current directory.
  if (directory.size() > 3 && directory.back() == '\\') directory.pop_back();
  if (isDirectory(directory)) return 1;
  std::string caption = windowTitle(hwndDlg);
  if (WinMessageBox(HWND_DESKTOP, hwndDlg, withText(kCreateQuestion, directory).c_str(), caption.c_str(), 0,
                    MB_YESNO | MB_QUERY | MB_MOVEABLE) != MBID_YES) {
    focusField(hwndDlg, idField);
    return 0;
  }
  if (!createDirectories(directory)) {
    WinMessageBox(HWND_DESKTOP, hwndDlg, withText(kCreateFailed, directory).c_str(), caption.c_str(), 0,
                  MB_OK | MB_ERROR | MB_MOVEABLE);
    focusField(hwndDlg, idField);
    return 0;
  }
  return 1;
} catch (...) {
  return 0;
}
