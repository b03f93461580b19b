// The directory finder (dialog 350): ztfnGenDirFindWndProc and
// ztLoadGenDirFindDlg.
#include <string>

#include "pages/dialog_support.h"
#include "pickers/selector_support.h"
#include "pickers/selectors.h"
#include "pm/win_controls.h"
#include "records/records.h"
#include "zts_pickers.h"

namespace {

// Runs a modal dialog in which the user walks drives and directories and takes the directory shown
// as the answer. ztLoadGenDirFindDlg hands the caller's block to the dialog, WM_INITDLG keeps it
// in the window word QWL_USER, and later messages fetch it from there. UM_PAGE_REFRESH fills the
// lists from the block, and end writes the outcome back into it before the dialog goes away.
PDIRFINDERBLOCK blockOf(HWND hwnd) { return static_cast<PDIRFINDERBLOCK>(WinQueryWindowPtr(hwnd, QWL_USER)); }

// The block's directory is written last: the fill is handed the same text control, and the
// caller's text must be what stands there at the end.
void refresh(HWND hwnd, const PDIRFINDERBLOCK p) {
  WinSendDlgItemMsg(hwnd, IDL_DFND_DIRS, LM_DELETEALL, nullptr, nullptr);
  WinSendDlgItemMsg(hwnd, IDL_DFND_SCRATCH, LM_DELETEALL, nullptr, nullptr);
  ztsFillDirListEx(hwnd, IDL_DFND_DIRS, IDL_DFND_SCRATCH, IDL_DFND_DRIVES, IDT_DFND_CURRENT, 0, 1);
  WinSetDlgItemText(hwnd, IDT_DFND_CURRENT, ztFieldString(p->szDirectory, sizeof p->szDirectory).c_str());
}

void initDialog(HWND hwnd, PDIRFINDERBLOCK p) {
  WinSetWindowPtr(hwnd, QWL_USER, p);
  if (!p) return;
  std::string font = ztLoadText(p->hmod, IDS_DIR_FONT);
  WinSetPresParam(WinWindowFromID(hwnd, IDL_DFND_DIRS), PP_FONTNAMESIZE, static_cast<ULONG>(font.size() + 1),
                  font.data());
  WinSetWindowText(hwnd, ztFieldString(p->szTitle, sizeof p->szTitle).c_str());
  ztsPositionDialog(hwnd);
  ztsFillDriveList(hwnd, IDL_DFND_DRIVES);
  WinSendMsg(hwnd, UM_PAGE_REFRESH, nullptr, nullptr);
}

// The directory is copied back for result 1 alone, so Cancel and Close leave the caller's text as
// it was. The read stops one short of the field to leave room for the final null.
void end(HWND hwnd, PDIRFINDERBLOCK p, USHORT usResult) {
  if (usResult == 1) ztSetField(p->szDirectory, ztDialogText(hwnd, IDT_DFND_CURRENT, sizeof p->szDirectory - 1));
  p->usResult = usResult;
  WinDismissDlg(hwnd, usResult);
}

}  // namespace

ZTEXPORT MRESULT ztfnGenDirFindWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  if (msg == WM_INITDLG) {
    initDialog(hwnd, static_cast<PDIRFINDERBLOCK>(PVOIDFROMMP(mp2)));
    return MRFROMLONG(FALSE);
  }
  PDIRFINDERBLOCK p = blockOf(hwnd);
  // The window word is null before WM_INITDLG and again after WM_DESTROY; messages at those times
  // get the default handling.
  if (!p) return WinDefDlgProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case UM_PAGE_REFRESH:
      refresh(hwnd, p);
      return nullptr;
    case WM_CONTROL: {
      USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
      if (id == IDL_DFND_DIRS && code == LN_ENTER)
        ztsFillDirListEx(hwnd, IDL_DFND_DIRS, IDL_DFND_SCRATCH, IDL_DFND_DRIVES, IDT_DFND_CURRENT, 1, 1);
      if (id == IDL_DFND_DRIVES && code == CBN_ENTER)
        ztsFillDirListEx(hwnd, IDL_DFND_DIRS, IDL_DFND_SCRATCH, IDL_DFND_DRIVES, IDT_DFND_CURRENT, 0, 1);
      return nullptr;
    }
    case WM_CHAR:
      if (ztEnterOnList(hwnd, mp1, mp2, {IDL_DFND_DIRS})) return MRFROMLONG(TRUE);
      break;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
          end(hwnd, p, 1);
          break;
        case IDB_DFND_RESET:
          WinSendMsg(hwnd, UM_PAGE_REFRESH, nullptr, nullptr);
          break;
        case IDB_DFND_HELP:
          WinSendMsg(hwnd, WM_HELP, nullptr, nullptr);
          break;
        case IDB_DFND_CANCEL:
        case DID_CANCEL:
          end(hwnd, p, 0);
          break;
      }
      return nullptr;
    case WM_HELP:
      ztShowCallerHelp(p->hwndHelp, p->ulHelpPanel);
      return nullptr;
    case WM_CLOSE:
      end(hwnd, p, 0);
      return nullptr;
    case WM_DESTROY:
      WinSetWindowPtr(hwnd, QWL_USER, nullptr);
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
} catch (...) {
  return nullptr;
}

// The return value is 0 in every case, so callers must read usResult, which is cleared first in
// case the dialog cannot run.
ZTEXPORT LONG ztLoadGenDirFindDlg(PDIRFINDERBLOCK pBlock, HWND hwndOwner) try {
  if (!pBlock) return 0;
  pBlock->hmod = ztCommonModule();
  pBlock->usResult = 0;
  WinDlgBox(HWND_DESKTOP, hwndOwner, ztfnGenDirFindWndProc, pBlock->hmod, DLG_DIRFINDER, pBlock);
  return 0;
} catch (...) {
  return 0;
}
