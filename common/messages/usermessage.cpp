// The name of a user-defined message or event (dialog 1300,
// AddNewMessageMsgProc) and the subclass of its name field, which refuses
// blanks.
#include <string>

#include "messages/objectlink.h"
#include "pages/dialog_support.h"
#include "pm/win_controls.h"
#include "records/records.h"
#include "zts.h"
#include "zts_pickers.h"

namespace {

// The target kind that counts as an event. Any other kind is treated as a message, in the texts
// shown as well as in the name returned.
constexpr SHORT kEventTarget = 2;
// The buffer behind pszResult must hold this many bytes. The longest result fits: "UM_" plus 32
// characters and the terminating zero make 36.
constexpr ULONG kResultSize = 64;

PADDMESSAGEBLOCK blockOf(HWND hwnd) { return static_cast<PADDMESSAGEBLOCK>(WinQueryWindowPtr(hwnd, QWL_USER)); }

// A failed query counts as a message target. The kind is not kept: initDialog asks for the texts
// and accept asks again for the prefix.
bool eventTarget() {
  SHORT kind = 0;
  return ztsQueryTargetKind(&kind) == 0 && kind == kEventTarget;
}

// The name field takes no blank: the space bar is swallowed.
MRESULT nameFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The block hangs on the dialog window, not on the field, so it is reached through the parent.
  HWND hwndDlg = WinQueryWindow(hwnd, QW_PARENT);
  PADDMESSAGEBLOCK p = blockOf(hwndDlg);
  if (msg == WM_CHAR) {
    USHORT fs = SHORT1FROMMP(mp1);
    bool space = (fs & KC_CHAR) && SHORT1FROMMP(mp2) == ' ';
    // A blank may be reported as a character, as a virtual key or as both, so either form is
    // enough to match.
    space = space || ((fs & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_SPACE);
    // TRUE marks the key as processed, so it is not passed on to the dialog.
    if (space) return MRFROMLONG(TRUE);
  }
  // The fallback covers a message that arrives while the block or the previous procedure is not
  // yet stored.
  return p && p->pfnOldEntryProc ? p->pfnOldEntryProc(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void initDialog(HWND hwnd, PADDMESSAGEBLOCK p) {
  // Stored before any control is touched, because the field's procedure and the later messages of
  // the dialog look the block up here. With a null block the dialog falls back to default
  // handling.
  WinSetWindowPtr(hwnd, QWL_USER, p);
  if (!p) return;
  bool events = eventTarget();
  auto text = [p](ULONG id) { return ztLoadText(p->hmod, id); };
  WinSetWindowText(hwnd, text(events ? IDS_ADDEVT_TITLE : IDS_ADDMSG_TITLE).c_str());
  WinSetDlgItemText(hwnd, IDT_ADDMSG_LABEL, text(events ? IDS_ADDEVT_LABEL : IDS_ADDMSG_LABEL).c_str());
  WinSetDlgItemText(hwnd, IDT_ADDMSG_TEXT1, text(events ? IDS_ADDEVT_TEXT1 : IDS_ADDMSG_TEXT1).c_str());
  WinSetDlgItemText(hwnd, IDT_ADDMSG_TEXT2, text(events ? IDS_ADDEVT_TEXT2 : IDS_ADDMSG_TEXT2).c_str());
  WinSetDlgItemText(hwnd, IDT_ADDMSG_TEXT3, text(events ? IDS_ADDEVT_TEXT3 : IDS_ADDMSG_TEXT3).c_str());
  WinSetDlgItemText(hwnd, IDT_ADDMSG_TEXT4, text(events ? IDS_ADDEVT_TEXT4 : IDS_ADDMSG_TEXT4).c_str());
  // The limit matches the buffer in accept, which has room for 32 characters and the terminating
  // zero.
  WinSendDlgItemMsg(hwnd, IDE_ADDMSG_NAME, EM_SETTEXTLIMIT, MPFROMSHORT(ADDMSG_NAME_MAX), nullptr);
  p->pfnOldEntryProc = WinSubclassWindow(WinWindowFromID(hwnd, IDE_ADDMSG_NAME), nameFieldProc);
  // The field starts empty, so OK starts disabled; EN_CHANGE switches it as the text comes and
  // goes.
  WinEnableControl(hwnd, IDB_ADDMSG_OK, FALSE);
  ztsPositionDialog(hwnd);
}

// For a message target the entry REFRESH is returned as UM_REFRESH, for an event target it stays
// REFRESH. The dialog ends with 1 here and with 0 on cancel, and pszResult is written on this path
// alone.
void accept(HWND hwnd, PADDMESSAGEBLOCK p) {
  char szName[ADDMSG_NAME_MAX + 1] = {};
  WinQueryDlgItemText(hwnd, IDE_ADDMSG_NAME, sizeof szName, szName);
  if (!szName[0]) return;
  std::string result = eventTarget() ? std::string(szName) : std::string("UM_") + szName;
  if (p->pszResult) ztSetField(p->pszResult, kResultSize, result.c_str());
  WinDismissDlg(hwnd, 1);
}

}  // namespace

// The function-level try keeps C++ exceptions, such as a failed string allocation, from passing
// into the window system that calls this procedure.
ZTEXPORT MRESULT AddNewMessageMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  if (msg == WM_INITDLG) {
    initDialog(hwnd, static_cast<PADDMESSAGEBLOCK>(PVOIDFROMMP(mp2)));
    return MRFROMLONG(FALSE);
  }
  PADDMESSAGEBLOCK p = blockOf(hwnd);
  if (!p) return WinDefDlgProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == IDE_ADDMSG_NAME && SHORT2FROMMP(mp1) == EN_CHANGE)
        WinEnableControl(hwnd, IDB_ADDMSG_OK, WinQueryDlgItemTextLength(hwnd, IDE_ADDMSG_NAME) > 0);
      return nullptr;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case IDB_ADDMSG_OK:
        case DID_OK:
          // The Enter key can deliver DID_OK without a click on the button, so the button's state
          // is asked before the name is accepted.
          if (WinIsControlEnabled(hwnd, IDB_ADDMSG_OK)) accept(hwnd, p);
          return nullptr;
        case IDB_ADDMSG_CANCEL:
        case DID_CANCEL:
          WinDismissDlg(hwnd, 0);
          return nullptr;
      }
      return nullptr;
    case WM_CLOSE:
      WinDismissDlg(hwnd, 0);
      return nullptr;
    case WM_HELP:
      if (p->fModal == 0 && p->hwndHelp) {
        WinSendMsg(p->hwndHelp, HM_DISPLAY_HELP, MPFROMLONG(HLP_ADDMESSAGE), MPFROMSHORT(HM_RESOURCEID));
        return nullptr;
      }
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
} catch (...) {
  return nullptr;
}
