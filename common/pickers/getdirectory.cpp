// The get-directory dialog (1550 "Get Directory"): ztGetDirectoryMsgProc and
// ztLoadGetDirDlg.
#include <string>

#include "pages/dialog_help.h"
#include "pages/dialog_support.h"
#include "pickers/selector_support.h"
#include "pickers/selectors.h"
#include "pm/dos.h"
#include "pm/win_controls.h"
#include "records/records.h"
#include "zts_pickers.h"

namespace {

// Asks for a directory name and stores it, with a closing backslash, in the caller's block. The
// loader passes the block through WinDlgBox to the dialog procedure, which keeps it in the window
// word. accept writes szDirectory only after every check has passed, so a cancelled or refused
// entry leaves it unchanged. The loader returns 1 for an accepted directory and 0 for everything
// else.
constexpr LONG kFieldMax = 259;
constexpr std::size_t kPathMax = 259;

PGETDIRBLOCK blockOf(HWND hwnd) { return static_cast<PGETDIRBLOCK>(WinQueryWindowPtr(hwnd, QWL_USER)); }

USHORT edition() {
  PZTSDLLINFO dll = nullptr;
  if (ztsGetDllInfo(1, &dll) != 0 || !dll) return 0;
  // Copied out before the memory is released. An edition of 0 stands for a failed service call.
  USHORT usEdition = dll->usEdition;
  DosFreeMem(dll);
  return usEdition;
}

void refuse(HWND hwnd, const PGETDIRBLOCK p) {
  std::string caption = ztLoadText(p->hmod, ztErrorCaptionId(edition()));
  std::string text = ztLoadText(p->hmod, IDS_INVALID_PATH);
  WinMessageBox(HWND_DESKTOP, hwnd, text.c_str(), caption.c_str(), 0, MB_OK | MB_CRITICAL | MB_MOVEABLE);
  // The dialog stays open with the focus back in the field, so the user can correct the entry.
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDE_GETD_DIRECTORY));
}

void end(HWND hwnd, PGETDIRBLOCK p, ULONG result) {
  ztDestroyDialogHelp(&p->hwndHelp);
  WinDismissDlg(hwnd, result);
}

void accept(HWND hwnd, PGETDIRBLOCK p) {
  std::string text = ztDialogText(hwnd, IDE_GETD_DIRECTORY, CCHMAXPATH);
  if (ztsCheckPath(text.c_str()) != 0) {
    refuse(hwnd, p);
    return;
  }
  // When this declines, the dialog simply stays open, without the message that refuse shows.
  if (!ztsConfirmDirectory(hwnd, IDE_GETD_DIRECTORY, text.c_str(), CCHMAXPATH)) return;
  if (text.back() != '\\') text += '\\';
  // The backslash must fit szDirectory too.
  if (text.size() > kPathMax) {
    refuse(hwnd, p);
    return;
  }
  ztSetField(p->szDirectory, text);
  end(hwnd, p, 1);
}

void initDialog(HWND hwnd, PGETDIRBLOCK p) {
  WinSetWindowPtr(hwnd, QWL_USER, p);
  if (!p) return;
  WinSendDlgItemMsg(hwnd, IDE_GETD_DIRECTORY, EM_SETTEXTLIMIT, MPFROMSHORT(kFieldMax), nullptr);
  // The field starts empty, so OK waits for the first EN_CHANGE that leaves text in it.
  WinEnableControl(hwnd, IDB_GETD_OK, FALSE);
  std::string title = ztLoadText(p->hmod, IDS_GETDIR_HELP_TITLE);
  p->hwndHelp =
      ztCreateDialogHelp(hwnd, p->hmod, HLP_GETD_TABLE, title.c_str(), p->szHelpLibrary, sizeof p->szHelpLibrary);
  if (p->hwndHelp) WinAssociateHelpInstance(p->hwndHelp, hwnd);
  ztsPositionDialog(hwnd);
}

}  // namespace

ZTEXPORT MRESULT ztGetDirectoryMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  if (msg == WM_INITDLG) {
    initDialog(hwnd, static_cast<PGETDIRBLOCK>(PVOIDFROMMP(mp2)));
    return MRFROMLONG(FALSE);
  }
  PGETDIRBLOCK p = blockOf(hwnd);
  if (!p) return WinDefDlgProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == IDE_GETD_DIRECTORY && SHORT2FROMMP(mp1) == EN_CHANGE)
        WinEnableControl(hwnd, IDB_GETD_OK, WinQueryDlgItemTextLength(hwnd, IDE_GETD_DIRECTORY) > 0);
      return nullptr;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case IDB_GETD_OK:
          accept(hwnd, p);
          break;
        case IDB_GETD_CANCEL:
        case DID_CANCEL:
          end(hwnd, p, 0);
          break;
      }
      return nullptr;
    case WM_CLOSE:
      // Closing the window takes the same way as Cancel, so it also passes through end with result
      // 0.
      WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDB_GETD_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
      return nullptr;
    case WM_DESTROY:
      ztDestroyDialogHelp(&p->hwndHelp);
      WinSetWindowPtr(hwnd, QWL_USER, nullptr);
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
} catch (...) {
  return nullptr;
}

ZTEXPORT ULONG ztLoadGetDirDlg(PGETDIRBLOCK pBlock, HWND hwndOwner) try {
  if (!pBlock) return 0;
  // Set before the dialog runs, because initDialog and refuse load their texts from this module.
  pBlock->hmod = ztCommonModule();
  ULONG rc = WinDlgBox(HWND_DESKTOP, hwndOwner, ztGetDirectoryMsgProc, pBlock->hmod, DLG_GETDIR, pBlock);
  // Any other value, such as an error from WinDlgBox, counts as not accepted.
  return rc == 1 ? 1 : 0;
} catch (...) {
  return 0;
}
