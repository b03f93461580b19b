// InvokeNBK and WndProc: the Notebook Designer window, its menu and the close
// protocol. The window's notebook holds the profile page and the designer's
// own pages; the object is kept in the module-level state (nbk_designer.h).
#include <cstdio>
#include <cstring>

#include "notebook/designer/nbk_designer.h"
#include "notebook/designer/nbk_pages.h"
#include "notebook/designer/nbk_window.h"
#include "notebook/resources/nbk_ids.h"
#include "pages/aboutbox.h"
#include "pages/closeprompt.h"
#include "pickers/filepicker.h"
#include "pm/dos.h"
#include "pm/modules.h"
#include "pm/memory.h"
#include "pm/win.h"
#include "pm/win_controls.h"
#include "zte.h"
#include "ztsn.h"

namespace {

// InvokeNBK zeroes this state on entry and again on exit, and w on entry, so nothing carries over
// from one run to the next. Both serve one open window at a time.
NBKSTATE& s = nbkState;

// What the window keeps beside the object state: the caller's launch block
// (read where it was given), the pointers and the end of a close.
struct WindowState {
  // Set in initDialog before insertPages, which sends it on with UM_DESIGNER_LOAD.
  const DesignerLaunch* pLaunch = nullptr;
  // The launch block's value for the close prompt; 0 makes runClosePrompt use the dialog window
  // instead.
  ULONG ulCloseValue = 0;
  // Slot is id minus PTR_NBK_FIRST; 0 marks a pointer that was not loaded.
  HPOINTER ahptr[PTR_NBK_LAST - PTR_NBK_FIRST + 1] = {};
  HPOINTER hptrArrow = 0;
  HPOINTER hptrWait = 0;
  // Filled by buildCompletionAtom. InvokeNBK either hands it to the notify window or deletes it; 0
  // means there is nothing to report.
  ATOM atomEnd = 0;
};
WindowState w;

const ULONG kPageStyleMajor = 321;
const ULONG kPageStyleMinor = 385;

// On failure the buffer becomes an empty string, so callers use it without a check.
void loadString(ULONG id, char* pszOut, ULONG cbOut) {
  if (WinLoadString(s.hab, s.hmod, id, static_cast<LONG>(cbOut), pszOut) <= 0) pszOut[0] = '\0';
}

// The resource text is split at its first "%s" by hand and never used as a printf format, so other
// percent signs in it stay literal. With "Designer - %s" and "A.NBK" the mark is at offset 11: the
// first 11 characters, the name and whatever follows the mark are joined. Without a mark the name
// is left out.
void setTitleWith(PCSZ pszShown) {
  char szFormat[64];
  loadString(IDS_NBK_TITLE, szFormat, sizeof szFormat);
  char szTitle[400];
  const char* pMark = strstr(szFormat, "%s");
  if (pMark == nullptr)
    snprintf(szTitle, sizeof szTitle, "%s", szFormat);
  else
    snprintf(szTitle, sizeof szTitle, "%.*s%s%s", static_cast<int>(pMark - szFormat), szFormat, pszShown, pMark + 2);
  WinSetWindowText(s.hwndDlg, szTitle);
}

void setTitleFromString(ULONG id) {
  char szShown[64];
  loadString(id, szShown, sizeof szShown);
  setTitleWith(szShown);
}

// Reads s.szExternalFile, so call it only after the new path is stored there.
void setTitleFromFile() {
  char szName[260];
  ztsFileNamePart(szName, s.szExternalFile);
  setTitleWith(szName);
}

HWND menu() { return WinWindowFromID(s.hwndDlg, FID_MENU); }

// The check mark holds the user's choice of linkage; s.cLinkage holds what the object has now.
// closeDesigner compares the two.
BOOL internalChecked() {
  return WinSendMsg(menu(), MM_QUERYITEMATTR, MPFROM2SHORT(IDM_NBK_INTERNAL, TRUE), MPFROMSHORT(MIA_CHECKED)) != 0;
}

// The first MIA_CHECKED is the mask of bits to change, the second value their new state. TRUE
// beside the id makes the menu search its submenus too.
void checkItem(USHORT id, BOOL fChecked) {
  WinSendMsg(menu(), MM_SETITEMATTR, MPFROM2SHORT(id, TRUE), MPFROM2SHORT(MIA_CHECKED, fChecked ? MIA_CHECKED : 0));
}

void enableItem(USHORT id, BOOL fEnabled) {
  WinSendMsg(menu(), MM_SETITEMATTR, MPFROM2SHORT(id, TRUE), MPFROM2SHORT(MIA_DISABLED, fEnabled ? 0 : MIA_DISABLED));
}

// Id 0 means there is no such page, and the notebook stays where it is.
void turnTo(ULONG ulPageId) {
  if (ulPageId != 0) WinSendMsg(s.hwndNotebook, BKM_TURNTOPAGE, MPFROMLONG(ulPageId), 0);
}

// Goes through WM_COMMAND so that cmdLinkage sets marks and title just as for a menu pick. A
// stand-alone window has no linkage submenu, so its title stays as the caller set it.
void sendLinkageCommand() {
  if (!s.fStandAlone)
    WinSendMsg(s.hwndDlg, WM_COMMAND, MPFROMSHORT(s.cLinkage == 'E' ? IDM_NBK_EXTERNAL : IDM_NBK_INTERNAL), 0);
}

// --- pages ---------------------------------------------------------------------

template <typename T>
T* arenaBlock() {
  // Null when the allocation fails. The block must go back through DosFreeMem, as freePageBlocks
  // does, and T must be plain data because it is only filled with zeros.
  PVOID pv = nullptr;
  if (DosAllocMem(&pv, sizeof(T), PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) return nullptr;
  memset(pv, 0, sizeof(T));
  return static_cast<T*>(pv);
}

// Needs the object already loaded, since the page works on a copy of s.nbk taken here.
void insertMessagePage() {
  char szCommon[32];
  loadString(IDS_NBK_COMMON, szCommon, sizeof szCommon);
  HMODULE hmodCommon = 0;
  // DosQueryModuleHandle finds a module only if it is already loaded. Otherwise the user gets a
  // warning and the notebook goes on without this page.
  if (DosQueryModuleHandle(szCommon, &hmodCommon) != NO_ERROR || hmodCommon == 0) {
    char szText[160];
    char szTitle[64];
    loadString(IDS_NBK_NO_BROWSER, szText, sizeof szText);
    loadString(IDS_NBK_ERROR_TITLE, szTitle, sizeof szTitle);
    WinMessageBox(HWND_DESKTOP, s.hwndDlg, szText, szTitle, 0, MB_OK | MB_WARNING | MB_MOVEABLE);
    return;
  }
  s.pBrowser = arenaBlock<BrowserBlock>();
  s.pBrowserRecord = arenaBlock<Notebook>();
  // If just one of the two allocations worked, its pointer stays in s and freePageBlocks releases
  // it at the end.
  if (s.pBrowser == nullptr || s.pBrowserRecord == nullptr) return;
  memcpy(s.pBrowserRecord, &s.nbk, sizeof s.nbk);
  BrowserBlock& b = *s.pBrowser;
  b.pRecord.set(reinterpret_cast<BYTE*>(s.pBrowserRecord));
  b.usListOffset = offsetof(Notebook, lMessageList);
  SHORT sKind = 0;
  ztsQueryTargetKind(&sKind);
  // Kind 2 picks the event set (900/8/1001 and 1101/7/1201), any other kind the message set
  // (250/4/261 and 301/105/501). sKind starts at 0, so a query that leaves it alone gives
  // messages. The page texts below hang on the same flag and must change with it.
  const BOOL fEvents = sKind == 2;
  b.usFirstBase = fEvents ? 900 : 250;
  b.usFirstCount = fEvents ? 8 : 4;
  b.usFirstDescBase = fEvents ? 1001 : 261;
  b.usSecondBase = fEvents ? 1101 : 301;
  b.usSecondCount = fEvents ? 7 : 105;
  b.usSecondDescBase = fEvents ? 1201 : 501;
  b.hwndNotebook = s.hwndNotebook;
  b.hwndWorkbench = s.hwndWorkbench;
  b.hmodStrings = s.hmod;
  b.hmodPage = hmodCommon;
  b.fModal = 0;
  b.fReportChanges = 1;
  ztsInsertPage(s.hwndNotebook, s.hwndNotebook, s.hwndDlg, BrowserMsgProc, hmodCommon, DLG_BROWSER_PAGE, s.pBrowser,
                static_cast<USHORT>(kPageStyleMajor), BKA_LAST,
                fEvents ? "Notebook events" : "Notebook Message Support", fEvents ? "Events" : "Messages",
                &s.ahwndPages[NBK_PAGE_MESSAGES]);
}

// Copies s.data into the page's own block, so the object has to be loaded first. If the block
// cannot be allocated there is no data page and its window slot stays 0.
void insertDataPage() {
  s.pData = arenaBlock<ComponentsBlock>();
  if (s.pData == nullptr) return;
  ComponentsBlock& c = *s.pData;
  c.hwndHelp = s.hwndHelp;
  c.ulHelpPanel = 2022;
  loadString(IDS_NBK_DATA_GROUP, c.szGroupText, sizeof c.szGroupText);
  loadString(IDS_NBK_DATA_NAME, c.szNameLabel, sizeof c.szNameLabel);
  loadString(IDS_NBK_DATA_FIND, c.szFindTitle, sizeof c.szFindTitle);
  loadString(IDS_NBK_DATA_DESC, c.szDescLabel, sizeof c.szDescLabel);
  loadString(IDS_NBK_DATA_FILTER, c.szFilter, sizeof c.szFilter);
  c.hab = s.hab;
  c.hwndWorkbench = s.hwndWorkbench;
  c.hmod = s.hmod;
  c.hwndNotebook = s.hwndNotebook;
  c.pSysInfo.set(s.pSysInfo);
  ztSetField(c.szName, s.data.szName);
  ztSetField(c.szPath, s.data.szPath);
  ztSetField(c.szDescription, s.data.szDescription);
  // Anything but 'I' counts as external, including the 0 of a cleared record.
  c.usLinkage = s.data.usLinkage == 'I' ? 'I' : 'E';
  char szStatus[] = "Notebook Data Object";
  char szTab[] = "Data";
  ztLoadGenGetObjPage(s.pData, s.hwndNotebook, s.hwndNotebook, s.hwndDlg, static_cast<USHORT>(kPageStyleMajor),
                      BKA_LAST, szStatus, szTab);
  // Read back from the block, so this must follow the call that inserts the page.
  s.ahwndPages[NBK_PAGE_DATA] = c.hwndPage;
}

// Call this only once the page windows are gone, since the pages were given pointers to these
// blocks. InvokeNBK runs destroyChildren first.
void freePageBlocks() {
  for (PVOID pv : {static_cast<PVOID>(s.pBrowser), static_cast<PVOID>(s.pBrowserRecord), static_cast<PVOID>(s.pData)})
    if (pv != nullptr) DosFreeMem(pv);
  s.pBrowser = nullptr;
  s.pBrowserRecord = nullptr;
  s.pData = nullptr;
}

// The order matters: the profile page comes first because the load turns to it by its id, then the
// object is loaded, then the pages that copy from the loaded record are inserted.
void insertPages() {
  memset(&s.profile, 0, sizeof s.profile);
  s.profile.hwndNotebook = s.hwndNotebook;
  ztSetField(s.profile.szTabText, "Profile");
  ztSetField(s.profile.szStatusText, "Notebook Profile Definition");
  ztGetProfileFunc(&s.profile);
  s.ulProfilePageId = s.profile.ulPageId;

  // Sent, not posted: loadObject has finished when this returns, and the pages below can read
  // s.nbk and s.data.
  WinSendMsg(s.hwndDlg, UM_DESIGNER_LOAD, MPFROMP(const_cast<DesignerLaunch*>(w.pLaunch)), 0);

  // The pages of the styles, tabs, pages, fonts and colours come with their
  // own work; until then those parts of the record stay as loaded.
  insertMessagePage();
  insertDataPage();
  ztsInsertPage(s.hwndNotebook, s.hwndNotebook, s.hwndDlg, TITLEMsgProc, s.hmod, DLG_NBK_GENERAL, nullptr,
                static_cast<USHORT>(kPageStyleMajor), BKA_LAST, "Notebook Frame Window Title Definition", "General",
                &s.ahwndPages[NBK_PAGE_GENERAL]);
  (void)kPageStyleMinor;
}

// --- prompts and commands ---------------------------------------------------------

USHORT runClosePrompt(ULONG flClose, ULONG ulFirstWord) {
  CloseBlock block;
  memset(&block, 0, sizeof block);
  // A nonzero first word is taken as the window handle for the prompt; 0 falls back to the dialog.
  block.hwndObject = ulFirstWord != 0 ? static_cast<HWND>(ulFirstWord) : s.hwndDlg;
  block.flClose = flClose;
  char szTitle[256] = "";
  // The title is read from the window, so the prompt names the object as the title bar does, cut
  // to 255 characters.
  WinQueryWindowText(s.hwndDlg, sizeof szTitle, szTitle);
  ztSetField(block.szTitle, szTitle);
  return ztCommonCloseFunction(s.hwndDlg, &block);
}

// FALSE covers both a picker that failed and one left without a choice; pszPath is then untouched.
BOOL pickFile(BYTE bMode, char* pszPath, ULONG cbPath) {
  FilePickerRequest request;
  memset(&request, 0, sizeof request);
  loadString(IDS_NBK_PICKER_TITLE, request.szTitle, sizeof request.szTitle);
  loadString(IDS_NBK_FILTER, request.szFilter, sizeof request.szFilter);
  request.fObjectFiles = 1;
  request.bMode = bMode;
  // Save as proposes the present file, but not for an untitled object, which has no name of its
  // own to offer.
  if (bMode == PICKER_MODE_SAVEAS && !s.fUntitled) ztSetField(request.szInitialPath, s.szExternalFile);
  FilePickerResult result;
  memset(&result, 0, sizeof result);
  if (xvInvokePicker(&request, &result) == 0 || result.usResult == 0) return FALSE;
  // The parts are joined without a separator, so the directory has to end in its backslash:
  // "C:\WORK\" and "A.NBK" give "C:\WORK\A.NBK".
  snprintf(pszPath, cbPath, "%s%s", ztFieldText(result.szDirectory).data(), ztFieldText(result.szFileName).data());
  return TRUE;
}

// A cancelled picker returns before anything changes, s.fModified included. The callers rely on
// that: a flag still set tells them that nothing was saved.
void saveAs() {
  char szPath[520];
  if (!pickFile(PICKER_MODE_SAVEAS, szPath, sizeof szPath)) return;
  checkItem(IDM_NBK_EXTERNAL, TRUE);
  checkItem(IDM_NBK_INTERNAL, FALSE);
  enableItem(IDM_NBK_SAVE, TRUE);
  NbkSaveAs(szPath);
  setTitleFromFile();
}

void save() {
  // When NbkSave reports failure the user is asked for a file name instead.
  if (!NbkSave(FALSE)) saveAs();
}

// The prompt before New, Open and a stand-alone close. TRUE = go on;
// *pusAnswer (when given) receives the prompt's answer, 0 without a prompt.
BOOL unsavedChangePrompt(BOOL fBeepOnOther, USHORT* pusAnswer = nullptr) {
  if (pusAnswer != nullptr) *pusAnswer = 0;
  // Has to come before s.fModified is tested, as in closeDesigner.
  NbkFoldPageFlags();
  if (!s.fModified) return TRUE;
  ULONG fl = CLOSE_SAVE_QUESTION | CLOSE_DATA_CHANGED | (s.fUntitled ? CLOSE_UNTITLED : CLOSE_NAMED);
  const USHORT usAnswer = runClosePrompt(fl, 0);
  if (pusAnswer != nullptr) *pusAnswer = usAnswer;
  switch (usAnswer) {
    case CLOSE_ANSWER_SAVE:
      // Both save answers write a file, so the object becomes external before the save runs.
      s.cLinkage = 'E';
      save();
      break;
    case CLOSE_ANSWER_SAVEAS:
      s.cLinkage = 'E';
      saveAs();
      break;
    case CLOSE_ANSWER_DISCARD:
      s.fModified = 0;
      return TRUE;
    case CLOSE_ANSWER_CANCEL:
      return FALSE;
    default:
      if (fBeepOnOther) DosBeep(500, 50);
      return FALSE;
  }
  // A save counts as done only if it cleared s.fModified. After a cancelled picker the flag is
  // still set, so the caller stops and the object stays open.
  return !s.fModified;
}

// fPrompt is FALSE when cmdOpen calls, because it has already asked about unsaved changes.
void cmdNew(BOOL fPrompt) {
  if (fPrompt && !unsavedChangePrompt(FALSE)) return;
  NbkDiscardWorkFile();
  NbkReleaseDataTemp(TRUE);
  s.fModified = 0;
  s.fUntitled = 0;
  s.szExternalFile[0] = '\0';
  memset(&s.data, 0, sizeof s.data);
  s.data.usLinkage = 'E';
  s.profile.szDescription[0] = s.profile.szAuthor[0] = s.profile.szUserVersionID[0] = '\0';
  s.profile.szCreationTime[0] = s.profile.szModificationTime[0] = '\0';
  s.profile.fChanged = 0;
  s.fMessagesChanged = 0;
  // The profile fields were cleared in the block only; this message tells an existing page window
  // to show them again.
  if (s.profile.hwndPage != 0) WinSendMsg(s.profile.hwndPage, UM_PAGE_REFRESH, 0, 0);
  NbkCreateNew();
  NbkRefreshSharedPages();
  setTitleFromString(IDS_NBK_UNTITLED);
  turnTo(s.ulProfilePageId);
  // Cleared a second time so that a flag raised by the refreshes or the page turn does not make an
  // untouched object look edited.
  s.fModified = 0;
  s.fUntitled = 1;
  // Makes closeDesigner prompt in a window opened by a parent even if nothing is edited, because
  // the object is no longer the one the parent passed in.
  s.fLinkageChanged = 1;
  sendLinkageCommand();
}

// Prompt and picker both come before cmdNew, so cancelling either one leaves the current object as
// it was.
void cmdOpen() {
  if (!unsavedChangePrompt(TRUE)) return;
  char szPath[520];
  if (!pickFile(PICKER_MODE_OPEN, szPath, sizeof szPath)) return;
  cmdNew(FALSE);
  NbkOpenObject(szPath);
  NbkRefreshSharedPages();
  setTitleFromFile();
  s.fModified = 0;
  // cmdNew has just set this to 1. It must be 0, and the linkage 'E', before sendLinkageCommand,
  // or cmdLinkage would show the untitled text instead of the file name.
  s.fUntitled = 0;
  s.cLinkage = 'E';
  turnTo(s.ulPagesPageId);
  s.fLinkageChanged = 1;
  sendLinkageCommand();
}

// Changes the marks and the title but not s.cLinkage; the choice takes effect only in
// closeDesigner.
void cmdLinkage(BOOL fInternal) {
  checkItem(IDM_NBK_INTERNAL, fInternal);
  checkItem(IDM_NBK_EXTERNAL, !fInternal);
  if (fInternal) {
    setTitleFromString(IDS_NBK_INTERNAL_OBJ);
  } else if (s.fUntitled || s.cLinkage == 'I') {
    // An internal object has no file name chosen by the user. Marking it untitled gives it the
    // untitled caption and, if it is closed as external, leads to Save as.
    if (s.cLinkage == 'I') s.fUntitled = 1;
    setTitleFromString(IDS_NBK_UNTITLED);
  } else {
    setTitleFromFile();
  }
}

void showHelp(ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (s.hwndHelp != 0) WinSendMsg(s.hwndHelp, msg, mp1, mp2);
}

void aboutBox() {
  AboutBlock about;
  memset(&about, 0, sizeof about);
  about.hmodCaller = s.hmod;
  ztSetField(about.szComponent, "Notebook Designer");
  about.usIconId = PTR_NBK_ABOUT;
  ztInvokeAboutBox(s.hwndDlg, &about);
}

// --- close -------------------------------------------------------------------------

void buildCompletionAtom() {
  char szText[300];
  auto qualified = pm::dos::qualify(s.szExternalFile);
  if (s.szExternalFile[0] != '\0' && qualified)
    snprintf(szText, sizeof szText, "%c#%s", s.cLinkage, qualified->c_str());
  else
    snprintf(szText, sizeof szText, "%c#", s.cLinkage);
  w.atomEnd = WinAddAtom(WinQuerySystemAtomTable(), szText);
}

// Does nothing for internal or unnamed objects. The receiver owns the atom once the message is
// posted; if posting fails, it is deleted here.
void postFileSaved() {
  if (s.cLinkage != 'E' || s.szExternalFile[0] == '\0') return;
  ATOM atom = WinAddAtom(WinQuerySystemAtomTable(), s.szExternalFile);
  if (atom != 0 && !WinPostMsg(s.hwndWorkbench, UM_FILE_SAVED, MPFROMLONG(atom), 0))
    WinDeleteAtom(WinQuerySystemAtomTable(), atom);
}

// The pages close while the dialog still exists. WinDismissDlg ends WinProcessDlg with ulResult
// and hides the window but does not destroy it; InvokeNBK does that later.
void endDialog(ULONG ulResult) {
  WinSendMsg(s.hwndDlg, UM_NBK_CLOSEPAGES, 0, 0);
  WinDismissDlg(s.hwndDlg, ulResult);
}

// Nothing to ask: the work file goes, the workbench hears of a named file.
void quickEnd(BOOL fEditionAtom) {
  NbkDiscardWorkFile();
  if (fEditionAtom) buildCompletionAtom();
  postFileSaved();
  // With result 0 InvokeNBK passes the atom on only for edition 2.
  endDialog(0);
}

// After the prompt: the object is settled, the dialog ends with 1.
void finalEnd(USHORT usAnswer) {
  s.fModified = 0;
  WinShowWindow(s.hwndDlg, FALSE);
  NbkDiscardWorkFile();
  // After a discard no atom is built and no file is announced, so the notify window receives 0
  // although the result is 1.
  if (usAnswer != CLOSE_ANSWER_DISCARD) {
    buildCompletionAtom();
    postFileSaved();
  }
  endDialog(1);
}

// TRUE when the window closed.
BOOL closeDesigner() {
  NbkFoldPageFlags();
  // Without the information block the edition counts as 0.
  const USHORT usEdition = s.pDllInfo != nullptr ? s.pDllInfo->usEdition : 0;
  if (s.fStandAlone) {
    if (!s.fModified) {
      quickEnd(usEdition == 2 && s.szExternalFile[0] != '\0');
      return TRUE;
    }
    USHORT usAnswer = 0;
    if (!unsavedChangePrompt(TRUE, &usAnswer)) return FALSE;
    finalEnd(usAnswer);
    return TRUE;
  }

  const CHAR cChosen = internalChecked() ? 'I' : 'E';
  // No prompt only if data, object and linkage are all unchanged. A parent's 'E' object with
  // External still ticked closes at once with result 0.
  if (!s.fModified && !s.fLinkageChanged && cChosen == s.cLinkage) {
    NbkDiscardWorkFile();
    if (s.cLinkage == 'E' && s.szExternalFile[0] != '\0') {
      postFileSaved();
      buildCompletionAtom();
    }
    endDialog(0);
    return TRUE;
  }
  // An unedited 'I' object with External ticked gives CLOSE_TO_EXTERNAL and CLOSE_LINKAGE_CHANGED,
  // without CLOSE_DATA_CHANGED.
  ULONG fl = cChosen == 'I' ? CLOSE_TO_INTERNAL : CLOSE_TO_EXTERNAL;
  if (s.fModified) fl |= CLOSE_DATA_CHANGED;
  if (cChosen != s.cLinkage) fl |= CLOSE_LINKAGE_CHANGED;
  const USHORT usAnswer = runClosePrompt(fl, w.ulCloseValue);
  BOOL fCompleted = TRUE;
  switch (usAnswer) {
    case CLOSE_ANSWER_INTERNALIZE:
      s.cLinkage = 'I';
      // The internal object is saved under a temporary file name, which replaces the path in
      // s.szExternalFile.
      ztsMakeTempFileName(s.szExternalFile, ".NBK", 0, s.pDllInfo);
      s.fModified = 1;
      s.fUntitled = 0;
      // Judged by the return value and s.hdbl, not by s.fModified, which stays set for an internal
      // object.
      fCompleted = NbkSave(FALSE) && s.hdbl != 0;
      break;
    case CLOSE_ANSWER_EXTERNALIZE:
      // Must be tested before s.cLinkage is overwritten on the next line.
      if (s.cLinkage == 'I') s.fUntitled = 1;
      s.cLinkage = 'E';
      if (s.fUntitled) {
        // Set so that the test after saveAs works: a cancelled picker leaves it at 1 and the
        // window stays open. A named, unmodified external object skips both branches and counts as
        // complete.
        s.fModified = 1;
        saveAs();
        fCompleted = !s.fModified;
      } else if (s.fModified) {
        NbkSave(FALSE);
        fCompleted = !s.fModified;
      }
      break;
    case CLOSE_ANSWER_DISCARD:
      break;
    default:
      return FALSE;
  }
  // Save keeps an internal object from a parent modified: only a Save or
  // Save as that did not complete keeps the window open.
  if (!fCompleted) return FALSE;
  finalEnd(usAnswer);
  return TRUE;
}

// The data page is passed over in the loop and gets no WM_CLOSE from here. Handles are zeroed once
// the notebook has dropped its pages, so that cmdNew's test, for one, finds no profile window.
void closePages() {
  for (ULONG i = 0; i < NBK_PAGE_COUNT; ++i) {
    if (i == NBK_PAGE_DATA) continue;
    NbkSendPage(i, WM_CLOSE, 0, 0);
  }
  WinSendMsg(s.hwndNotebook, BKM_DELETEPAGE, 0, MPFROMSHORT(BKA_ALL));
  memset(s.ahwndPages, 0, sizeof s.ahwndPages);
  s.profile.hwndPage = 0;
}

// Asks for the top child afresh each time, since destroying one changes the list. It stops on a
// failure, or the same child would come back forever.
void destroyChildren(HWND hwnd) {
  HWND hwndChild;
  while ((hwndChild = WinQueryWindow(hwnd, QW_TOP)) != 0)
    if (!WinDestroyWindow(hwndChild)) break;
}

// --- start ---------------------------------------------------------------------------

void initDialog(HWND hwnd, const DesignerLaunch* pLaunch) {
  // WinLoadDlg has not returned yet at this point, so the handle is stored first for the helpers
  // that use s.hwndDlg.
  s.hwndDlg = hwnd;
  WinSetPointer(HWND_DESKTOP, w.hptrWait);
  WinShowWindow(hwnd, FALSE);
  if (s.hwndHelp != 0) WinAssociateHelpInstance(s.hwndHelp, hwnd);
  s.hwndNotebook = WinWindowFromID(hwnd, IDN_NBK_NOTEBOOK);
  WinSetWindowBits(s.hwndNotebook, QWL_STYLE, BKS_SPIRALBIND, BKS_SPIRALBIND);
  // 8 is the length of "10.Helv" with its terminating zero.
  WinSetPresParam(s.hwndNotebook, PP_FONTNAMESIZE, 8, const_cast<char*>("10.Helv"));
  WinSendMsg(s.hwndNotebook, BKM_SETDIMENSIONS, MPFROM2SHORT(80, 25), MPFROMSHORT(BKA_MAJORTAB));
  WinSendMsg(s.hwndNotebook, BKM_SETDIMENSIONS, MPFROM2SHORT(75, 25), MPFROMSHORT(BKA_MINORTAB));
  w.pLaunch = pLaunch;
  insertPages();

  char szFilter[16];
  loadString(IDS_NBK_FILTER, szFilter, sizeof szFilter);
  // Takes the extension from the filter: "*.NBK" gives "NBK"; a filter without "*." is used whole.
  const char* pType = strstr(szFilter, "*.");
  ztsAttachFrameToType(hwnd, pType != nullptr ? pType + 2 : szFilter);

  // The menu arrives after the object was loaded, so the linkage marks can only be set at the end,
  // by sendLinkageCommand.
  WinLoadMenu(hwnd, s.hmod, MENU_NBK_DESIGNER);
  HACCEL haccel = WinLoadAccelTable(s.hab, s.hmod, ACCEL_NBK_DESIGNER);
  if (haccel != 0) WinSetAccelTable(s.hab, haccel, hwnd);
  if (s.fStandAlone) WinSendMsg(menu(), MM_DELETEITEM, MPFROM2SHORT(IDM_NBK_LINKAGE, TRUE), 0);
  // The frame was made without this menu and has to be told to take it in.
  WinSendMsg(hwnd, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), 0);

  for (ULONG i = 0; i < NBK_PAGE_COUNT; ++i)
    if (i != NBK_PAGE_DATA && i != NBK_PAGE_MESSAGES) NbkSendPage(i, UM_NBK_REFRESH, 0, 0);
  NbkRefreshSharedPages();
  WinSetPointer(HWND_DESKTOP, w.hptrArrow);
  WinShowWindow(hwnd, TRUE);
  // Filling the pages must not count as an edit.
  s.fModified = 0;
  sendLinkageCommand();
}

// Runs inside initDialog, after the profile page exists but before the menu and the other pages
// do.
void loadObject(const DesignerLaunch* pLaunch) {
  NbkMakeWorkFileName();
  w.ulCloseValue = pLaunch->ulCloseValue;
  const CHAR cLinkage = pLaunch->cLinkage == 'I' ? 'I' : 'E';
  if (pLaunch->ulOpenMode == ZTSN_OPEN_FILE) {
    char szFile[260];
    ztSetField(szFile, ztFieldText(pLaunch->szFileName));
    NbkLoadObject(szFile, s.fStandAlone ? 'E' : cLinkage);
    // Tests the linkage left in s by the load, not the one asked for in the launch block.
    if (s.cLinkage == 'I')
      setTitleFromString(IDS_NBK_INTERNAL_OBJ);
    else
      setTitleFromFile();
  } else {
    s.cLinkage = s.fStandAlone ? 'E' : cLinkage;
    s.fUntitled = 1;
    s.szExternalFile[0] = '\0';
    NbkCreateNew();
    // Posted, so it waits for a message loop instead of showing the window in the middle of the
    // load.
    WinPostMsg(s.hwndDlg, UM_DESIGNER_SHOW, 0, 0);
    setTitleFromString(s.cLinkage == 'I' ? IDS_NBK_INTERNAL_OBJ : IDS_NBK_UNTITLED);
    turnTo(s.ulProfilePageId);
  }
  s.fModified = 0;
}

}  // namespace

MRESULT WndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      initDialog(hwnd, static_cast<const DesignerLaunch*>(PVOIDFROMMP(mp2)));
      // FALSE tells the system that the focus was not moved here.
      return MRFROMLONG(FALSE);
    case UM_DESIGNER_LOAD:
      loadObject(static_cast<const DesignerLaunch*>(PVOIDFROMMP(mp1)));
      return 0;
    case UM_DESIGNER_SHOW:
      WinShowWindow(hwnd, TRUE);
      WinSetPointer(HWND_DESKTOP, w.hptrArrow);
      return 0;
    case WM_INITMENU:
      if (SHORT1FROMMP(mp1) == IDM_NBK_OPTIONS) {
        // No example notebook exists yet.
        enableItem(IDM_NBK_SHOW, TRUE);
        enableItem(IDM_NBK_HIDE, FALSE);
      }
      break;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case IDM_NBK_NEW:
          cmdNew(TRUE);
          break;
        case IDM_NBK_OPEN:
          cmdOpen();
          break;
        case IDM_NBK_SAVE:
          save();
          break;
        case IDM_NBK_SAVEAS:
          saveAs();
          break;
        case IDM_NBK_INTERNAL:
          cmdLinkage(TRUE);
          break;
        case IDM_NBK_EXTERNAL:
          cmdLinkage(FALSE);
          break;
        case IDM_NBK_HELPINDEX:
          showHelp(HM_HELP_INDEX, 0, 0);
          break;
        case IDM_NBK_GENHELP:
          showHelp(HM_EXT_HELP, 0, 0);
          break;
        case IDM_NBK_USEHELP:
          showHelp(HM_DISPLAY_HELP, 0, 0);
          break;
        case IDM_NBK_PRODUCT:
          aboutBox();
          break;
        case DID_CANCEL:
          // Turned into WM_CLOSE so that cancelling takes the same path, prompt included, as
          // closing the window.
          WinSendMsg(hwnd, WM_CLOSE, 0, 0);
          break;
        default:
          break;  // the clipboard accelerators and the example do nothing here
      }
      // Commands must not reach WinDefDlgProc, which would dismiss the dialog and bypass
      // closeDesigner.
      return 0;
    case WM_CLOSE:
      closeDesigner();
      return 0;
    case UM_NBK_CLOSE:
      // Closed from outside: the children go only when the close went through.
      if (closeDesigner()) destroyChildren(hwnd);
      return 0;
    case UM_NBK_CLOSEPAGES:
      closePages();
      return 0;
    case WM_SIZE:
      // The handle is 0 until initDialog has found the notebook, and a size message can come
      // earlier.
      if (s.hwndNotebook != 0) WinSetWindowPos(s.hwndNotebook, 0, 0, 0, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2), SWP_SIZE);
      break;
    case HM_ERROR:
      ztsHelpError(s.hab, LONGFROMMP(mp1));
      break;
    case WM_MOUSEMOVE:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

namespace {

// Stops at the first pointer that fails and leaves the later slots 0. The user hears a beep, but
// the window still opens.
void loadPointers() {
  BOOL fFailed = FALSE;
  for (ULONG id = PTR_NBK_FIRST; id <= PTR_NBK_LAST && !fFailed; ++id) {
    w.ahptr[id - PTR_NBK_FIRST] = WinLoadPointer(HWND_DESKTOP, s.hmod, id);
    fFailed = w.ahptr[id - PTR_NBK_FIRST] == 0;
  }
  if (fFailed) DosBeep(500, 50);
}

void destroyPointers() {
  for (HPOINTER& hptr : w.ahptr) {
    if (hptr != 0) WinDestroyPointer(hptr);
    hptr = 0;
  }
}

// A failure is not fatal: s.hwndHelp stays 0, which initDialog, showHelp and the cleanup test for.
void createHelp() {
  char szLibrary[32];
  ztsHelpLibraryName("NBK", szLibrary, sizeof szLibrary);
  char szTitle[] = "Notebook Designer";
  HELPINIT hinit;
  memset(&hinit, 0, sizeof hinit);
  hinit.cb = sizeof hinit;
  hinit.idHelpTable = HELP_NBK_DESIGNER;
  hinit.hmodHelpTableModule = s.hmod;
  hinit.pszHelpWindowTitle = szTitle;
  hinit.pszHelpLibraryName = szLibrary;
  s.hwndHelp = WinCreateHelpInstance(s.hab, &hinit);
  // A help instance can be returned together with an error code; it is then destroyed and treated
  // as missing.
  if (s.hwndHelp != 0 && hinit.ulReturnCode != 0) {
    WinDestroyHelpInstance(s.hwndHelp);
    s.hwndHelp = 0;
  }
  if (s.hwndHelp == 0) {
    char szText[128];
    char szBoxTitle[64];
    loadString(IDS_NBK_NO_HELP, szText, sizeof szText);
    loadString(IDS_NBK_ERROR_TITLE, szBoxTitle, sizeof szBoxTitle);
    // The desktop is the owner because the dialog does not exist yet.
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, szText, szBoxTitle, 0, MB_OK | MB_ERROR | MB_MOVEABLE);
  }
}

}  // namespace

// Returns only after the window has closed. The launch block is not copied, so the caller must
// keep it valid until then. Null returns at once, without any message.
void InvokeNBK(void* pLaunchBlock) {
  if (pLaunchBlock == nullptr) return;
  const DesignerLaunch* pLaunch = static_cast<const DesignerLaunch*>(pLaunchBlock);
  memset(&s, 0, sizeof s);
  w = WindowState{};

  // 1: the module and anchor block of the block, a queue, the wait pointer.
  s.hmod = pLaunch->hmod;
  s.hab = pLaunch->hab;
  // An anchor block created here is also terminated here; one from the caller is left alone.
  const BOOL fOwnAnchor = s.hab == 0;
  if (fOwnAnchor) s.hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(s.hab, 0);
  w.hptrWait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
  w.hptrArrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
  WinSetPointer(HWND_DESKTOP, w.hptrWait);

  // 2, 3: pointers, the shared blocks, the in-use mark.
  loadPointers();
  s.hwndWorkbench = pLaunch->hwndWorkbench;
  // Stand-alone means that the workbench itself is the window to notify; otherwise a parent
  // designer waits for the result.
  s.fStandAlone = pLaunch->hwndNotify == pLaunch->hwndWorkbench ? 1 : 0;
  if (ztsGetSystemInfo(s.hwndWorkbench, &s.pSysInfo) != 0) s.pSysInfo = nullptr;
  if (ztsGetDllInfo(s.hwndWorkbench, &s.pDllInfo) != 0) s.pDllInfo = nullptr;
  const LONG lIndex = pLaunch->sClassIndex;
  ztsMarkDesignerInUse(lIndex, s.pSysInfo, 1);

  // 4, 5, 6: help, the dialog, its modal loop.
  createHelp();
  // WM_INITDLG is handled inside this call, so pages and object are ready when it returns.
  HWND hwndDlg = WinLoadDlg(HWND_DESKTOP, pLaunch->hwndNotify, WndProc, s.hmod, DLG_NBK_DESIGNER,
                            const_cast<DesignerLaunch*>(pLaunch));
  ULONG ulResult = 0;
  if (hwndDlg != 0) {
    ULONG aulOpened[3] = {hwndDlg, pLaunch->hwndNotify, hmq};
    // Sent, not posted, because the array is on this stack and must be valid while it is read.
    WinSendMsg(s.hwndWorkbench, UM_DESIGNER_OPENED, MPFROMP(aulOpened), 0);
    ulResult = WinProcessDlg(hwndDlg);
    // An error of the dialog loop must not pass for a completed close, which any nonzero result
    // means below.
    if (ulResult == DID_ERROR) ulResult = 0;
  }

  // 7: help, pointers, the in-use mark; the workbench hears the window end.
  if (s.hwndHelp != 0) WinDestroyHelpInstance(s.hwndHelp);
  s.hwndHelp = 0;
  destroyPointers();
  ztsMarkDesignerInUse(lIndex, s.pSysInfo, 0);
  if (hwndDlg != 0) {
    WinSendMsg(pLaunch->hwndWorkbench, UM_DESIGNER_CLOSED, MPFROMLONG(hwndDlg), 0);
    destroyChildren(hwndDlg);
  }
  // Also covers the paths on which no close routine ran, such as a dialog that could not be
  // loaded.
  NbkDiscardWorkFile();
  NbkReleaseDataTemp(TRUE);
  freePageBlocks();

  // 8: the completion atom, when edition 2 or the close went through.
  const USHORT usEdition = s.pDllInfo != nullptr ? s.pDllInfo->usEdition : 0;
  ATOM atom = 0;
  // Edition 2 gets the atom even with result 0. For edition 1 and result 0 the atom is deleted and
  // 0 is sent.
  if (usEdition == 2 || ulResult != 0)
    atom = w.atomEnd;
  else if (w.atomEnd != 0)
    WinDeleteAtom(WinQuerySystemAtomTable(), w.atomEnd);
  // Sent even when no dialog came up, so the notify window always learns of the end. An atom
  // passed here is the receiver's to delete.
  WinSendMsg(pLaunch->hwndNotify, UM_DESIGNER_END, MPFROMLONG(atom), 0);

  // 9
  if (s.pSysInfo != nullptr) DosFreeMem(s.pSysInfo);
  if (s.pDllInfo != nullptr) DosFreeMem(s.pDllInfo);
  // The window goes before its queue and the queue before the anchor block; s is cleared last
  // because s.hab is needed until then.
  if (hwndDlg != 0) WinDestroyWindow(hwndDlg);
  if (hmq != 0) WinDestroyMsgQueue(hmq);
  if (fOwnAnchor) WinTerminate(s.hab);
  memset(&s, 0, sizeof s);
}
