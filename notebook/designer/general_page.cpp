// The General page of the designer notebook: the title of the frame window
// a stand-alone notebook runs in.
#include "notebook/designer/nbk_designer.h"
#include "notebook/designer/nbk_pages.h"
#include "notebook/resources/nbk_ids.h"
#include "pm/win.h"
#include "pm/win_controls.h"

namespace {

void showTitle(HWND hwnd) { WinSetDlgItemText(hwnd, IDE_NBK_TITLE, nbkState.nbk.szFrameWindowTitle); }

// Copies the entry field into the notebook buffer only; the modified flag is left to the caller.
void storeTitle(HWND hwnd) {
  char szTitle[sizeof nbkState.nbk.szFrameWindowTitle] = "";
  WinQueryDlgItemText(hwnd, IDE_NBK_TITLE, sizeof szTitle, szTitle);
  ztSetField(nbkState.nbk.szFrameWindowTitle, szTitle);
}

}  // namespace

MRESULT TITLEMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      WinSendDlgItemMsg(hwnd, IDE_NBK_TITLE, EM_SETTEXTLIMIT, MPFROMSHORT(127), 0);
      showTitle(hwnd);
      return MRFROMLONG(FALSE);
    case UM_NBK_REFRESH:
    case UM_NBK_REFRESHTITLE:
      showTitle(hwnd);
      return 0;
    // NbkFoldPageFlags and NbkSave send this before they compare or write the buffer, because a
    // title still being typed has not lost the focus yet.
    case UM_NBK_STORETITLE:
      storeTitle(hwnd);
      return 0;
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == IDE_NBK_TITLE && SHORT2FROMMP(mp1) == EN_KILLFOCUS) {
        storeTitle(hwnd);
        // Assigned rather than only set, so typing the snapshot's title back can clear the flag
        // again.
        nbkState.fModified = NbkBufferChanged() ? 1 : 0;
      }
      return 0;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case IDB_NBK_TITLE_RESET:
          // Goes back to the title of the last load, new or save; fModified is not touched here.
          ztSetField(nbkState.nbk.szFrameWindowTitle, nbkState.nbkSnapshot.szFrameWindowTitle);
          showTitle(hwnd);
          break;
        case IDB_NBK_TITLE_DEFAULT:
          nbkState.nbk.szFrameWindowTitle[0] = '\0';
          showTitle(hwnd);
          break;
      }
      // Returning here keeps WinDefDlgProc from dismissing the page on a button press.
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
