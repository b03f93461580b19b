// The Container Designer's window: InvokeCNR runs dialog 6000 on the
// caller's thread; CnrDesignNbkMsgProc builds the notebook's pages, carries
// out the menu commands and runs the close protocol.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "container/designer/cnr_pages.h"
#include "container/model/cnr_instance.h"
#include "pages/aboutbox.h"
#include "pages/closeprompt.h"
#include "pm/dos.h"
#include "pm/memory.h"
#include "pm/modules.h"
#include "pm/resources.h"
#include "pm/win.h"
#include "pm/win_controls.h"
#include "zte.h"

namespace {

// Runs a modal dialog around a notebook, with the whole session held in one CNRINSTANCE that
// InvokeCNR allocates and the window keeps in QWL_USER. WM_INITDLG leads to initDialog, which
// builds help and the profile page, loads the object by a message to its own window, inserts the
// remaining pages and takes the snapshot. Menu commands then work on the same instance. WM_CLOSE
// ends in quickEnd or finalEnd, which release files and windows and dismiss the dialog. The
// dismiss result tells InvokeCNR whether to hand the completion atom to the window that waits for
// it.
PCNRINSTANCE instanceOf(HWND hwnd) { return static_cast<PCNRINSTANCE>(WinQueryWindowPtr(hwnd, QWL_USER)); }

// A missing string yields empty text, so callers go on without a check.
std::string cnrString(PCNRINSTANCE p, ULONG id) { return pm::res::loadString(p->hmod, id).value_or(""); }

// The text after the last "\" of a path.
std::string fileNamePart(PCSZ pszPath) {
  char szName[260];
  ztsFileNamePart(szName, pszPath);
  return szName;
}

void setTitle(PCNRINSTANCE p, const std::string& shown) {
  // The title resource is itself the format into which the shown name is put; anything beyond 399
  // characters is cut.
  char szTitle[400];
  snprintf(szTitle, sizeof szTitle, cnrString(p, CNR_STR_TITLE).c_str(), shown.c_str());
  WinSetWindowText(p->hwndDesigner, szTitle);
}

// The title of a named object, or "untitled".
void setFileTitle(PCNRINSTANCE p) {
  // The condition covers both tests, since || binds tighter than ?:, so an object flagged untitled
  // is shown that way even while it still holds a file name.
  setTitle(p, p->fUntitled || p->szExternalFile[0] == '\0' ? cnrString(p, CNR_STR_UNTITLED)
                                                           : fileNamePart(p->szExternalFile));
}

HWND menuOf(PCNRINSTANCE p) { return WinWindowFromID(p->hwndDesigner, FID_MENU); }

void checkItem(PCNRINSTANCE p, USHORT id, BOOL fCheck) {
  // TRUE makes the menu search its submenus too. The second parameter is mask and value, so only
  // the check mark changes.
  WinSendMsg(menuOf(p), MM_SETITEMATTR, MPFROM2SHORT(id, TRUE), MPFROM2SHORT(MIA_CHECKED, fCheck ? MIA_CHECKED : 0));
}

BOOL internalChecked(PCNRINSTANCE p) {
  // The reply holds just the attribute bits under the mask, so any nonzero reply means checked.
  return WinSendMsg(menuOf(p), MM_QUERYITEMATTR, MPFROM2SHORT(CNR_MID_INTERNAL, TRUE), MPFROMSHORT(MIA_CHECKED)) !=
         nullptr;
}

// Moves only the check marks and the title; cLinkage keeps its old value until the window closes.
// With cLinkage 'I' and External picked, closeFromParent reads 'E' from the menu, sees that it
// differs and asks.
void linkageCommand(PCNRINSTANCE p, BOOL fInternal) {
  checkItem(p, CNR_MID_INTERNAL, fInternal);
  checkItem(p, CNR_MID_EXTERNAL, !fInternal);
  if (fInternal) {
    setTitle(p, cnrString(p, CNR_STR_INTERNALOBJ));
    return;
  }
  // An internal object has no file name the user chose, so going external makes it untitled until
  // a name is given.
  if (p->cLinkage == 'I') p->fUntitled = 1;
  setFileTitle(p);
}

// The title after New, Open or Save as: stand-alone from the file,
// otherwise through the Linkage command that matches the linkage.
void titleAfterCommand(PCNRINSTANCE p) {
  if (p->fStandAlone)
    setFileTitle(p);
  else
    linkageCommand(p, p->cLinkage == 'I');
}

BOOL changed(PCNRINSTANCE p) {
  // The test has to run before fModified is read. Edits of the drop information have a flag of
  // their own, so both are looked at.
  CnrTestModified(p);
  return p->fModified || p->drop.fChanged;
}

std::string windowTitle(PCNRINSTANCE p) {
  char szTitle[256] = "";
  WinQueryWindowText(p->hwndDesigner, sizeof szTitle, szTitle);
  return szTitle;
}

// Fills the prompt's block and returns its CLOSE_ANSWER_ value. A null hwndObject is replaced by
// the designer's window.
USHORT askClose(PCNRINSTANCE p, HWND hwndObject, ULONG flClose) {
  CloseBlock block;
  memset(&block, 0, sizeof block);
  block.hwndObject = hwndObject ? hwndObject : p->hwndDesigner;
  block.flClose = flClose;
  // An untitled object has nothing to save to but a new name.
  if (flClose & CLOSE_UNTITLED) block.fNoSave = 1;
  // The prompt names the object by whatever the title bar shows at this moment.
  ztSetField(block.szTitle, windowTitle(p));
  return ztCommonCloseFunction(p->hwndDesigner, &block);
}

// Clears both flags that changed() reads; leaving one set would bring the prompt up again.
void dropChanges(PCNRINSTANCE p) {
  p->fModified = 0;
  p->drop.fChanged = 0;
}

// Before New and Open: TRUE when the command may go on, which it does only
// after a successful save or when the changes are given up.
BOOL promptUnsaved(PCNRINSTANCE p) {
  if (!changed(p)) return TRUE;
  // A changed, untitled object gives CLOSE_SAVE_QUESTION, CLOSE_DATA_CHANGED and CLOSE_UNTITLED,
  // and the last of these makes askClose set fNoSave.
  ULONG fl = CLOSE_SAVE_QUESTION | CLOSE_DATA_CHANGED | (p->fUntitled ? CLOSE_UNTITLED : CLOSE_NAMED);
  switch (askClose(p, p->hwndDesigner, fl)) {
    case CLOSE_ANSWER_SAVE:
      // A failed save returns FALSE, so the command stops and the edited object stays loaded.
      return CnrSaveObject(p);
    case CLOSE_ANSWER_SAVEAS:
      return CnrSaveObjectAs(p, nullptr);
    case CLOSE_ANSWER_DISCARD:
      dropChanges(p);
      return TRUE;
    default:
      return FALSE;
  }
}

// Only an external object with a file name is announced. The name travels as a system atom because
// a posted message is read later, possibly by another process that could not use a pointer.
void postFileSaved(PCNRINSTANCE p) {
  if (p->cLinkage != 'E' || p->szExternalFile[0] == '\0') return;
  ATOM atom = WinAddAtom(WinQuerySystemAtomTable(), p->szExternalFile);
  // Once the post succeeds the atom is left to the receiver; it is deleted here only when nobody
  // will get it.
  if (atom && !WinPostMsg(p->hwndWorkbench, UM_FILE_SAVED, MPFROMLONG(atom), nullptr))
    WinDeleteAtom(WinQuerySystemAtomTable(), atom);
}

void destroyHelp(PCNRINSTANCE p) {
  if (!p->hwndHelp) return;
  // The link to the window is cut before the help instance goes, and the zeroed handle makes a
  // second call do nothing.
  WinAssociateHelpInstance(0, p->hwndDesigner);
  WinDestroyHelpInstance(p->hwndHelp);
  p->hwndHelp = 0;
}

void destroyExample(PCNRINSTANCE p) {
  // The example may have gone away by itself, so the stored handle is tested before use.
  if (p->hwndExample && WinIsWindow(p->hab, p->hwndExample)) WinDestroyWindow(p->hwndExample);
  p->hwndExample = 0;
}

// The end after the close prompt: the completion atom names the object
// unless its changes were given up.
void finalEnd(PCNRINSTANCE p, USHORT usAnswer) {
  dropChanges(p);
  WinShowWindow(p->hwndDesigner, FALSE);
  CnrReleaseFiles(p);
  // After a discard no atom is made here, and nothing is posted to the workbench.
  if (usAnswer != CLOSE_ANSWER_DISCARD) {
    char szFull[260] = "";
    // The text is the linkage letter, '#' and the full path. An external object found at
    // C:\APP\MAIN.CNR gives "E#C:\APP\MAIN.CNR"; if the file is not found, only "E#" remains.
    std::string text(1, p->cLinkage);
    text += '#';
    if (p->szExternalFile[0] && ztsFindObjectFile(p->szExternalFile, szFull, sizeof szFull) == 0) text += szFull;
    p->atomCompletion = WinAddAtom(WinQuerySystemAtomTable(), text.c_str());
    postFileSaved(p);
  }
  destroyExample(p);
  destroyHelp(p);
  // Sent, not posted, so that the pages are closed while the dialog and its notebook still exist.
  WinSendMsg(p->hwndDesigner, UM_PAGES_CLOSE, nullptr, nullptr);
  // Result 1 is what lets InvokeCNR pass the completion atom on.
  WinDismissDlg(p->hwndDesigner, 1);
}

// The end when there is nothing to ask about: no atom is made, and result 0 makes InvokeCNR report
// a zero atom.
void quickEnd(PCNRINSTANCE p) {
  CnrReleaseFiles(p);
  postFileSaved(p);
  destroyExample(p);
  destroyHelp(p);
  WinSendMsg(p->hwndDesigner, UM_PAGES_CLOSE, nullptr, nullptr);
  WinDismissDlg(p->hwndDesigner, 0);
}

// Closes at once when nothing changed. Otherwise a failed save or any unlisted answer returns
// early and leaves the window open.
void closeStandAlone(PCNRINSTANCE p) {
  if (!changed(p)) return quickEnd(p);
  ULONG fl = CLOSE_SAVE_QUESTION | CLOSE_DATA_CHANGED | (p->fUntitled ? CLOSE_UNTITLED : CLOSE_NAMED);
  USHORT usAnswer = askClose(p, p->hwndDesigner, fl);
  switch (usAnswer) {
    case CLOSE_ANSWER_SAVE:
      // The linkage is set before the save, since finalEnd puts it into the completion text and
      // postFileSaved announces only 'E' objects.
      p->cLinkage = 'E';
      if (!CnrSaveObject(p)) return;
      break;
    case CLOSE_ANSWER_SAVEAS:
      p->cLinkage = 'E';
      if (!CnrSaveObjectAs(p, nullptr)) return;
      break;
    case CLOSE_ANSWER_DISCARD:
      dropChanges(p);
      break;
    default:
      return;
  }
  finalEnd(p, usAnswer);
}

void closeFromParent(PCNRINSTANCE p) {
  // The choice made in the Linkage menu is compared with cLinkage only here, so switching there
  // and back again counts as no change.
  CHAR cChosen = internalChecked(p) ? 'I' : 'E';
  BOOL fChanged = changed(p);
  // The quick way out needs all three: no edits, no linkage flag and a menu choice equal to the
  // current linkage.
  if (!fChanged && !p->fLinkageChanged && cChosen == p->cLinkage) return quickEnd(p);
  // An unchanged 'E' object with Internal checked gives CLOSE_TO_INTERNAL and
  // CLOSE_LINKAGE_CHANGED, without CLOSE_DATA_CHANGED.
  ULONG fl = (cChosen == 'I' ? CLOSE_TO_INTERNAL : CLOSE_TO_EXTERNAL) | (fChanged ? CLOSE_DATA_CHANGED : 0) |
             (cChosen != p->cLinkage ? CLOSE_LINKAGE_CHANGED : 0);
  // The launch block's close value serves as the object window for the prompt; when it is 0,
  // askClose falls back to the designer.
  USHORT usAnswer = askClose(p, static_cast<HWND>(p->launch.ulCloseValue), fl);
  switch (usAnswer) {
    case CLOSE_ANSWER_INTERNALIZE: {
      char szTemp[260] = "";
      // An internal object is kept in a temporary .CNR file. If no name can be made, the window
      // stays open with the object as it was.
      if (ztsMakeTempFileName(szTemp, ".CNR", 0, p->pDllInfo) != 0) {
        zteShowError(0, "dblOpen error");
        return;
      }
      p->cLinkage = 'I';
      ztSetField(p->szExternalFile, szTemp);
      // When only the linkage changed this flag is still clear, so it is set before the object is
      // saved under its new name.
      p->fModified = 1;
      p->fUntitled = 0;
      if (!CnrSaveObject(p)) return;
      break;
    }
    case CLOSE_ANSWER_EXTERNALIZE:
      // The file behind an internal object is not one the user named, so it has to go through Save
      // as.
      if (p->cLinkage == 'I') p->fUntitled = 1;
      if (p->fUntitled) {
        // Save as runs with linkage 'E'. If it fails or is cancelled the old letter comes back, so
        // the next close again compares the menu with the true linkage.
        p->cSavedLinkage = p->cLinkage;
        p->cLinkage = 'E';
        p->fModified = 1;
        if (!CnrSaveObjectAs(p, nullptr)) {
          p->cLinkage = p->cSavedLinkage;
          return;
        }
      } else if (fChanged && !CnrSaveObject(p)) {
        return;
      }
      // An external object that has a name and no edits arrives here without any save.
      p->cLinkage = 'E';
      break;
    // finalEnd clears the change flags and leaves out the atom for this answer.
    case CLOSE_ANSWER_DISCARD:
      break;
    default:
      return;
  }
  finalEnd(p, usAnswer);
}

void closePages(PCNRINSTANCE p) {
  static const ULONG aulOrder[] = {CNR_SLOT_STYLES,     CNR_SLOT_VIEWS,   CNR_SLOT_ICON,    CNR_SLOT_NAME,
                                   CNR_SLOT_TREE,       CNR_SLOT_TEXT,    CNR_SLOT_DETAILS, CNR_SLOT_TITLE,
                                   CNR_SLOT_BACKGROUND, CNR_SLOT_GENERAL, CNR_SLOT_MENU,    CNR_SLOT_OBJECTS,
                                   CNR_SLOT_MESSAGES,   CNR_SLOT_DATA};
  // Each page window gets WM_CLOSE before the notebook deletes its pages, while the window can
  // still handle the message.
  if (p->hwndProfilePage) WinSendMsg(p->hwndProfilePage, WM_CLOSE, nullptr, nullptr);
  for (ULONG ulSlot : aulOrder)
    if (p->ahwndPage[ulSlot]) WinSendMsg(p->ahwndPage[ulSlot], WM_CLOSE, nullptr, nullptr);
  if (HWND hwndDrop = p->ahwndPage[CNR_SLOT_DROPINFO]) {
    // The drop page comes after the others and is told to delete its temporaries while it still
    // exists.
    WinSendMsg(hwndDrop, UM_DROP_DELETETEMP, nullptr, nullptr);
    WinSendMsg(hwndDrop, WM_CLOSE, nullptr, nullptr);
  }
  if (p->hwndNotebook) WinSendMsg(p->hwndNotebook, BKM_DELETEPAGE, nullptr, MPFROMSHORT(BKA_ALL));
  // Zeroed slots keep a second UM_PAGES_CLOSE, or a message passed on late, from reaching
  // destroyed windows.
  memset(p->ahwndPage, 0, sizeof p->ahwndPage);
  memset(p->aulPageId, 0, sizeof p->aulPageId);
  p->hwndProfilePage = 0;
}

// Without help the designer only warns and goes on; hwndHelp then stays 0, which helpCommand tests
// before sending.
void createHelp(PCNRINSTANCE p) {
  ztsHelpLibraryName("CNR", p->szHelpLibrary, sizeof p->szHelpLibrary);
  char szTitle[] = "Container Designer";
  HELPINIT hinit;
  memset(&hinit, 0, sizeof hinit);
  hinit.cb = sizeof hinit;
  hinit.idHelpTable = CNR_HLP_TABLE;
  hinit.hmodHelpTableModule = p->hmod;
  hinit.pszHelpWindowTitle = szTitle;
  hinit.pszHelpLibraryName = p->szHelpLibrary;
  p->hwndHelp = WinCreateHelpInstance(p->hab, &hinit);
  // An instance can be returned along with an error code; it is destroyed and treated as no help
  // at all.
  if (p->hwndHelp && hinit.ulReturnCode != 0) {
    WinDestroyHelpInstance(p->hwndHelp);
    p->hwndHelp = 0;
  }
  if (!p->hwndHelp) {
    std::string text = cnrString(p, CNR_STR_NO_HELP);
    std::string caption = cnrString(p, CNR_STR_ERROR_TITLE);
    WinMessageBox(HWND_DESKTOP, p->hwndDesigner, text.c_str(), caption.c_str(), 0, MB_OK | MB_WARNING | MB_MOVEABLE);
    return;
  }
  // Help requests from the designer's window reach the instance only through this association.
  WinAssociateHelpInstance(p->hwndHelp, p->hwndDesigner);
}

void prepareNotebook(PCNRINSTANCE p) {
  p->hwndNotebook = WinWindowFromID(p->hwndDesigner, CNR_ID_NOTEBOOK);
  // Stays hidden until initDialog has filled it, so the pages are not seen being inserted one by
  // one.
  WinShowWindow(p->hwndNotebook, FALSE);
  // The binding is added to the style from the dialog template, which would be lost by a plain
  // set.
  WinSetWindowULong(p->hwndNotebook, QWL_STYLE, WinQueryWindowULong(p->hwndNotebook, QWL_STYLE) | BKS_SPIRALBIND);
  char szFont[] = "10.Helv";
  // The length includes the terminating zero of the font name.
  WinSetPresParam(p->hwndNotebook, PP_FONTNAMESIZE, sizeof szFont, szFont);
  WinSendMsg(p->hwndNotebook, BKM_SETDIMENSIONS, MPFROM2SHORT(80, 25), MPFROMSHORT(BKA_MAJORTAB));
  WinSendMsg(p->hwndNotebook, BKM_SETDIMENSIONS, MPFROM2SHORT(84, 25), MPFROMSHORT(BKA_MINORTAB));
}

void insertProfilePage(PCNRINSTANCE p) {
  // The block carries data both ways: these fields must be set before ztGetProfileFunc, which
  // leaves the page id and page window in it.
  p->profile.hwndHelp = p->hwndHelp;
  p->profile.ulHelpPanel = CNR_HLP_PROFILE;
  p->profile.hwndOwner = p->hwndNotebook;
  p->profile.hwndNotebook = p->hwndNotebook;
  p->profile.ulMode = 0;
  ztSetField(p->profile.szStatusText, "Container Profile Definition");
  ztSetField(p->profile.szTabText, "Profile");
  ztGetProfileFunc(&p->profile);
  p->ulProfilePageId = p->profile.ulPageId;
  p->hwndProfilePage = p->profile.hwndPage;
  p->profile.fChanged = 0;
  p->msgPage.fChanged = 0;
}

// The Menu and Data pages: the components page of ZTCOMMON on a block of
// the instance (the link itself was read by the load).
void insertLinkPage(PCNRINSTANCE p, PCOMPONENTSBLOCK pBlock, ULONG ulSlot, ULONG ulPanel, ULONG idFirst) {
  pBlock->hwndHelp = p->hwndHelp;
  pBlock->ulHelpPanel = ulPanel;
  // The page's seven texts have consecutive ids: idFirst is the status line, +1 the tab, +2 the
  // title, +3 the group text, +4 and +5 the two labels, +6 the filter. Renumbering one of them
  // shifts the texts on the page.
  ztSetField(pBlock->szTitle, cnrString(p, idFirst + 2));
  ztSetField(pBlock->szGroupText, cnrString(p, idFirst + 3));
  ztSetField(pBlock->szNameLabel, cnrString(p, idFirst + 4));
  ztSetField(pBlock->szDescLabel, cnrString(p, idFirst + 5));
  ztSetField(pBlock->szPageText, cnrString(p, idFirst + 1));
  ztSetField(pBlock->szFilter, cnrString(p, idFirst + 6));
  pBlock->hab = p->hab;
  pBlock->hwndWorkbench = p->hwndWorkbench;
  pBlock->hwndNotebook = p->hwndNotebook;
  pBlock->pSysInfo.set(p->pSysInfo);
  char szStatus[64];
  char szTab[64];
  ztSetField(szStatus, cnrString(p, idFirst));
  ztSetField(szTab, cnrString(p, idFirst + 1));
  p->aulPageId[ulSlot] = ztLoadGenGetObjPage(pBlock, p->hwndNotebook, p->hwndNotebook, p->hwndNotebook, 321,
                                             ZTS_PAGE_LAST, szStatus, szTab);
  p->ahwndPage[ulSlot] = pBlock->hwndPage;
  // The refresh needs the page window, so it follows the insertion and is skipped if there is
  // none.
  if (p->ahwndPage[ulSlot]) WinSendMsg(p->ahwndPage[ulSlot], UM_PAGE_REFRESH, nullptr, nullptr);
}

// Each page is added at ZTS_PAGE_LAST, so the order of these calls sets the order of the tabs.
void insertPages(PCNRINSTANCE p) {
  p->aulPageId[CNR_SLOT_GENERAL] = ztsInsertPage(
      p->hwndNotebook, p->hwndNotebook, p->hwndNotebook, CnrGenInfoPagMsgProc, p->hmod, CNR_DLG_GENERAL, p, 385,
      ZTS_PAGE_LAST, "Container Frame Window Title Definition", "General", &p->ahwndPage[CNR_SLOT_GENERAL]);
  insertLinkPage(p, &p->menuPage, CNR_SLOT_MENU, CNR_HLP_MENU, CNR_STR_MENU_STATUS);
  insertLinkPage(p, &p->dataPage, CNR_SLOT_DATA, CNR_HLP_DATA, CNR_STR_DATA_STATUS);
  CnrInsertMessagePage(p);
}

// The order matters: help comes first because pages copy its handle, the load comes before the
// pages that show its data, and the flags and snapshot come after everything that fills fields.
void initDialog(HWND hwnd, PCNRINSTANCE p) {
  WinShowWindow(hwnd, FALSE);
  // Must come before any message to this window, because the dialog procedure gives messages to
  // the default handling while the pointer is null.
  WinSetWindowPtr(hwnd, QWL_USER, p);
  p->hwndDesigner = hwnd;
  // With no separate parent object, the window to be notified is the workbench itself.
  p->fStandAlone = p->launch.hwndNotify == p->launch.hwndWorkbench;
  createHelp(p);
  CnrInitDefaults(p);
  prepareNotebook(p);
  insertProfilePage(p);
  // Sent so that the object is completely loaded before insertPages runs.
  WinSendMsg(hwnd, UM_DESIGNER_LOAD, MPFROMP(&p->launch), nullptr);
  insertPages(p);
  // The objects page comes up first only for an opened file that has one; otherwise the profile
  // page does.
  if (p->ulOpenMode != ZTSN_OPEN_FILE || !p->aulPageId[CNR_SLOT_OBJECTS])
    WinSendMsg(p->hwndNotebook, BKM_TURNTOPAGE, MPFROMLONG(p->ulProfilePageId), nullptr);
  else
    WinSendMsg(p->hwndNotebook, BKM_TURNTOPAGE, MPFROMLONG(p->aulPageId[CNR_SLOT_OBJECTS]), nullptr);

  std::string filter = cnrString(p, CNR_STR_FILTER);
  // Drops the leading "*." of the filter: "*.CNR" is passed as "CNR". A text of two characters or
  // fewer is passed whole.
  ztsAttachFrameToType(hwnd, filter.size() > 2 ? filter.c_str() + 2 : filter.c_str());
  WinLoadMenu(hwnd, p->hmod, CNR_MENU_DESIGNER);
  // Linkage means something only inside a parent object, so a stand-alone designer loses that
  // submenu. The menu has to be loaded before its items are checked.
  if (p->fStandAlone)
    WinSendMsg(menuOf(p), MM_DELETEITEM, MPFROM2SHORT(CNR_MID_LINKAGE, TRUE), nullptr);
  else
    linkageCommand(p, p->cLinkage == 'I');

  for (HWND hwndPage : p->ahwndPage)
    if (hwndPage) WinSendMsg(hwndPage, UM_PAGE_LOADRECORD, nullptr, MPFROMP(&p->cnr));
  // Filling the fields can raise change flags, so they are cleared only after the pages have
  // loaded.
  p->fLinkageChanged = 0;
  dropChanges(p);
  // The pages' first load is no change.
  CnrTakeSnapshot(p);
  p->profile.fChanged = 0;
  p->msgPage.fChanged = 0;
  WinShowWindow(p->hwndNotebook, TRUE);
  WinShowWindow(hwnd, TRUE);
}

// Opens the launched file, or makes a new object that counts as untitled until it is saved.
void loadObject(PCNRINSTANCE p) {
  if (!CnrMakeWorkFileName(p)) zteShowError(0, "Error dblOpen");
  p->ulOpenMode = p->launch.ulOpenMode;
  if (p->ulOpenMode == ZTSN_OPEN_FILE) {
    CnrLoadAtStart(p);
    if (p->cLinkage == 'I')
      setTitle(p, cnrString(p, CNR_STR_INTERNALOBJ));
    else
      setFileTitle(p);
    WinShowWindow(p->hwndDesigner, TRUE);
    WinSetPointer(HWND_DESKTOP, p->hptrArrow);
  } else {
    p->fUntitled = 1;
    // Any linkage other than 'I' is taken as external.
    p->cLinkage = p->launch.cLinkage == 'I' ? 'I' : 'E';
    CnrCreateObject(p);
    // Posted, so the window is shown only after the running initialization has returned to the
    // message loop.
    WinPostMsg(p->hwndDesigner, UM_DESIGNER_SHOW, nullptr, nullptr);
    setTitle(p, cnrString(p, p->cLinkage == 'I' ? CNR_STR_INTERNALOBJ : CNR_STR_UNTITLED));
  }
  dropChanges(p);
}

void helpCommand(PCNRINSTANCE p, ULONG msg) {
  if (p->hwndHelp) WinSendMsg(p->hwndHelp, msg, nullptr, nullptr);
}

MRESULT command(HWND hwnd, PCNRINSTANCE p, USHORT id) {
  switch (id) {
    case CNR_MID_NEW:
      // An unsuccessful save or a cancelled prompt ends the command before the current object is
      // touched.
      if (!promptUnsaved(p)) break;
      CnrNewObject(p);
      titleAfterCommand(p);
      // The prompt may have taken the focus, so it is given back to the designer.
      WinSetFocus(HWND_DESKTOP, hwnd);
      break;
    case CNR_MID_OPEN:
      if (!promptUnsaved(p)) break;
      CnrOpenObject(p, nullptr);
      titleAfterCommand(p);
      WinSetFocus(HWND_DESKTOP, hwnd);
      break;
    case CNR_MID_SAVE:
      // The title is rebuilt only after success, as a failed save leaves the name in force.
      if (CnrSaveObject(p)) titleAfterCommand(p);
      break;
    case CNR_MID_SAVEAS:
      if (CnrSaveObjectAs(p, nullptr)) titleAfterCommand(p);
      break;
    case CNR_MID_INTERNAL:
      linkageCommand(p, TRUE);
      break;
    case CNR_MID_EXTERNAL:
      linkageCommand(p, FALSE);
      break;
    case CNR_MID_HELPINDEX:
    case CNR_MID_HELPINDEX2:
      helpCommand(p, HM_HELP_INDEX);
      break;
    case CNR_MID_GENERALHELP:
      helpCommand(p, HM_EXT_HELP);
      break;
    case CNR_MID_USINGHELP:
      helpCommand(p, HM_DISPLAY_HELP);
      break;
    case CNR_MID_PRODUCTINFO: {
      AboutBlock about;
      memset(&about, 0, sizeof about);
      about.hmodCaller = p->hmod;
      ztSetField(about.szComponent, "Container Designer");
      about.usIconId = CNR_PTR_DESIGNER;
      ztInvokeAboutBox(hwnd, &about);
      break;
    }
    case CNR_MID_SHOWEXAMPLE:
      // A living example window is reused and just gets the focus; a new one is loaded only when
      // the handle is zero or stale.
      if (!p->hwndExample || !WinIsWindow(p->hab, p->hwndExample))
        p->hwndExample = WinLoadDlg(HWND_DESKTOP, hwnd, CnrExampleWndProc, p->hmod, CNR_DLG_EXAMPLE, p);
      if (p->hwndExample) WinSetFocus(HWND_DESKTOP, p->hwndExample);
      break;
    case CNR_MID_CLOSEEXAMPLE:
      destroyExample(p);
      break;
  }
  return nullptr;
}

}  // namespace

// WM_INITDLG is handled ahead of the instance lookup because the pointer is stored during it. The
// handler around the whole body keeps C++ exceptions from passing into the system code that calls
// this procedure.
ZTEXPORT MRESULT CnrDesignNbkMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  if (msg == WM_INITDLG) {
    // The instance arrives as the create parameter InvokeCNR gave to WinDlgBox.
    if (auto* p = static_cast<PCNRINSTANCE>(PVOIDFROMMP(mp2))) initDialog(hwnd, p);
    return MRFROMLONG(TRUE);
  }
  PCNRINSTANCE p = instanceOf(hwnd);
  if (!p) return WinDefDlgProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case UM_DESIGNER_LOAD:
      loadObject(p);
      return nullptr;
    case UM_DESIGNER_SHOW:
      WinShowWindow(hwnd, TRUE);
      WinSetPointer(HWND_DESKTOP, p->hptrArrow);
      return nullptr;
    case UM_PAGE_ENABLE: {
      // Indexed by the view number in mp2: 0 is Icon, 3 is Details, 4 is Tree. The number is
      // unsigned, so a negative one fails the range test as well.
      static const ULONG aulView[] = {CNR_SLOT_ICON, CNR_SLOT_NAME, CNR_SLOT_TEXT, CNR_SLOT_DETAILS, CNR_SLOT_TREE};
      ULONG ulView = LONGFROMMP(mp2);
      if (ulView < 5 && p->ahwndPage[aulView[ulView]]) WinSendMsg(p->ahwndPage[aulView[ulView]], msg, mp1, mp2);
      return nullptr;
    }
    case UM_MINIRECORDS:
      if (p->ahwndPage[CNR_SLOT_VIEWS]) WinSendMsg(p->ahwndPage[CNR_SLOT_VIEWS], msg, mp1, mp2);
      return nullptr;
    case UM_PAGES_CLOSE:
      closePages(p);
      return nullptr;
    case WM_INITMENU:
      if (SHORT1FROMMP(mp1) == CNR_MID_EXAMPLE) {
        // Show and Close are opposites: exactly one of them is enabled, depending on whether the
        // example window exists when the menu opens.
        BOOL fExample = p->hwndExample && WinIsWindow(p->hab, p->hwndExample);
        HWND hwndMenu = static_cast<HWND>(LONGFROMMP(mp2));
        WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(CNR_MID_SHOWEXAMPLE, TRUE),
                   MPFROM2SHORT(MIA_DISABLED, fExample ? MIA_DISABLED : 0));
        WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(CNR_MID_CLOSEEXAMPLE, TRUE),
                   MPFROM2SHORT(MIA_DISABLED, fExample ? 0 : MIA_DISABLED));
      }
      return nullptr;
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == CNR_ID_NOTEBOOK && SHORT2FROMMP(mp1) == CNR_BKN_PAGESELECTED) {
        HWND hwndDrop = p->ahwndPage[CNR_SLOT_DROPINFO];
        ULONG ulNew = LONGFROMMP(mp2);
        // The drop support count may have changed since the page was last seen, so its state is
        // set anew when it comes to the front.
        if (hwndDrop && ulNew == p->aulPageId[CNR_SLOT_DROPINFO])
          WinSendMsg(hwndDrop, UM_PAGE_ENABLE, MPFROMLONG(p->cnr.nSupportItemDrop > 0 ? 1 : 0), nullptr);
      }
      return nullptr;
    case WM_COMMAND:
      return command(hwnd, p, SHORT1FROMMP(mp1));
    case WM_CLOSE:
      // The message does not go on to WinDefDlgProc, so the window stays open whenever a close
      // function returns early.
      if (p->fStandAlone)
        closeStandAlone(p);
      else
        closeFromParent(p);
      return nullptr;
    case WM_SIZE:
      WinSetWindowPos(p->hwndNotebook, 0, 0, 0, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2), SWP_SIZE | SWP_MOVE);
      return nullptr;
    case HM_ERROR:
      ztsHelpError(p->hab, LONGFROMMP(mp1));
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
} catch (...) {
  return nullptr;
}

ZTEXPORT void InvokeCNR(void* pLaunchBlock) try {
  if (!pLaunchBlock) return;
  const auto* pLaunch = static_cast<const DesignerLaunch*>(pLaunchBlock);
  HAB hab = pLaunch->hab;
  // Remembers whether the anchor was made here, since only then may it be terminated here.
  BOOL fOwnAnchor = hab == NULLHANDLE;
  if (fOwnAnchor) hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  PCNRINSTANCE p = nullptr;
  // Committed memory from DosAllocMem starts as zeros, and the handles, flags and atom of the
  // instance depend on that.
  if (DosAllocMem(reinterpret_cast<PPVOID>(&p), sizeof(CNRINSTANCE), PAG_READ | PAG_WRITE | PAG_COMMIT) != 0 || !p) {
    if (hmq) WinDestroyMsgQueue(hmq);
    if (fOwnAnchor) WinTerminate(hab);
    return;
  }
  // The designer works on its own copy and does not need the caller's block after this.
  memcpy(&p->launch, pLaunch, sizeof p->launch);
  p->hmod = p->launch.hmod;
  if (!p->hmod) DosQueryModuleHandle("ZTCNR", &p->hmod);
  p->hab = hab;
  p->hwndWorkbench = p->launch.hwndWorkbench;
  p->hptrWait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
  p->hptrArrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
  WinSetPointer(HWND_DESKTOP, p->hptrWait);
  HWND hwndKey = p->hwndWorkbench ? p->hwndWorkbench : 1;
  // A failed query leaves a null pointer, which the cleanup at the end skips.
  if (ztsGetSystemInfo(hwndKey, &p->pSysInfo) != 0) p->pSysInfo = nullptr;
  if (ztsGetDllInfo(hwndKey, &p->pDllInfo) != 0) p->pDllInfo = nullptr;
  ztsMarkDesignerInUse(p->launch.sClassIndex, p->pSysInfo, 1);

  // Returns only after the dialog is dismissed: 1 from finalEnd, 0 from quickEnd.
  ULONG ulResult = WinDlgBox(HWND_DESKTOP, p->launch.hwndNotify, CnrDesignNbkMsgProc, p->hmod, CNR_DLG_DESIGNER, p);

  ztsMarkDesignerInUse(p->launch.sClassIndex, p->pSysInfo, 0);
  ATOM atom = ulResult == 1 ? p->atomCompletion : 0;
  // With any other result no one receives the atom, so it is deleted here.
  if (ulResult != 1 && p->atomCompletion) WinDeleteAtom(WinQuerySystemAtomTable(), p->atomCompletion);
  // A dialog that never ran (or ended another way) leaves its files behind.
  CnrReleaseFiles(p);
  HWND hwndNotify = p->launch.hwndNotify;
  // Sent before the message queue is destroyed, since sending to a window needs one, and with 0
  // when there is no completion text.
  WinSendMsg(hwndNotify, UM_DESIGNER_END, MPFROMLONG(atom), nullptr);
  if (hmq) WinDestroyMsgQueue(hmq);
  if (fOwnAnchor) WinTerminate(hab);
  if (p->pSysInfo) DosFreeMem(p->pSysInfo);
  if (p->pDllInfo) DosFreeMem(p->pDllInfo);
  // Freed last, because the steps above still read the handles and both information blocks from
  // it.
  DosFreeMem(p);
} catch (...) {}
