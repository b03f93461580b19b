// The container object's persistence: the work file, create, load, open,
// save and save as, and the modified test.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "container/model/cnr_instance.h"
#include "container/model/cnr_messages.h"
#include "pickers/filepicker.h"
#include "pm/dos.h"
#include "pm/memory.h"
#include "pm/resources.h"
#include "pm/win.h"
#include "pm/win_controls.h"
#include "tree/zttree.h"
#include "zte.h"

namespace {

// A string the module lacks comes back empty instead of as an error, so callers use the result
// unchecked; a message built on it just loses its text.
std::string cnrString(PCNRINSTANCE p, ULONG id) { return pm::res::loadString(p->hmod, id).value_or(""); }

// Until the designer window exists the desktop stands in as owner, so load errors can be shown
// during start-up too. The call returns once the user has closed the box.
void showCnrMessage(PCNRINSTANCE p, PCSZ pszText, ULONG flStyle) {
  std::string caption = cnrString(p, CNR_STR_ERROR_TITLE);
  WinMessageBox(HWND_DESKTOP, p->hwndDesigner ? p->hwndDesigner : HWND_DESKTOP, pszText, caption.c_str(), 0,
                MB_OK | MB_MOVEABLE | flStyle);
}

void reportMissingClass(PCNRINSTANCE p, PCSZ pszClass) {
  char szText[512];
  // The resource string is itself the format, so it may take one string argument and no other.
  // Text beyond 511 characters is cut to fit the buffer.
  snprintf(szText, sizeof szText, cnrString(p, CNR_STR_NO_CLASS).c_str(), pszClass);
  showCnrMessage(p, szText, MB_ERROR);
}

void reportUnreadable(PCNRINSTANCE p, PCSZ pszFile) {
  char szText[512];
  snprintf(szText, sizeof szText, cnrString(p, CNR_STR_CANNOT_READ).c_str(), pszFile);
  showCnrMessage(p, szText, MB_ERROR);
}

// The slot is not range-checked and must lie below CNR_PAGE_SLOTS. Callers treat a null handle as
// a page without a window.
HWND page(PCNRINSTANCE p, ULONG ulSlot) { return p->ahwndPage[ulSlot]; }

// WinSendMsg returns after the page has handled the message, and saving relies on that: what a
// page stores is in place before the next step. The page's answer is dropped.
void sendToPage(PCNRINSTANCE p, ULONG ulSlot, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (page(p, ulSlot)) WinSendMsg(page(p, ulSlot), msg, mp1, mp2);
}

void sendToAllPages(PCNRINSTANCE p, ULONG msg, MPARAM mp1, MPARAM mp2) {
  for (ULONG i = 0; i < CNR_PAGE_SLOTS; ++i) sendToPage(p, i, msg, mp1, mp2);
}

void refreshProfile(PCNRINSTANCE p) {
  if (p->hwndProfilePage) WinSendMsg(p->hwndProfilePage, UM_PAGE_REFRESH, nullptr, nullptr);
}

// The link blocks keep their own usChanged marks, which are reset by clearLinkBlock or at the end
// of a successful save, not here.
void clearPageFlags(PCNRINSTANCE p) {
  p->profile.fChanged = 0;
  p->msgPage.fChanged = 0;
  p->drop.fChanged = 0;
}

// The object file name is taken from szExternalFile and not from the header, so that field must be
// settled before this call.
void copyHeaderToProfile(PCNRINSTANCE p) {
  ztSetField(p->profile.szDescription, ztFieldText(p->head.szDescription));
  ztSetField(p->profile.szAuthor, ztFieldText(p->head.szAuthor));
  ztSetField(p->profile.szUserVersionID, ztFieldText(p->head.szUserVersionID));
  ztSetField(p->profile.szCreationTime, ztFieldText(p->head.szCreationTime));
  ztSetField(p->profile.szModificationTime, ztFieldText(p->head.szModificationTime));
  ztSetField(p->profile.szObjectFile, p->szExternalFile);
}

// Zeroing the handle makes a repeated call harmless and tells CnrSaveObject that the file must be
// reopened. The result of the close is lost here, which is why saving closes the file itself.
void closeWorkFile(PCNRINSTANCE p) {
  if (p->hdblWork) dblClose(p->hdblWork);
  p->hdblWork = 0;
}

// Forgets a link held by a page block, with the temporary file of an
// internal one.
void clearLinkBlock(PCOMPONENTSBLOCK pBlock) {
  // Runs before the path is blanked, as the path is the only thing here that names the file. The
  // file of an external link stays on disk; just the reference goes.
  if (pBlock->usLinkage == ZT_CONTAINMENT_INTERNAL && pBlock->szPath[0]) DosDelete(pBlock->szPath);
  pBlock->szName[0] = '\0';
  pBlock->szPath[0] = '\0';
  pBlock->szDescription[0] = '\0';
  pBlock->usLinkage = ZT_CONTAINMENT_EXTERNAL;
  pBlock->usChanged = 0;
}

// Reads a link of the container into a page block. A link whose internal
// object's class is missing is reported; the block shows no link and
// *pfUnread is set, so that Save keeps the stored list.
void readLinkInto(PCNRINSTANCE p, ULONG ulOffset, PCOMPONENTSBLOCK pBlock, ULONG* pfUnread) {
  // Clearing first means that each early return below leaves an empty, unchanged external link,
  // and that the previous link's temporary file is not left behind.
  clearLinkBlock(pBlock);
  *pfUnread = 0;
  Process prc;
  Step step;
  // Looks two levels down: the first Process of the list, then that Process's first Step. If
  // either is absent, the containment is not 'I' or szRequirementsFile is filled, the class test
  // is skipped and CnrReadLink alone decides.
  if (ztReadFirstElement(&p->cnr, ulOffset, &prc, sizeof prc) && prc.szRequirementsFile[0] == '\0' &&
      ztReadFirstElement(&prc, offsetof(Process, lChildList), &step, sizeof step) && step.cContainment == 'I') {
    // The name comes from the file and may fill its whole width, so it is terminated before it is
    // used as a C string.
    ztTerminateField(step.szClassName);
    if (ztsClassIndexByName(step.szClassName) < 0) {
      reportMissingClass(p, step.szClassName);
      *pfUnread = 1;
      return;
    }
  }
  CNRLINK link;
  memset(&link, 0, sizeof link);
  LONG lRead = CnrReadLink(&p->cnr, ulOffset, &link);
  // No link is a normal result: the block stays empty and *pfUnread stays 0, so a save may rewrite
  // the list.
  if (lRead == CNR_LINK_NONE) return;
  // A failed read still copies whatever link holds, which is why link was zeroed beforehand.
  // usChanged remains 0, so a link just read does not count as an edit.
  if (lRead < 0) *pfUnread = 1;
  ztSetField(pBlock->szName, link.szName);
  ztSetField(pBlock->szPath, link.szPath);
  ztSetField(pBlock->szDescription, link.szDescription);
  pBlock->usLinkage = link.usLinkage;
}

// The links and the drop information of the container buffer.
void readLinksAndDrops(PCNRINSTANCE p) {
  readLinkInto(p, offsetof(Container, lMenuObj), &p->menuPage, &p->fMenuUnread);
  readLinkInto(p, offsetof(Container, lReservedList1), &p->dataPage, &p->fDataUnread);
  // Temporary files belonging to the old drop data go before that data is overwritten by the read
  // below.
  CnrDeleteDropTempFiles(&p->drop);
  // The read goes straight into the shared block, so a missing element or one of another type must
  // be wiped to an empty, correctly typed record before the lists are built.
  if (!ztReadFirstElement(&p->cnr, offsetof(Container, lDropList), &p->drop.ddi, sizeof p->drop.ddi) ||
      p->drop.ddi.nType != ZT_TYPE_DRAGDROPINFO) {
    memset(&p->drop.ddi, 0, sizeof p->drop.ddi);
    p->drop.ddi.nType = ZT_TYPE_DRAGDROPINFO;
  }
  CnrBuildDropLists(&p->drop, p->hmod);
}

// Opens the work file and reads the header and the Container. FALSE when
// either is missing.
BOOL openAndRead(PCNRINSTANCE p) {
  // Any earlier handle must be closed already, since it is overwritten here. When the file opens
  // but its content cannot be read, the handle stays open and the caller has to close it. On
  // success p->head and p->cnr are replaced.
  p->hdblWork = dblOpen(p->szWorkFile, DBL_MODE_EXISTING, 0);
  if (p->hdblWork == 0) return FALSE;
  return CnrReadObject(p->hdblWork, &p->head, &p->cnr) == CNR_READ_OK;
}

// The picker for container objects. FALSE when nothing was picked.
BOOL pickFile(PCNRINSTANCE p, BYTE bMode, PSZ pszOut) {
  // pszOut must have room for 256 bytes; it is written only when TRUE is returned.
  FilePickerRequest req;
  FilePickerResult res;
  memset(&req, 0, sizeof req);
  memset(&res, 0, sizeof res);
  req.hwndOwner = p->hwndDesigner;
  ztSetField(req.szTitle, cnrString(p, CNR_STR_OBJECTS));
  ztSetField(req.szFilter, cnrString(p, CNR_STR_FILTER));
  // The current name is proposed for save as alone, and not for an untitled object, which has no
  // file name to offer.
  if (bMode == PICKER_MODE_SAVEAS && !p->fUntitled) ztSetField(req.szInitialPath, p->szExternalFile);
  req.fObjectFiles = 1;
  req.bMode = bMode;
  if (xvInvokePicker(&req, &res) == 0 || res.usResult != 1 || res.szFileName[0] == '\0') return FALSE;
  ztTerminateField(res.szDirectory);
  ztTerminateField(res.szFileName);
  std::string path = std::string(res.szDirectory) + res.szFileName;
  // A path of 255 characters fits the caller's 256 bytes with its terminator; one of 256 is turned
  // down just like a cancelled picker.
  if (path.size() > 255) return FALSE;
  ztSetField(pszOut, 256, path.c_str());
  return TRUE;
}

// ViewInfo is byte-packed, so memcmp meets no padding. It does compare bytes behind a string's
// terminator, so these count as a difference as well.
BOOL viewsDiffer(PCNRINSTANCE p) {
  for (const CNRVIEWSTATE* v : {&p->iconView, &p->nameView, &p->textView, &p->detailsView, &p->treeView})
    if (memcmp(&v->work, &v->snap, sizeof(ViewInfo)) != 0) return TRUE;
  return FALSE;
}

// A page's change mark, asked of the page (a scratch copy of its block
// receives the answer).
BOOL componentChanged(HWND hwndPage, const ComponentsBlock* pBlock) {
  // Without a window nobody can have newer data than the block, so its own mark answers. With one,
  // the scratch copy keeps a mere test from altering the block that a save will use.
  if (!hwndPage) return pBlock->usChanged != 0;
  ComponentsBlock scratch;
  memcpy(&scratch, pBlock, sizeof scratch);
  WinSendMsg(hwndPage, UM_PAGE_QUERY, MPFROMP(&scratch), nullptr);
  return scratch.usChanged != 0;
}

}  // namespace

// Needs the module, window and info handles in p set beforehand, as the drop block receives copies
// of them. p->cnr is not filled here: CnrCreateObject copies cnrDefault into it, so this must run
// first. Giving work and snap the same value makes the views start out unmodified.
void CnrInitDefaults(PCNRINSTANCE p) {
  memset(&p->head, 0, sizeof p->head);
  p->head.nType = ZT_TYPE_OBJHEAD;
  CnrDefaultContainer(&p->cnrDefault);
  for (CNRVIEWSTATE* v : {&p->iconView, &p->nameView, &p->textView, &p->detailsView, &p->treeView}) {
    CnrDefaultViewInfo(&v->def);
    v->work = v->def;
    v->snap = v->def;
  }
  p->drop.hmod = p->hmod;
  p->drop.hab = p->hab;
  p->drop.hwndWorkbench = p->hwndWorkbench;
  p->drop.pSysInfo = p->pSysInfo;
  p->drop.pDllInfo = p->pDllInfo;
  p->drop.ulHelpPanel = CNR_HLP_DROPINFO;
}

// Turns the helper's 0 for success into TRUE. The name must exist before an object is created or
// loaded, since both write to szWorkFile.
BOOL CnrMakeWorkFileName(PCNRINSTANCE p) { return ztsMakeTempFileName(p->szWorkFile, ".CNR", 0, p->pDllInfo) == 0; }

// Sets the baseline that CnrContainerEdited compares with. fRecorded has to be cleared along with
// it, or the object would go on counting as modified although nothing differs. fModified itself is
// left to the caller.
void CnrTakeSnapshot(PCNRINSTANCE p) {
  memcpy(&p->cnrSnapshot, &p->cnr, sizeof p->cnr);
  for (CNRVIEWSTATE* v : {&p->iconView, &p->nameView, &p->textView, &p->detailsView, &p->treeView}) v->snap = v->work;
  p->fRecorded = 0;
}

// Expects the old work file to be closed and p->head to be zeroed with its type set. After a file
// error it carries on, so memory still holds a complete default object while FALSE tells of the
// failure.
BOOL CnrCreateObject(PCNRINSTANCE p) {
  BOOL fOk = TRUE;
  p->hdblWork = dblOpen(p->szWorkFile, DBL_MODE_CREATE, 0);
  if (p->hdblWork == 0) {
    zteShowError(0, "Error dblOpen");
    fOk = FALSE;
  } else {
    p->head.lRecID = static_cast<LONG>(ztsNewRecordId());
    // The two calls report differently: dblAttachSchema gives 0 for success, dblWriteHeader 0 for
    // failure. The header is written only once the schema is attached.
    if (dblAttachSchema(p->hmod, p->hdblWork) != 0 || dblWriteHeader(p->hdblWork, &p->head, sizeof p->head) == 0) {
      zteShowError(0, "Error writing structure to data file");
      fOk = FALSE;
    }
  }
  memcpy(&p->cnr, &p->cnrDefault, sizeof p->cnr);
  memcpy(&p->cnrSnapshot, &p->cnrDefault, sizeof p->cnr);
  // The new id makes p->cnr differ from the snapshot copied above; CnrTakeSnapshot at the end
  // evens this out. The record hangs in the header's child list, so the header has to be written
  // first.
  p->cnr.lRecID = static_cast<LONG>(ztsNewRecordId());
  if (fOk && dblAppendRecord(&p->head, offsetof(ObjHead, lChildList), &p->cnr, sizeof p->cnr) == 0) {
    zteShowError(0, "Error writing structure to data file");
    fOk = FALSE;
  }
  for (PSZ psz : {p->profile.szDescription, p->profile.szAuthor, p->profile.szUserVersionID, p->profile.szCreationTime,
                  p->profile.szModificationTime})
    psz[0] = '\0';
  p->profile.szObjectFile[0] = '\0';
  CnrDeleteDropTempFiles(&p->drop);
  memset(&p->drop.ddi, 0, sizeof p->drop.ddi);
  p->drop.ddi.nType = ZT_TYPE_DRAGDROPINFO;
  CnrBuildDropLists(&p->drop, p->hmod);
  clearPageFlags(p);
  refreshProfile(p);
  CnrTakeSnapshot(p);
  return fOk;
}

BOOL CnrLoadAtStart(PCNRINSTANCE p) {
  // Any launch value other than 'I' is treated as external.
  p->cLinkage = p->launch.cLinkage == 'I' ? 'I' : 'E';
  ztSetField(p->szExternalFile, ztFieldText(p->launch.szFileName));
  p->fUntitled = 0;
  char szSource[256];
  // Keeps the source name for the error message and the time lookup, because szExternalFile is
  // blanked below for an internal object.
  ztSetField(szSource, p->szExternalFile);
  // Editing happens on a copy; the source file is left alone until a save copies the work file
  // back.
  BOOL fRead = dblCopyFile(p->szWorkFile, szSource) == 0;
  if (p->cLinkage != 'E') {
    p->szExternalFile[0] = '\0';
    p->fUntitled = 1;
  }
  fRead = fRead && openAndRead(p);
  if (!fRead) {
    // Nothing of the file is claimed: the designer holds a new untitled
    // object, never one under the file's name.
    reportUnreadable(p, szSource);
    // openAndRead may have failed with the file open, and CnrCreateObject is about to create a
    // file of the same name.
    closeWorkFile(p);
    p->szExternalFile[0] = '\0';
    p->fUntitled = 1;
    p->ulOpenMode = 0;
    memset(&p->head, 0, sizeof p->head);
    p->head.nType = ZT_TYPE_OBJHEAD;
    CnrCreateObject(p);
    // On the new, empty container this clears both link blocks and their unread flags and builds
    // empty drop lists.
    readLinksAndDrops(p);
    return FALSE;
  }
  char szFull[260] = "";
  LONG lFound = ztsFindObjectFile(szSource, szFull, sizeof szFull);
  // Must precede copyHeaderToProfile, which passes the modification time on to the profile.
  if (p->cLinkage == 'E' && (lFound == 0 || lFound == 3)) ztSetObjHeadModTime(p->head.szModificationTime, szFull);
  copyHeaderToProfile(p);
  readLinksAndDrops(p);
  clearPageFlags(p);
  refreshProfile(p);
  CnrTakeSnapshot(p);
  return TRUE;
}

BOOL CnrNewObject(PCNRINSTANCE p) {
  // The file is closed first because DosDelete fails on a file that is still open.
  closeWorkFile(p);
  DosDelete(p->szWorkFile);
  p->fModified = 0;
  p->drop.fChanged = 0;
  p->fUntitled = 1;
  p->ulOpenMode = 0;
  p->szExternalFile[0] = '\0';
  memset(&p->head, 0, sizeof p->head);
  p->head.nType = ZT_TYPE_OBJHEAD;
  BOOL fOk = CnrCreateObject(p);

  clearLinkBlock(&p->menuPage);
  clearLinkBlock(&p->dataPage);
  p->fMenuUnread = 0;
  p->fDataUnread = 0;
  sendToPage(p, CNR_SLOT_MENU, UM_PAGE_REFRESH, nullptr, nullptr);
  sendToPage(p, CNR_SLOT_DATA, UM_PAGE_REFRESH, nullptr, nullptr);
  sendToPage(p, CNR_SLOT_MESSAGES, UM_PAGE_REFRESH, nullptr, nullptr);

  // The drop page is told to remove its temporary files while the lists still exist; they are
  // freed two steps later.
  sendToPage(p, CNR_SLOT_DROPINFO, UM_DROP_DELETETEMP, nullptr, nullptr);
  CnrDeleteDropTempFiles(&p->drop);
  CnrFreeDropLists(&p->drop);
  memset(&p->drop.ddi, 0, sizeof p->drop.ddi);
  p->drop.ddi.nType = ZT_TYPE_DRAGDROPINFO;
  CnrBuildDropLists(&p->drop, p->hmod);

  // The working views go back to their defaults before the pages are told to load.
  for (CNRVIEWSTATE* v : {&p->iconView, &p->nameView, &p->textView, &p->detailsView, &p->treeView}) v->work = v->def;
  sendToAllPages(p, UM_PAGE_LOADRECORD, nullptr, MPFROMP(&p->cnr));
  if (p->hwndNotebook && p->ulProfilePageId)
    WinSendMsg(p->hwndNotebook, BKM_TURNTOPAGE, MPFROMLONG(p->ulProfilePageId), nullptr);
  p->fLinkageChanged = 1;
  // Reset a second time because the messages sent above let pages run code that may have set these
  // marks.
  p->fModified = 0;
  p->drop.fChanged = 0;
  clearPageFlags(p);
  // Taken after the pages' load, so what a page writes at load is no change.
  CnrTakeSnapshot(p);
  return fOk;
}

BOOL CnrOpenObject(PCNRINSTANCE p, PCSZ pszFile) {
  char szPicked[256];
  // The file is chosen before anything is touched, so cancelling the picker leaves the current
  // object as it was.
  if (pszFile)
    ztSetField(szPicked, pszFile);
  else if (!pickFile(p, PICKER_MODE_OPEN, szPicked))
    return FALSE;
  p->cLinkage = 'E';
  // Resets pages, links, drop data and flags in one go. The fresh work file it creates is then
  // thrown away to make room for the copy of the picked file.
  CnrNewObject(p);
  closeWorkFile(p);
  DosDelete(p->szWorkFile);
  BOOL fRead = dblCopyFile(p->szWorkFile, szPicked) == 0 && openAndRead(p);
  if (!fRead) {
    reportUnreadable(p, szPicked);
    closeWorkFile(p);
    // The failed read may have left parts of the file in p->head and p->cnr, so the object is
    // reset once more and ends up new and untitled.
    CnrNewObject(p);
    return FALSE;
  }
  // Set only after a successful read, since CnrNewObject blanks it, and ahead of
  // copyHeaderToProfile, which shows it.
  ztSetField(p->szExternalFile, szPicked);
  readLinksAndDrops(p);
  sendToAllPages(p, UM_PAGE_LOADRECORD, nullptr, MPFROMP(&p->cnr));
  for (ULONG ulSlot : {CNR_SLOT_MESSAGES, CNR_SLOT_MENU, CNR_SLOT_DATA})
    sendToPage(p, ulSlot, UM_PAGE_REFRESH, nullptr, nullptr);
  copyHeaderToProfile(p);
  clearPageFlags(p);
  refreshProfile(p);
  if (p->hwndNotebook && p->aulPageId[CNR_SLOT_STYLES])
    WinSendMsg(p->hwndNotebook, BKM_TURNTOPAGE, MPFROMLONG(p->aulPageId[CNR_SLOT_STYLES]), nullptr);
  p->fModified = 0;
  p->fUntitled = 0;
  p->ulOpenMode = 0;
  p->fLinkageChanged = 1;
  CnrTakeSnapshot(p);
  return TRUE;
}

BOOL CnrSaveObject(PCNRINSTANCE p) {
  if (p->hwndProfilePage) WinSendMsg(p->hwndProfilePage, UM_PAGE_QUERY, MPFROMP(&p->profile), nullptr);
  // Recording the profile change keeps the object modified should the save be cancelled or fail
  // further on.
  if (p->profile.fChanged) {
    p->fModified = 1;
    p->fRecorded = 1;
  }
  ztSetField(p->head.szDescription, ztFieldText(p->profile.szDescription));
  ztSetField(p->head.szAuthor, ztFieldText(p->profile.szAuthor));
  ztSetField(p->head.szUserVersionID, ztFieldText(p->profile.szUserVersionID));
  // CnrSaveObjectAs clears fUntitled and calls back here, so the detour is taken once. A cancelled
  // picker ends the save with FALSE.
  if (p->fUntitled) return CnrSaveObjectAs(p, nullptr);
  if (!p->hdblWork && !openAndRead(p)) {
    zteShowError(0, "Error dblOpen");
    return FALSE;
  }

  WinSetPointer(HWND_DESKTOP, p->hptrWait);
  BOOL fOk = TRUE;
  sendToPage(p, CNR_SLOT_OBJECTS, UM_PAGE_STORERECORDS, nullptr, nullptr);
  struct View {
    SHORT nSupported;
    ULONG ulList;
    ULONG ulSlot;
  };
  const View views[] = {{p->cnr.nIconView, offsetof(Container, lIconViewList), CNR_SLOT_ICON},
                        {p->cnr.nNameView, offsetof(Container, lNameViewList), CNR_SLOT_NAME},
                        {p->cnr.nTextView, offsetof(Container, lTextViewList), CNR_SLOT_TEXT},
                        {p->cnr.nDetailView, offsetof(Container, lDetailViewList), CNR_SLOT_DETAILS},
                        {p->cnr.nTreeView, offsetof(Container, lTreeViewList), CNR_SLOT_TREE}};
  // A supported view is stored by its page, and without a page window its stored list stays
  // untouched. The list of an unsupported view is emptied, so switching a view off drops its
  // records at the next save.
  for (const View& v : views) {
    if (v.nSupported)
      sendToPage(p, v.ulSlot, UM_PAGE_STORERECORDS, nullptr, nullptr);
    else if (dblClearList(&p->cnr, static_cast<USHORT>(v.ulList)) == 0)
      fOk = FALSE;
  }
  // The message page replaces the links it owns; records it leaves
  // unchanged stay in the list.
  if (p->fMessagePage) sendToPage(p, CNR_SLOT_MESSAGES, UM_MSGPAGE_APPEND, nullptr, nullptr);

  if (page(p, CNR_SLOT_MENU)) WinSendMsg(page(p, CNR_SLOT_MENU), UM_PAGE_QUERY, MPFROMP(&p->menuPage), nullptr);
  // An unread link is written over only if the user changed it, for example by picking a new menu.
  // The write stands left of fOk so that an earlier failure does not skip it.
  if (!p->fMenuUnread || p->menuPage.usChanged)
    fOk = CnrWriteLink(&p->cnr, offsetof(Container, lMenuObj), CNR_CLASS_MENU, p->menuPage.szName, p->menuPage.szPath,
                       p->menuPage.szDescription, static_cast<CHAR>(p->menuPage.usLinkage)) >= 0 &&
          fOk;
  if (page(p, CNR_SLOT_DATA)) WinSendMsg(page(p, CNR_SLOT_DATA), UM_PAGE_QUERY, MPFROMP(&p->dataPage), nullptr);
  if (!p->fDataUnread || p->dataPage.usChanged)
    fOk = CnrWriteLink(&p->cnr, offsetof(Container, lReservedList1), CNR_CLASS_DATAOBJ, p->dataPage.szName,
                       p->dataPage.szPath, p->dataPage.szDescription, static_cast<CHAR>(p->dataPage.usLinkage)) >= 0 &&
          fOk;

  // A drop list with an action that could not be read stays as stored
  // while its page holds no change.
  if (p->cnr.nSupportItemDrop != 1 || !p->drop.fIncomplete || p->drop.fChanged) {
    if (dblClearList(&p->cnr, offsetof(Container, lDropList)) == 0) fOk = FALSE;
    if (p->cnr.nSupportItemDrop == 1) {
      sendToPage(p, CNR_SLOT_DROPINFO, UM_PAGE_QUERY, MPFROMP(&p->drop), nullptr);
      fOk = CnrWriteDropInfo(&p->cnr, offsetof(Container, lDropList), &p->drop) && fOk;
      p->drop.fIncomplete = 0;
    }
  }
  if (p->cnr.nHasContTitle) sendToPage(p, CNR_SLOT_TITLE, UM_PAGE_STOREFIELDS, nullptr, nullptr);
  sendToPage(p, CNR_SLOT_GENERAL, UM_PAGE_STOREFIELDS, nullptr, nullptr);
  // Comes after the title and general pages have stored their fields, so that those reach the
  // record in the same save.
  if (dblUpdateRecord(&p->cnr) == 0) fOk = FALSE;
  CnrSetHeaderLabels(&p->head, p->cLinkage, p->szExternalFile);
  if (dblWriteHeader(p->hdblWork, &p->head, sizeof p->head) == 0) fOk = FALSE;
  // The work file must be closed before it is copied, and a failed close counts as a failed save.
  // The handle is zeroed because openAndRead sets a new one below.
  if (dblClose(p->hdblWork) == 0) fOk = FALSE;
  p->hdblWork = 0;
  // The object's file is replaced only by a complete work file.
  fOk = fOk && dblCopyFile(p->szExternalFile, p->szWorkFile) == 0;
  if (!fOk) zteShowError(0, "dblWrite error");
  if (fOk && p->cLinkage == 'E' && p->szExternalFile[0]) {
    ATOM atom = WinAddAtom(WinQuerySystemAtomTable(), p->szExternalFile);
    // The file name travels as a system atom, since a posted message carries just numbers. Once
    // posted, the atom is the receiver's to delete; if posting fails, it is deleted here.
    if (atom && !WinPostMsg(p->hwndWorkbench, UM_FILE_SAVED, MPFROMLONG(atom), nullptr))
      WinDeleteAtom(WinQuerySystemAtomTable(), atom);
  }
  // Reopened after success and failure alike, so that editing can go on. This also reloads p->head
  // and p->cnr, which is why the snapshot is taken afterwards.
  if (!openAndRead(p)) zteShowError(0, "Error dblOpen");
  // An internal object outside stand-alone use keeps its modified state even after a good save:
  // neither branch runs, as cLinkage is 'I' and fOk is TRUE.
  if (fOk && (p->fStandAlone || p->cLinkage == 'E')) {
    p->fModified = 0;
    clearPageFlags(p);
    CnrTakeSnapshot(p);
    sendToPage(p, CNR_SLOT_MENU, UM_COMPONENT_SAVED, nullptr, nullptr);
    sendToPage(p, CNR_SLOT_DATA, UM_COMPONENT_SAVED, nullptr, nullptr);
    p->menuPage.usChanged = 0;
    p->dataPage.usChanged = 0;
  } else if (!fOk) {
    p->fModified = 1;
    p->fRecorded = 1;
  }
  WinSetPointer(HWND_DESKTOP, p->hptrArrow);
  if (p->hwndDesigner) WinSetFocus(HWND_DESKTOP, p->hwndDesigner);
  return fOk;
}

// Without pszFile the user is asked, and a cancel changes nothing. Otherwise the object becomes
// external under the new name, whatever its linkage was.
BOOL CnrSaveObjectAs(PCNRINSTANCE p, PCSZ pszFile) {
  char szPicked[256];
  if (pszFile)
    ztSetField(szPicked, pszFile);
  else if (!pickFile(p, PICKER_MODE_SAVEAS, szPicked))
    return FALSE;
  p->cLinkage = 'E';
  ztSetField(p->szExternalFile, szPicked);
  // Has to be cleared before CnrSaveObject is called, which would otherwise come straight back
  // here and ask for a name again.
  p->fUntitled = 0;
  if (p->hwndDesigner) {
    HWND hwndMenu = WinWindowFromID(p->hwndDesigner, FID_MENU);
    WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(CNR_MID_EXTERNAL, TRUE), MPFROM2SHORT(MIA_CHECKED, MIA_CHECKED));
    WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(CNR_MID_INTERNAL, TRUE), MPFROM2SHORT(MIA_CHECKED, 0));
  }
  // The saved copy counts as newly created: it gets a fresh creation time and an empty
  // modification time. CnrSaveObject takes only description, author and version from the profile,
  // so these times are not overwritten by it.
  ztSetObjHeadCreateTime(p->head.szCreationTime);
  memset(p->head.szModificationTime, 0, sizeof p->head.szModificationTime);
  return CnrSaveObject(p);
}

void CnrContainerEdited(PCNRINSTANCE p) {
  // Worked out afresh on each call, so an edit that is undone by hand clears the mark again. With
  // fRecorded set it stays, because changes outside p->cnr and the views cannot be found by
  // comparing.
  p->fModified = memcmp(&p->cnr, &p->cnrSnapshot, sizeof p->cnr) != 0 || viewsDiffer(p) || p->fRecorded;
}

BOOL CnrTestModified(PCNRINSTANCE p) {
  if (p->hwndProfilePage) {
    ProfileBlock scratch;
    memcpy(&scratch, &p->profile, sizeof scratch);
    WinSendMsg(p->hwndProfilePage, UM_PAGE_QUERY, MPFROMP(&scratch), nullptr);
    // Only the mark is taken over from the scratch copy; the texts stay in the page until a save
    // fetches them.
    if (scratch.fChanged) p->profile.fChanged = 1;
  }
  // A change found here sticks through fRecorded until the next snapshot. The tests stop at the
  // first hit, so the link pages are asked only while nothing else has changed.
  if (p->profile.fChanged || p->msgPage.fChanged || p->drop.fChanged ||
      componentChanged(page(p, CNR_SLOT_MENU), &p->menuPage) || componentChanged(page(p, CNR_SLOT_DATA), &p->dataPage))
    p->fRecorded = 1;
  CnrContainerEdited(p);
  return p->fModified != 0;
}

// Closing comes first so that the work file can be deleted; the name is tested because it may
// never have been made. Temporary files of internal links and drop actions go too.
void CnrReleaseFiles(PCNRINSTANCE p) {
  closeWorkFile(p);
  if (p->szWorkFile[0]) DosDelete(p->szWorkFile);
  clearLinkBlock(&p->menuPage);
  clearLinkBlock(&p->dataPage);
  CnrDeleteDropTempFiles(&p->drop);
  CnrFreeDropLists(&p->drop);
}
