// Notebook pages, image statics and help errors.
#include <mutex>
#include <string>

#include "pm/win.h"
#include "pm/win_controls.h"
#include "zts.h"

namespace {

ULONG insertPage(HWND hwndBook, HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                 PVOID pPageData, USHORT usStyle, USHORT usOrder, PCSZ pszStatusText, PCSZ pszTabText,
                 HWND* phwndPage) {
  // Cleared before anything can fail, so a caller that gets 0 back also finds no window handle.
  if (phwndPage) *phwndPage = NULLHANDLE;
  // The page has to exist before the dialog is loaded, because the later messages address it by
  // this id.
  ULONG pageId = LONGFROMMR(WinSendMsg(hwndBook, BKM_INSERTPAGE, MPFROMLONG(0), MPFROM2SHORT(usStyle, usOrder)));
  if (pageId == 0) return 0;
  HWND page = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pPageData);
  if (page == NULLHANDLE) {
    // Takes the new page out again, so a dialog that cannot be loaded leaves no empty page in the
    // notebook.
    WinSendMsg(hwndBook, BKM_DELETEPAGE, MPFROMLONG(pageId), MPFROMSHORT(BKA_SINGLE));
    return 0;
  }
  WinSendMsg(hwndBook, BKM_SETPAGEWINDOWHWND, MPFROMLONG(pageId), MPFROMLONG(page));
  if (pszStatusText) WinSendMsg(hwndBook, BKM_SETSTATUSLINETEXT, MPFROMLONG(pageId), MPFROMP(pszStatusText));
  if (pszTabText) WinSendMsg(hwndBook, BKM_SETTABTEXT, MPFROMLONG(pageId), MPFROMP(pszTabText));
  if (phwndPage) *phwndPage = page;
  return pageId;
}

}  // namespace

ZTEXPORT ULONG ztsInsertPage(HWND hwndBook, HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                             ULONG idDlg, PVOID pPageData, USHORT usStyle, USHORT usOrder, PCSZ pszStatusText,
                             PCSZ pszTabText, HWND* phwndPage) try {
  return insertPage(hwndBook, hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pPageData, usStyle, usOrder,
                    pszStatusText, pszTabText, phwndPage);
} catch (...) {
  return 0;
}

ZTEXPORT ULONG ztsInsertPageEx(HWND hwndBook, HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                               ULONG idDlg, PVOID pPageData, USHORT usStyle, USHORT usOrder, PCSZ pszStatusText,
                               PCSZ pszTabText, HWND* phwndPage) try {
  // Shares insertPage with ztsInsertPage and passes the same arguments in the same order, so a
  // change there reaches both exports.
  return insertPage(hwndBook, hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pPageData, usStyle, usOrder,
                    pszStatusText, pszTabText, phwndPage);
} catch (...) {
  return 0;
}

ZTEXPORT void ztsRefreshImageStatic(HWND hwnd, ULONG idControl) try {
  HWND control = WinWindowFromID(hwnd, idControl);
  if (control == NULLHANDLE) return;
  WinInvalidateRect(control, nullptr, TRUE);
  // Invalidating only marks the area; the update has it painted now instead of when the queue next
  // runs empty.
  WinUpdateWindow(control);
} catch (...) {}

ZTEXPORT void ztsHelpError(HAB, ULONG ulError) try {
  std::string text = "The help manager reported error " + std::to_string(ulError) + ".";
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.c_str(), "Help Error", 0, MB_OK | MB_ERROR | MB_MOVEABLE);
} catch (...) {}

namespace {

// The last frame and type attached. The mutex guards the other three fields, so a reader gets a
// frame together with its own type.
struct FrameType {
  std::mutex mutex;
  HWND hwndFrame = NULLHANDLE;
  std::string type;
  // Tells "nothing attached yet" from an attachment with a null frame or an empty type.
  bool recorded = false;
};

FrameType& frameType() {
  // Built on the first call and shared by every later one; the language makes that first
  // construction thread-safe.
  static FrameType recorded;
  return recorded;
}

}  // namespace

ZTEXPORT LONG ztsAttachFrameToType(HWND hwndFrame, PCSZ pszType) try {
  FrameType& f = frameType();
  std::lock_guard lock(f.mutex);
  f.hwndFrame = hwndFrame;
  f.type = pszType ? pszType : "";
  f.recorded = true;
  return 0;
} catch (...) {
  return -1;
}

ZTEXPORT LONG ztsQueryFrameType(HWND* phwndFrame, PSZ pszType, ULONG cbType) try {
  FrameType& f = frameType();
  std::lock_guard lock(f.mutex);
  // Nothing is written to the caller's variables in this case.
  if (!f.recorded) return -1;
  if (phwndFrame) *phwndFrame = f.hwndFrame;
  if (pszType && cbType > 0) {
    // A long type is cut to leave room for the terminator: with cbType 4, "ABCDE" arrives as
    // "ABC". The test for cbType > 0 keeps the subtraction from wrapping around.
    const std::size_t n = f.type.size() < cbType - 1 ? f.type.size() : cbType - 1;
    // std::string::copy writes no terminator, so the next line must.
    f.type.copy(pszType, n);
    pszType[n] = '\0';
  }
  return 0;
} catch (...) {
  return -1;
}
