// The help instance of a ZTCOMMON dialog, and the box shown without one.
#include "pages/dialog_help.h"

#include <string>

#include "pages/shared_ids.h"
#include "pm/win.h"
#include "zts.h"

// Makes and ends a dialog's help instance, telling the user in a message box when none can be had.
// The caller keeps the handle and the library name buffer.
HWND ztCreateDialogHelp(HWND hwndOwner, HMODULE hmod, ULONG idHelpTable, PCSZ pszTitle, PSZ pszLibrary,
                        ULONG cbLibrary) {
  // Must come first: hinit only points at this buffer.
  ztsHelpLibraryName("CMN", pszLibrary, cbLibrary);
  std::string title = pszTitle ? pszTitle : "";
  HELPINIT hinit{};
  hinit.cb = sizeof hinit;
  hinit.idHelpTable = idHelpTable;
  hinit.hmodHelpTableModule = hmod;
  hinit.pszHelpWindowTitle = title.data();
  hinit.pszHelpLibraryName = pszLibrary;
  HWND hwndHelp = WinCreateHelpInstance(WinQueryAnchorBlock(hwndOwner), &hinit);
  // A handle can come back together with an error code; such an instance is destroyed and counts
  // as none.
  if (hwndHelp && hinit.ulReturnCode != 0) {
    WinDestroyHelpInstance(hwndHelp);
    hwndHelp = NULLHANDLE;
  }
  if (!hwndHelp) {
    char szText[256] = {};
    WinLoadString(WinQueryAnchorBlock(hwndOwner), hmod, IDS_NO_HELP, sizeof szText, szText);
    WinMessageBox(HWND_DESKTOP, hwndOwner, szText, title.c_str(), 0, MB_OK | MB_ERROR | MB_MOVEABLE);
  }
  return hwndHelp;
}

void ztDestroyDialogHelp(HWND* phwndHelp) {
  if (!*phwndHelp) return;
  // Detached first, so that no window keeps a destroyed instance.
  WinAssociateHelpInstance(*phwndHelp, NULLHANDLE);
  WinDestroyHelpInstance(*phwndHelp);
  *phwndHelp = NULLHANDLE;
}
