// The object profile page and dialog (ztfnProfileWndProc) and the time texts
// of an object's header.
#include "pages/profile.h"
#include "pages/dialog_help.h"
#include "pages/dialog_support.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "pm/dos.h"
#include "pm/modules.h"
#include "pm/win_controls.h"
#include "zts.h"
#include "zts_pickers.h"

namespace {

// Shows and edits an object's profile, as a notebook page or as a modal dialog, and makes the time
// texts for its header. One window procedure serves both forms, told apart by ulMode in the
// caller's block, whose address is kept as the window pointer. Refreshing fills the fields from
// the block and clears its change mark; typing sets the mark, and a query copies the fields and
// the mark out. OK in the dialog queries into the same block, while a page waits for its owner to
// ask.
const char kHelpTitle[] = "Profile Help";
constexpr ULONG kFieldMax = 63;
// Subtracted from the current time: at 12:00:10 the text reads 11:59:30.
constexpr time_t kCreationLead = 40;  // a new object's creation time lies 40 seconds back

PPROFILEBLOCK blockOf(HWND hwnd) { return static_cast<PPROFILEBLOCK>(WinQueryWindowPtr(hwnd, QWL_USER)); }

bool isDialog(const PPROFILEBLOCK p) { return p->ulMode == PROFILE_MODE_DIALOG; }

// The asctime layout without its newline, built by hand so that neither a
// shared static buffer nor the locale is involved.
void formatTime(const std::tm& t, PSZ pszOut) {
  static const char kDays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[80] = {};
  // The double remainder keeps the index inside the table even for negative values: a weekday of
  // -1 gives (-1 + 7) % 7 = 6, "Sat". The precision .3 limits each name to three letters.
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[(t.tm_wday % 7 + 7) % 7],
                kMonths[(t.tm_mon % 12 + 12) % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 1900 + t.tm_year);
  // Copies a fixed number of bytes; the zeroed buffer supplies the filling behind a shorter text.
  std::memcpy(pszOut, text, PROFILE_TIME_TEXT - 1);
  pszOut[PROFILE_TIME_TEXT - 1] = '\0';
}

void createHelp(HWND hwnd, PPROFILEBLOCK p) {
  bool dialog = isDialog(p);
  // Page and dialog have their own panel and table, so both choices must follow the same mode.
  p->ulHelpPanel = dialog ? HLP_PROFILE_DIALOG : HLP_PROFILE_PAGE;
  p->hwndHelp = ztCreateDialogHelp(hwnd, ztCommonModule(), dialog ? HLP_PROFILE_DIALOG_TABLE : HLP_PROFILE_PAGE_TABLE,
                                   kHelpTitle, p->szHelpLibrary, sizeof p->szHelpLibrary);
  if (p->hwndHelp) WinAssociateHelpInstance(p->hwndHelp, hwnd);
}

void refresh(HWND hwnd, PPROFILEBLOCK p) {
  WinSetDlgItemText(hwnd, IDE_PROFILE_DESCRIPTION, ztFieldString(p->szDescription, sizeof p->szDescription).c_str());
  WinSetDlgItemText(hwnd, IDE_PROFILE_AUTHOR, ztFieldString(p->szAuthor, sizeof p->szAuthor).c_str());
  WinSetDlgItemText(hwnd, IDE_PROFILE_VERSION, ztFieldString(p->szUserVersionID, sizeof p->szUserVersionID).c_str());
  WinSetDlgItemText(hwnd, IDE_PROFILE_CREATED, ztFieldString(p->szCreationTime, sizeof p->szCreationTime).c_str());
  WinSetDlgItemText(hwnd, IDE_PROFILE_MODIFIED,
                    ztFieldString(p->szModificationTime, sizeof p->szModificationTime).c_str());
  p->fChanged = 0;  // after the texts: setting them is no change by the user
}

void query(HWND hwnd, PPROFILEBLOCK p, PPROFILEBLOCK pOut) {
  if (!pOut) return;
  // Each read is limited by the size of the target field, so a longer text is cut and still
  // terminated.
  WinQueryDlgItemText(hwnd, IDE_PROFILE_DESCRIPTION, sizeof pOut->szDescription, pOut->szDescription);
  WinQueryDlgItemText(hwnd, IDE_PROFILE_AUTHOR, sizeof pOut->szAuthor, pOut->szAuthor);
  WinQueryDlgItemText(hwnd, IDE_PROFILE_VERSION, sizeof pOut->szUserVersionID, pOut->szUserVersionID);
  WinQueryDlgItemText(hwnd, IDE_PROFILE_CREATED, sizeof pOut->szCreationTime, pOut->szCreationTime);
  WinQueryDlgItemText(hwnd, IDE_PROFILE_MODIFIED, sizeof pOut->szModificationTime, pOut->szModificationTime);
  // The mark is copied and not cleared in p; only a refresh clears it. When pOut is p itself, this
  // changes nothing.
  pOut->fChanged = p->fChanged;
}

void initDialog(HWND hwnd, PPROFILEBLOCK p) {
  // Comes before the refresh at the end, whose handler finds the block through this pointer.
  WinSetWindowPtr(hwnd, QWL_USER, p);
  if (!p) return;
  createHelp(hwnd, p);
  for (ULONG id : {IDE_PROFILE_DESCRIPTION, IDE_PROFILE_AUTHOR, IDE_PROFILE_VERSION})
    WinSendDlgItemMsg(hwnd, id, EM_SETTEXTLIMIT, MPFROMSHORT(kFieldMax), nullptr);
  if (isDialog(p)) {
    // Only the dialog has a title of its own and is placed on the screen; a page lies within its
    // notebook.
    WinSetWindowText(hwnd, ztFieldString(p->szTitle, sizeof p->szTitle).c_str());
    ztsPositionDialog(hwnd);
  }
  WinSendMsg(hwnd, UM_PAGE_REFRESH, nullptr, nullptr);
}

void end(HWND hwnd, PPROFILEBLOCK p, USHORT usResult) {
  // Kept in the block as well, because ztGetProfileFunc returns 0 after OK and after Cancel alike.
  // The caller tells them apart by usResult, 1 or 0.
  p->usResult = usResult;
  WinDismissDlg(hwnd, usResult);
}

MRESULT command(HWND hwnd, PPROFILEBLOCK p, USHORT id) {
  switch (id) {
    case DID_OK:
      // A page has no end of its own, so OK does nothing there.
      if (!isDialog(p)) break;
      // Must run before the dialog is dismissed, while the fields still exist.
      query(hwnd, p, p);
      end(hwnd, p, 1);
      break;
    case IDB_PROFILE_RESET:
      // Brings back the block's values and, through refresh, clears the change mark.
      WinSendMsg(hwnd, UM_PAGE_REFRESH, nullptr, nullptr);
      break;
    case IDB_PROFILE_CANCEL:
    case DID_CANCEL:
      if (isDialog(p)) end(hwnd, p, 0);
      break;
    case IDB_PROFILE_DEFAULT:
      // The creation time is left out and survives. Emptying the first three fields can set the
      // change mark through WM_CONTROL; the modification time does not count there.
      for (ULONG field : {IDE_PROFILE_DESCRIPTION, IDE_PROFILE_AUTHOR, IDE_PROFILE_VERSION, IDE_PROFILE_MODIFIED})
        WinSetDlgItemText(hwnd, field, "");
      break;
  }
  return nullptr;
}

MRESULT help(HWND hwnd, PPROFILEBLOCK p, ULONG msg, MPARAM mp1, MPARAM mp2) {
  bool onHelpButton = WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(hwnd, IDB_PROFILE_HELP);
  // A page shows its panel for any help request, the dialog only when the Help button has the
  // focus. Otherwise the default procedure takes over.
  if (p->hwndHelp && (!isDialog(p) || onHelpButton)) {
    WinSendMsg(p->hwndHelp, HM_DISPLAY_HELP, MPFROMLONG(p->ulHelpPanel), MPFROMSHORT(HM_RESOURCEID));
    return nullptr;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

}  // namespace

ZTEXPORT void ztSetObjHeadCreateTime(PSZ pszBuffer) try {
  if (!pszBuffer) return;
  time_t now = std::time(nullptr) - kCreationLead;
  std::tm local{};
  localtime_r(&now, &local);
  formatTime(local, pszBuffer);
} catch (...) {}

ZTEXPORT LONG ztSetObjHeadModTime(PSZ pszBuffer, PCSZ pszFileName) try {
  // Every failure returns -1 and leaves pszBuffer untouched, so the caller can keep the text it
  // had.
  if (!pszBuffer || !pszFileName) return -1;
  HFILE hf = 0;
  ULONG action = 0;
  // Only an existing file is opened, never a new one created. Deny-none sharing lets others go on
  // reading and writing it meanwhile.
  if (DosOpen(pszFileName, &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR)
    return -1;
  FILESTATUS3 status{};
  APIRET rc = DosQueryFileInfo(hf, FIL_STANDARD, &status, sizeof status);
  // Closed before rc is looked at, so that the handle is released on both paths.
  DosClose(hf);
  if (rc != NO_ERROR) return -1;
  std::tm t{};
  // File dates count years from 1980 and std::tm from 1900: a stored 44 gives 124, printed as
  // 2024. Months count from 1 in the file and from 0 in std::tm.
  t.tm_year = status.fdateLastWrite.year + 80;
  t.tm_mon = status.fdateLastWrite.month - 1;
  t.tm_mday = status.fdateLastWrite.day;
  t.tm_hour = status.ftimeLastWrite.hours;
  t.tm_min = status.ftimeLastWrite.minutes;
  // Stored in steps of two seconds, so 15 means 30 and odd seconds can't be shown.
  t.tm_sec = status.ftimeLastWrite.twosecs * 2;
  // Leaves it to mktime to find out whether summer time applied on that date.
  t.tm_isdst = -1;
  // The file's date has no weekday; the trip through time_t and back supplies it for formatTime.
  time_t value = std::mktime(&t);
  std::tm local{};
  if (value == static_cast<time_t>(-1) || !localtime_r(&value, &local)) return -1;
  formatTime(local, pszBuffer);
  return 0;
} catch (...) {
  return -1;
}

ZTEXPORT MRESULT ztfnProfileWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  if (msg == WM_INITDLG) {
    initDialog(hwnd, static_cast<PPROFILEBLOCK>(PVOIDFROMMP(mp2)));
    return nullptr;
  }
  PPROFILEBLOCK p = blockOf(hwnd);
  // Before WM_INITDLG and after WM_DESTROY no block is set, and messages go to the default
  // procedure.
  if (!p) return WinDefDlgProc(hwnd, msg, mp1, mp2);
  char szTime[PROFILE_TIME_TEXT];
  switch (msg) {
    case UM_PAGE_REFRESH:
      refresh(hwnd, p);
      return nullptr;
    case UM_PAGE_QUERY:
      query(hwnd, p, static_cast<PPROFILEBLOCK>(PVOIDFROMMP(mp1)));
      return nullptr;
    case UM_PROFILE_SETCREATED:
      ztSetObjHeadCreateTime(szTime);
      WinSetDlgItemText(hwnd, IDE_PROFILE_CREATED, szTime);
      return nullptr;
    case UM_PROFILE_SETMODIFIED:
      // When the file's time can't be had, the field keeps its text.
      if (ztSetObjHeadModTime(szTime, ztFieldString(p->szObjectFile, sizeof p->szObjectFile).c_str()) == 0)
        WinSetDlgItemText(hwnd, IDE_PROFILE_MODIFIED, szTime);
      return nullptr;
    case UM_PROFILE_GETCREATED:
      // The receiver's buffer must hold 64 bytes, 63 characters and the terminator.
      if (mp1) WinQueryDlgItemText(hwnd, IDE_PROFILE_CREATED, 64, static_cast<PSZ>(PVOIDFROMMP(mp1)));
      return nullptr;
    case UM_PROFILE_GETMODIFIED:
      if (mp1) WinQueryDlgItemText(hwnd, IDE_PROFILE_MODIFIED, 64, static_cast<PSZ>(PVOIDFROMMP(mp1)));
      return nullptr;
    case UM_PROFILE_CLEARMODIFIED:
      WinSetDlgItemText(hwnd, IDE_PROFILE_MODIFIED, "");
      return nullptr;
    case WM_CONTROL: {
      USHORT id = SHORT1FROMMP(mp1);
      // Only the three fields the user describes the object with count as changes; the time fields
      // are left out.
      if (SHORT2FROMMP(mp1) == EN_CHANGE &&
          (id == IDE_PROFILE_DESCRIPTION || id == IDE_PROFILE_AUTHOR || id == IDE_PROFILE_VERSION))
        p->fChanged = 1;
      return nullptr;
    }
    case WM_COMMAND:
      return command(hwnd, p, SHORT1FROMMP(mp1));
    case WM_HELP:
      return help(hwnd, p, msg, mp1, mp2);
    case WM_CLOSE:
      // A page swallows the message and stays open.
      if (isDialog(p)) end(hwnd, p, 0);
      return nullptr;
    case WM_DESTROY:
      // Has to come before the window pointer is cleared, as the help handle lives in the block.
      // It is set to 0 there, so nothing stale remains.
      ztDestroyDialogHelp(&p->hwndHelp);
      WinSetWindowPtr(hwnd, QWL_USER, nullptr);
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
} catch (...) {
  return nullptr;
}

ZTEXPORT LONG ztGetProfileFunc(PPROFILEBLOCK pBlock) try {
  if (!pBlock) return -1;
  HMODULE hmod = ztCommonModule();
  if (pBlock->ulMode == PROFILE_MODE_DIALOG) {
    // Returns only after the dialog has ended, so the block is needed no longer than this call.
    ULONG rc = WinDlgBox(HWND_DESKTOP, pBlock->hwndOwner, ztfnProfileWndProc, hmod, DLG_PROFILE, pBlock);
    if (rc == DID_ERROR) {
      ERRORID error = WinGetLastError(WinQueryAnchorBlock(pBlock->hwndOwner));
      // Error codes come back negated, and -1 stands in when no code is recorded, so a failure is
      // never 0.
      return error ? -static_cast<LONG>(error) : -1;
    }
    return 0;
  }
  // Here the call returns while the page lives on, so the block must stay valid until the page is
  // destroyed. The notebook serves as book, parent and owner.
  pBlock->ulPageId = ztsInsertPage(pBlock->hwndNotebook, pBlock->hwndNotebook, pBlock->hwndNotebook, ztfnProfileWndProc,
                                   hmod, DLG_PROFILE_PAGE, pBlock, PROFILE_PAGE_STYLE, ZTS_PAGE_FIRST,
                                   pBlock->szStatusText, pBlock->szTabText, &pBlock->hwndPage);
  return 0;
} catch (...) {
  return -1;
}
