// ztCommonCloseFunction: the question asked before an edited object is
// closed, composed from the caller's flags (dialogs 100 and 150).
#include "pages/closeprompt.h"
#include "pages/dialog_help.h"
#include "pages/dialog_support.h"

#include <string>

#include "pm/memory.h"
#include "pm/modules.h"
#include "pm/win_controls.h"
#include "zts.h"
#include "zts_pickers.h"

namespace {

// Settles how the closing of an edited object is answered, either from the caller's flags alone or
// by a modal dialog. The exported function first reads the workbench's prompt setting; without
// prompting, the flags give the answer unless it is "save as", which still goes to the user.
// Otherwise a help instance is made, the dialog runs with the block as its window pointer, and the
// value it is dismissed with becomes the answer. The block is shared by all these steps and must
// stay valid until the call returns.
const char kHelpTitle[] = "Close Help";

bool has(const PCLOSEBLOCK p, ULONG flag) { return (p->flClose & flag) != 0; }

// Decides both the dialog template and the help table, so the two have to keep using this one
// test.
bool isLinkageDialog(const PCLOSEBLOCK p) { return has(p, CLOSE_TO_INTERNAL) || has(p, CLOSE_TO_EXTERNAL); }

// The answer without a dialog when the workbench does not prompt; 102 (save
// as) still needs the user.
USHORT answerWithoutPrompt(const PCLOSEBLOCK p) {
  // Later lines override earlier ones, so their order matters. With flClose 0x1000001 (save
  // question, untitled) the answer is 102; if fNoSave and fNoSaveAs are both set as well, the last
  // test turns it into 103.
  USHORT answer = CLOSE_ANSWER_SAVE;
  if (has(p, CLOSE_SAVE_QUESTION) && has(p, CLOSE_UNTITLED)) answer = CLOSE_ANSWER_SAVEAS;
  if (p->fNoSave) answer = has(p, CLOSE_SAVE_QUESTION) ? CLOSE_ANSWER_SAVEAS : CLOSE_ANSWER_DISCARD;
  if (p->fNoSave && p->fNoSaveAs) answer = CLOSE_ANSWER_DISCARD;
  return answer;
}

USHORT saveAnswer(const PCLOSEBLOCK p) {
  // When both linkage flags are set, internalizing wins.
  if (has(p, CLOSE_TO_INTERNAL)) return CLOSE_ANSWER_INTERNALIZE;
  if (has(p, CLOSE_TO_EXTERNAL)) return CLOSE_ANSWER_EXTERNALIZE;
  return CLOSE_ANSWER_SAVE;
}

std::string composedText(HWND hwnd, const PCLOSEBLOCK p, HMODULE hmod) {
  // A custom text replaces the whole question; the flags then have no say in the wording.
  if (p->fCustomText) return ztFieldString(p->szCustomText, sizeof p->szCustomText);
  std::string text;
  if (has(p, CLOSE_DATA_CHANGED)) text += ztLoadText(hmod, IDS_CLOSE_CHANGED);
  if (has(p, CLOSE_LINKAGE_CHANGED)) text += ztLoadText(hmod, IDS_CLOSE_LINKAGE);
  if (has(p, CLOSE_TO_INTERNAL)) text += ztLoadText(hmod, IDS_CLOSE_INTERNALIZE);
  if (has(p, CLOSE_TO_EXTERNAL))
    text += ztLoadText(hmod, has(p, CLOSE_DATA_CHANGED) ? IDS_CLOSE_SAVE_EXTERNALIZE : IDS_CLOSE_EXTERNALIZE);
  // Without the save question the text runs on into the title of hwndObject, so this piece has to
  // come last.
  if (has(p, CLOSE_SAVE_QUESTION)) {
    text += ztLoadText(hmod, IDS_CLOSE_SELECT);
  } else {
    char title[256] = {};
    WinQueryWindowText(p->hwndObject, sizeof title, title);
    text += title;
  }
  (void)hwnd;
  return text;
}

// Each button is told its state, not just the chosen one, so that two never show as default.
// Buttons the template lacks are skipped.
void setDefault(HWND hwnd, ULONG id) {
  for (ULONG button : {IDB_CLOSE_SAVE, IDB_CLOSE_SAVEAS, IDB_CLOSE_DISCARD, IDB_CLOSE_CANCEL})
    if (HWND b = WinWindowFromID(hwnd, button)) WinSendMsg(b, BM_SETDEFAULT, MPFROMLONG(button == id), nullptr);
}

void initDialog(HWND hwnd, PCLOSEBLOCK p) {
  WinSetWindowPtr(hwnd, QWL_USER, p);
  if (!p) return;
  HMODULE hmod = ztCommonModule();
  // The help instance was made before this window existed, so it can only be tied to it here.
  if (p->hwndHelp) WinAssociateHelpInstance(p->hwndHelp, hwnd);
  WinSendDlgItemMsg(hwnd, IDI_CLOSE_ICON, SM_SETHANDLE,
                    MPFROMLONG(WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONQUESTION, FALSE)), nullptr);
  ztsRefreshImageStatic(hwnd, IDI_CLOSE_ICON);
  WinSetDlgItemText(hwnd, IDT_CLOSE_TEXT, composedText(hwnd, p, hmod).c_str());

  // The default follows the same order of tests as answerWithoutPrompt, so Enter normally gives
  // what would be answered without a prompt.
  ULONG idDefault = IDB_CLOSE_SAVE;
  if (has(p, CLOSE_SAVE_QUESTION) && has(p, CLOSE_UNTITLED)) idDefault = IDB_CLOSE_SAVEAS;
  if (p->fNoSave) {
    WinEnableControl(hwnd, IDB_CLOSE_SAVE, FALSE);
    idDefault = has(p, CLOSE_SAVE_QUESTION) ? IDB_CLOSE_SAVEAS : IDB_CLOSE_DISCARD;
  }
  if (p->fNoSaveAs) WinEnableControl(hwnd, IDB_CLOSE_SAVEAS, FALSE);
  if (p->fNoSave && p->fNoSaveAs) idDefault = IDB_CLOSE_DISCARD;
  // Dialog 150 has no "Save as...", and the flags may pick a disabled one
  // (untitled with fNoSaveAs): Enter must still answer, so the default falls
  // to "~Save" when it is enabled, else to "~Discard".
  if (!WinWindowFromID(hwnd, idDefault) || !WinIsWindowEnabled(WinWindowFromID(hwnd, idDefault)))
    idDefault = p->fNoSave ? IDB_CLOSE_DISCARD : IDB_CLOSE_SAVE;
  // Runs after the buttons have been disabled, since the choice above depends on their enabled
  // state.
  setDefault(hwnd, idDefault);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, idDefault));

  std::string title = ztLoadText(hmod, IDS_CLOSE_CLOSING) + ztFieldString(p->szTitle, sizeof p->szTitle);
  WinSetWindowText(hwnd, title.c_str());
  ztsPositionDialog(hwnd);
}

MRESULT closeMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto p = static_cast<PCLOSEBLOCK>(WinQueryWindowPtr(hwnd, QWL_USER));
  switch (msg) {
    case WM_INITDLG:
      initDialog(hwnd, static_cast<PCLOSEBLOCK>(PVOIDFROMMP(mp2)));
      return MRFROMLONG(TRUE);
    case WM_COMMAND:
      if (!p) break;
      switch (SHORT1FROMMP(mp1)) {
        case IDB_CLOSE_SAVE:
          // In dialog 150 this same button means internalize or externalize, so its id 101 may
          // become 106 or 107.
          WinDismissDlg(hwnd, saveAnswer(p));
          return nullptr;
        case IDB_CLOSE_SAVEAS:
        case IDB_CLOSE_DISCARD:
        case IDB_CLOSE_CANCEL:
          // These button ids equal the answer values 102 to 104, so the id is passed on as the
          // answer. Changing either set means changing both.
          WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
          return nullptr;
        case DID_CANCEL:
          // Escape arrives as DID_CANCEL, which is not an answer value and must be mapped.
          WinDismissDlg(hwnd, CLOSE_ANSWER_CANCEL);
          return nullptr;
      }
      // Other commands stop here, because WinDefDlgProc would dismiss the dialog with their id.
      return nullptr;
    case WM_CLOSE:
      WinDismissDlg(hwnd, CLOSE_ANSWER_CANCEL);
      return nullptr;
    case WM_HELP:
      // The general panel is shown only when the Help button has the focus; elsewhere the default
      // procedure handles the request.
      if (p && p->hwndHelp && WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(hwnd, IDB_CLOSE_HELP)) {
        WinSendMsg(p->hwndHelp, HM_DISPLAY_HELP, MPFROMLONG(p->ulHelpPanel), MPFROMSHORT(HM_RESOURCEID));
        return nullptr;
      }
      break;
    case WM_DESTROY:
      // Only detached here; ztCommonCloseFunction destroys the instance once the dialog has
      // returned.
      if (p && p->hwndHelp) WinAssociateHelpInstance(p->hwndHelp, NULLHANDLE);
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void createHelp(HWND hwndOwner, PCLOSEBLOCK p, HMODULE hmod) {
  bool linkage = isLinkageDialog(p);
  p->ulHelpPanel = linkage ? HLP_CLOSE_LINKAGE_PANEL : HLP_CLOSE_PANEL;
  p->hwndHelp = ztCreateDialogHelp(hwndOwner, hmod, linkage ? HLP_CLOSE_LINKAGE_TABLE : HLP_CLOSE_TABLE, kHelpTitle,
                                   p->szHelpLibrary, sizeof p->szHelpLibrary);
}

}  // namespace

ZTEXPORT USHORT ztCommonCloseFunction(HWND hwndOwner, PCLOSEBLOCK pBlock) try {
  if (!pBlock) return CLOSE_ANSWER_CANCEL;
  PZTSDLLINFO pDllInfo = nullptr;
  // The user is asked unless the setting could be read and says otherwise.
  LONG fPrompt = 1;
  if (ztsGetDllInfo(hwndOwner, &pDllInfo) == 0 && pDllInfo) {
    fPrompt = pDllInfo->fClosePrompt;
    DosFreeMem(pDllInfo);
  }
  if (!fPrompt) {
    USHORT answer = answerWithoutPrompt(pBlock);
    // Only a plain save is refined by the linkage flags: with CLOSE_TO_EXTERNAL, 101 becomes 107,
    // while 103 is returned unchanged.
    if (answer == CLOSE_ANSWER_SAVE) answer = saveAnswer(pBlock);
    if (answer != CLOSE_ANSWER_SAVEAS) return answer;
  }

  HMODULE hmod = ztCommonModule();
  createHelp(hwndOwner, pBlock, hmod);
  ULONG rc = WinDlgBox(HWND_DESKTOP, hwndOwner, closeMsgProc, hmod,
                       isLinkageDialog(pBlock) ? DLG_CLOSE_LINKAGE : DLG_CLOSE, pBlock);
  if (pBlock->hwndHelp) {
    WinDestroyHelpInstance(pBlock->hwndHelp);
    pBlock->hwndHelp = NULLHANDLE;
  }
  // A dialog that could not run is no decision: the object stays open.
  if (rc == DID_ERROR) return CLOSE_ANSWER_CANCEL;
  return static_cast<USHORT>(rc);
} catch (...) {
  return 0;
}
