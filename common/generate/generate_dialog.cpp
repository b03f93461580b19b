// GENMSGMsgProc: the dialogs that ask how to generate (1000) and whether to
// generate with changed knowledgebases (1450).
#include <cstdio>
#include <cstring>

#include "generate/ztgenerate.h"
#include "pages/dialog_help.h"
#include "pages/dialog_support.h"
#include "pm/memory.h"
#include "pm/modules.h"
#include "pm/win.h"
#include "pm/win_controls.h"
#include "zts.h"
#include "zts_pickers.h"

namespace {

const char kHelpTitle[] = "Generation Help";
constexpr ULONG kKbTextMax = 500;

// Keeps the help window in the caller's block, where the WM_HELP and WM_DESTROY handling finds it
// again. A null handle is kept too, and the dialog then runs without help.
void createHelp(HWND hwnd, PGENERATEDIALOGBLOCK pBlock, HMODULE hmod) {
  pBlock->hwndHelp = ztCreateDialogHelp(hwnd, hmod, HLP_GENERATE_TABLE, kHelpTitle, pBlock->szHelpLibrary,
                                        sizeof pBlock->szHelpLibrary);
  if (pBlock->hwndHelp) WinAssociateHelpInstance(pBlock->hwndHelp, hwnd);
}

// The display name of a knowledgebase set, or the set name itself.
void kbDisplayName(PCSZ pszSet, PZTSDLLINFO pDllInfo, PSZ pszOut, ULONG cbOut) {
  // The set name goes in first, so each early return below leaves a usable text in the buffer.
  std::snprintf(pszOut, cbOut, "%s", pszSet);
  if (!pDllInfo) return;
  LONG index = ztsKnowledgebaseIndex(pszSet, pDllInfo);
  const ZtsKnowledgebase* pTable = pDllInfo->pKbTable.get();
  if (index < 0 || !pTable || index >= pDllInfo->cKbRows) return;
  // The precision stops the read at the field's size, so a display name that fills its field needs
  // no terminator.
  std::snprintf(pszOut, cbOut, "%.*s", static_cast<int>(sizeof pTable[index].szDisplayName),
                pTable[index].szDisplayName);
}

void fillKbText(HWND hwnd, PGENERATEDIALOGBLOCK pBlock, HAB hab, HMODULE hmod) {
  char szFormat[512] = {};
  WinLoadString(hab, hmod, IDS_KB_CHANGED, sizeof szFormat, szFormat);
  PZTSDLLINFO pDllInfo = nullptr;
  if (ztsGetDllInfo(hwnd, &pDllInfo) != 0) pDllInfo = nullptr;
  // One byte longer than the block's field and zero-filled, so a name that fills the whole field
  // is still terminated after the memcpy.
  char szPrevious[sizeof pBlock->szPreviousKbSet + 1] = {};
  char szCurrent[sizeof pBlock->szCurrentKbSet + 1] = {};
  std::memcpy(szPrevious, pBlock->szPreviousKbSet, sizeof pBlock->szPreviousKbSet);
  std::memcpy(szCurrent, pBlock->szCurrentKbSet, sizeof pBlock->szCurrentKbSet);
  char szPreviousName[65];
  char szCurrentName[65];
  kbDisplayName(szPrevious, pDllInfo, szPreviousName, sizeof szPreviousName);
  kbDisplayName(szCurrent, pDllInfo, szCurrentName, sizeof szCurrentName);
  // Both names are in local buffers by now; nothing below may read the DLL information.
  if (pDllInfo) DosFreeMem(pDllInfo);

  // The text is our own string with two "%s"; the names are filled in as text.
  char szText[kKbTextMax + 1] = {};
  size_t cch = 0;
  PCSZ apszNames[2] = {szPreviousName, szCurrentName};
  int iName = 0;
  for (PCSZ p = szFormat; *p && cch < kKbTextMax; ++p) {
    // With the names "A" and "B", "from %s to %s" becomes "from A to B". The inner loop copies the
    // name, the extra ++p steps over the "%" and the loop's own step over the "s". A third "%s" is
    // copied as it stands. Both loops stop at 500 characters, which leaves the last byte of szText
    // for the terminator.
    if (p[0] == '%' && p[1] == 's' && iName < 2) {
      for (PCSZ q = apszNames[iName++]; *q && cch < kKbTextMax; ++q) szText[cch++] = *q;
      ++p;
    } else {
      szText[cch++] = *p;
    }
  }
  szText[cch] = '\0';

  HWND hwndMle = WinWindowFromID(hwnd, IDM_GENERATE_KB_TEXT);
  WinSendMsg(hwndMle, MLM_SETREADONLY, MPFROMLONG(TRUE), nullptr);
  WinSendMsg(hwndMle, MLM_FORMAT, MPFROMLONG(MLFIE_NOTRANS), nullptr);
  // MLM_IMPORT reads from the buffer named here, so this message must come first. The length
  // leaves out the terminator, and ipt 0 puts the text at the start.
  WinSendMsg(hwndMle, MLM_SETIMPORTEXPORT, MPFROMP(szText), MPFROMLONG(cch));
  IPT ipt = 0;
  WinSendMsg(hwndMle, MLM_IMPORT, MPFROMP(&ipt), MPFROMLONG(cch));
  LONG lBack = CLR_PALEGRAY;
  LONG lFore = CLR_DARKBLUE;
  WinSetPresParam(hwndMle, PP_BACKGROUNDCOLORINDEX, sizeof lBack, &lBack);
  WinSetPresParam(hwndMle, PP_FOREGROUNDCOLORINDEX, sizeof lFore, &lFore);
}

// On an event-based target there is no regeneration that keeps user code.
void adaptToEventTarget(HWND hwnd, HAB hab, HMODULE hmod) {
  SHORT sKind = 0;
  // A failed query counts as an ordinary target, and the dialog keeps both choices.
  if (ztsQueryTargetKind(&sKind) == -1 || sKind != 2) return;
  HWND hwndRegenerate = WinWindowFromID(hwnd, IDB_GENERATE_REGENERATE);
  if (!hwndRegenerate) return;
  WinShowWindow(hwndRegenerate, FALSE);
  // The hidden button must not stay the default: Enter means Generate.
  WinSendMsg(hwndRegenerate, BM_SETDEFAULT, MPFROMLONG(FALSE), nullptr);
  WinSendDlgItemMsg(hwnd, IDB_GENERATE_GENERATE, BM_SETDEFAULT, MPFROMLONG(TRUE), nullptr);
  char szText[256] = {};
  WinLoadString(hab, hmod, IDS_EVENT_REGEN_TEXT, sizeof szText, szText);
  WinSetDlgItemText(hwnd, IDT_GENERATE_REGEN_TEXT, szText);
  // Emptied so that the first text cannot appear in the second control if the next load writes
  // nothing.
  szText[0] = '\0';
  WinLoadString(hab, hmod, IDS_EVENT_GEN_TEXT, sizeof szText, szText);
  WinSetDlgItemText(hwnd, IDT_GENERATE_GEN_TEXT, szText);
}

void initDialog(HWND hwnd, PGENERATEDIALOGBLOCK pBlock) {
  HAB hab = WinQueryAnchorBlock(hwnd);
  HMODULE hmod = ztCommonModule();
  // Later messages get the block only from this window word, so it is set before any other setup.
  WinSetWindowPtr(hwnd, QWL_USER, pBlock);
  // TRUE asks for a private copy of the system icon, which this dialog owns and must destroy in
  // WM_DESTROY.
  WinSendDlgItemMsg(hwnd, IDI_GENERATE_ICON, SM_SETHANDLE,
                    MPFROMLONG(WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONQUESTION, TRUE)), nullptr);
  createHelp(hwnd, pBlock, hmod);
  char szTitle[300];
  std::snprintf(szTitle, sizeof szTitle, "Generate - %.*s", static_cast<int>(sizeof pBlock->szObjectFile),
                pBlock->szObjectFile);
  WinSetWindowText(hwnd, szTitle);
  ztsPositionDialog(hwnd);
  // Only a dialog that has the text control gets the knowledgebase names; this is how one setup
  // serves both dialogs.
  if (WinWindowFromID(hwnd, IDM_GENERATE_KB_TEXT)) fillKbText(hwnd, pBlock, hab, hmod);
  adaptToEventTarget(hwnd, hab, hmod);
  WinSendDlgItemMsg(hwnd, IDC_GENERATE_REFRESH, BM_SETCHECK, MPFROMSHORT(1), nullptr);
}

// A button can also report 2 for the indeterminate state; only 1 counts as checked.
BOOL refreshChecked(HWND hwnd) {
  return SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDC_GENERATE_REFRESH, BM_QUERYCHECK, nullptr, nullptr)) == 1;
}

}  // namespace

// The buttons end the dialog with a GENRESULT code, which is all the caller learns of the choice.
// The function-level try keeps C++ exceptions from passing into the window system that calls this
// procedure.
ZTEXPORT MRESULT GENMSGMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  // Null for messages that arrive before WM_INITDLG has stored the block, hence the checks before
  // its use below.
  auto* pBlock = static_cast<PGENERATEDIALOGBLOCK>(WinQueryWindowPtr(hwnd, QWL_USER));
  switch (msg) {
    case WM_INITDLG:
      initDialog(hwnd, static_cast<PGENERATEDIALOGBLOCK>(PVOIDFROMMP(mp2)));
      return MRFROMLONG(FALSE);

    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case IDB_GENERATE_GENERATE:
          // The check box is read while the dialog still exists, and its state is folded into the
          // result code.
          WinDismissDlg(hwnd, refreshChecked(hwnd) ? GENRESULT_GENERATE_REFRESH : GENRESULT_GENERATE);
          return nullptr;
        case IDB_GENERATE_REGENERATE:
          WinDismissDlg(hwnd, refreshChecked(hwnd) ? GENRESULT_REGENERATE_REFRESH : GENRESULT_REGENERATE);
          return nullptr;
        case IDB_GENERATE_KB_GENERATE:
          WinDismissDlg(hwnd, GENRESULT_GENERATE);
          return nullptr;
        case IDB_GENERATE_CANCEL:
        case IDB_GENERATE_KB_CANCEL:
          WinDismissDlg(hwnd, GENRESULT_CANCEL);
          return nullptr;
        default:
          // Returning here keeps other commands from the default procedure, which would dismiss
          // the dialog with the command's id as its result.
          return nullptr;
      }

    case WM_CLOSE:
      // Closing the window takes the same way out as the cancel button, so the caller gets
      // GENRESULT_CANCEL in either dialog.
      WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDB_GENERATE_CANCEL), nullptr);
      return nullptr;

    case WM_HELP: {
      HWND hwndFocus = WinQueryFocus(HWND_DESKTOP);
      BOOL fOnHelp = hwndFocus && (hwndFocus == WinWindowFromID(hwnd, IDB_GENERATE_HELP) ||
                                   hwndFocus == WinWindowFromID(hwnd, IDB_GENERATE_KB_HELP));
      // The general panel is shown only when the focus is on a help button; otherwise the default
      // procedure handles the request.
      if (fOnHelp && pBlock && pBlock->hwndHelp) {
        WinSendMsg(pBlock->hwndHelp, HM_DISPLAY_HELP, MPFROMLONG(HLP_GENERATE_PANEL), MPFROMLONG(HM_RESOURCEID));
        return nullptr;
      }
      break;
    }

    case HM_ERROR:
      ztsHelpError(WinQueryAnchorBlock(hwnd), LONGFROMMP(mp1));
      return nullptr;

    case WM_DESTROY:
      if (HPOINTER hptr = LONGFROMMR(WinSendDlgItemMsg(hwnd, IDI_GENERATE_ICON, SM_QUERYHANDLE, nullptr, nullptr)))
        WinDestroyPointer(hptr);
      // The block outlives the window, so its help handle is passed by address; it is null-checked
      // because initialization may never have run.
      if (pBlock) ztDestroyDialogHelp(&pBlock->hwndHelp);
      break;

    default:
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
} catch (...) {
  return nullptr;
}
