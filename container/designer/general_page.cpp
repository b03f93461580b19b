// The General page (dialog 5550): the frame window title of a stand-alone
// container.
#include <cstring>

#include "container/designer/cnr_pages.h"
#include "pm/win_controls.h"

namespace {

// Keeps one entry field in step with szFrameWindowTitle of the instance's container. Loading
// copies the record into the field, and each edit is stored back at once and reported through
// CnrContainerEdited. Reset and Default overwrite the record first and then send the page its own
// load message, so the display always follows the record.
void showTitle(HWND hwnd, const Container* pCnr) {
  // One byte longer than the field, so that a title filling every byte still gets its terminating
  // zero.
  char szTitle[sizeof pCnr->szFrameWindowTitle + 1];
  ztSetField(szTitle, ztFieldText(pCnr->szFrameWindowTitle));
  WinSetDlgItemText(hwnd, CNR_ID_GEN_TITLE, szTitle);
}

// The field is cleared first, so that no byte of a longer former title is
// left behind the new one.
void storeTitle(HWND hwnd, PCNRINSTANCE p) {
  memset(p->cnr.szFrameWindowTitle, 0, sizeof p->cnr.szFrameWindowTitle);
  // The size includes the terminating zero, so at most one character less than the field is
  // stored.
  WinQueryDlgItemText(hwnd, CNR_ID_GEN_TITLE, sizeof p->cnr.szFrameWindowTitle, p->cnr.szFrameWindowTitle);
}

}  // namespace

ZTEXPORT MRESULT CnrGenInfoPagMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  if (msg == WM_INITDLG) {
    auto* p = static_cast<PCNRINSTANCE>(PVOIDFROMMP(mp2));
    // Stored even when null; later messages then go to the default handling.
    WinSetWindowPtr(hwnd, QWL_USER, p);
    WinSendDlgItemMsg(hwnd, CNR_ID_GEN_TITLE, EM_SETTEXTLIMIT, MPFROMSHORT(CNR_GEN_TITLE_MAX), nullptr);
    if (p) showTitle(hwnd, &p->cnr);
    return MRFROMLONG(TRUE);
  }
  auto* p = static_cast<PCNRINSTANCE>(WinQueryWindowPtr(hwnd, QWL_USER));
  if (!p) return WinDefDlgProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case UM_PAGE_LOADRECORD:
      if (mp2) showTitle(hwnd, static_cast<const Container*>(PVOIDFROMMP(mp2)));
      return nullptr;
    case UM_PAGE_STOREFIELDS:
      storeTitle(hwnd, p);
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, CNR_ID_GEN_DEFAULT));
      return nullptr;
    case WM_CONTROL:
      // Setting the text from code raises this notification too, so a load also passes through
      // here.
      if (SHORT1FROMMP(mp1) == CNR_ID_GEN_TITLE && SHORT2FROMMP(mp1) == EN_CHANGE) {
        storeTitle(hwnd, p);
        CnrContainerEdited(p);
      }
      return nullptr;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case CNR_ID_GEN_RESET:
          // Goes back to the title in the last snapshot, not to the default.
          memcpy(p->cnr.szFrameWindowTitle, p->cnrSnapshot.szFrameWindowTitle, sizeof p->cnr.szFrameWindowTitle);
          WinSendMsg(hwnd, UM_PAGE_LOADRECORD, nullptr, MPFROMP(&p->cnr));
          break;
        case CNR_ID_GEN_DEFAULT:
          memcpy(p->cnr.szFrameWindowTitle, p->cnrDefault.szFrameWindowTitle, sizeof p->cnr.szFrameWindowTitle);
          WinSendMsg(hwnd, UM_PAGE_LOADRECORD, nullptr, MPFROMP(&p->cnr));
          break;
      }
      return nullptr;
    case WM_HELP:
      // Only the page's own Help button opens the panel; a request with the focus elsewhere takes
      // the default way.
      if (WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(hwnd, CNR_ID_GEN_HELP) && p->hwndHelp) {
        WinSendMsg(p->hwndHelp, HM_DISPLAY_HELP, MPFROMLONG(CNR_HLP_GENERAL), MPFROMSHORT(HM_RESOURCEID));
        return nullptr;
      }
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
} catch (...) {
  return nullptr;
}
