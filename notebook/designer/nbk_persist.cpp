// Create, load, open and save of the notebook object: all edits go to a work
// file in the temporary folder; Save writes the pages' parts into it and
// copies it to the object's file.
#include <cstddef>
#include <cstring>

#include "notebook/designer/nbk_designer.h"
#include "pm/dos.h"
#include "pm/win.h"
#include "zte.h"
#include "ztsn.h"

NBKSTATE nbkState;

namespace {

NBKSTATE& s = nbkState;

void readObject() {
  if (NbkReadObject(s.hdbl, &s.head, &s.nbk) == NBK_READ_NOHEADER) NbkResetDefaults(s.hmod, &s.head, &s.nbk);
}

BOOL openWorkFile(ULONG ulMode) {
  s.hdbl = dblOpen(s.szWorkFile, ulMode, 0);
  if (s.hdbl == 0) {
    zteShowError(0, "Error dblOpen");
    return FALSE;
  }
  readObject();
  return TRUE;
}

void closeWorkFile() {
  if (s.hdbl != 0) dblClose(s.hdbl);
  s.hdbl = 0;
}

// The message page works on a copy of the notebook buffer in the shared
// arena: the copy names the stored record, so its list is the record's.
void messagesToPage() {
  if (s.pBrowserRecord != nullptr) memcpy(s.pBrowserRecord, &s.nbk, sizeof s.nbk);
}

void messagesFromPage() {
  if (s.pBrowserRecord != nullptr) memcpy(&s.nbk, s.pBrowserRecord, sizeof s.nbk);
}

void dataToPage() {
  if (s.pData == nullptr) return;
  ztSetField(s.pData->szName, s.data.szName);
  ztSetField(s.pData->szPath, s.data.szPath);
  ztSetField(s.pData->szDescription, s.data.szDescription);
  s.pData->usLinkage = s.data.usLinkage == 'I' ? 'I' : 'E';
  s.pData->usChanged = 0;
}

// Asks the data page for its link; TRUE when the page is there. *pfChanged
// receives its change mark.
BOOL dataFromPage(BOOL fTake, ULONG* pfChanged) {
  if (s.pData == nullptr || s.ahwndPages[NBK_PAGE_DATA] == 0) return FALSE;
  ComponentsBlock out;
  memcpy(&out, s.pData, sizeof out);
  NbkSendPage(NBK_PAGE_DATA, UM_PAGE_QUERY, MPFROMP(&out), 0);
  if (pfChanged != nullptr) *pfChanged = out.usChanged;
  if (!fTake) return TRUE;
  const BOOL fOther = strcmp(ztFieldText(out.szPath).data(), s.data.szPath) != 0 ||
                      strcmp(ztFieldText(out.szName).data(), s.data.szName) != 0;
  ztSetField(s.data.szName, ztFieldText(out.szName));
  ztSetField(s.data.szPath, ztFieldText(out.szPath));
  ztSetField(s.data.szDescription, ztFieldText(out.szDescription));
  s.data.usLinkage = out.usLinkage == 'I' ? 'I' : 'E';
  if (fOther) s.data.fKeepStored = 0;  // another object was chosen: the stored link goes
  ztSetField(s.pData->szName, s.data.szName);
  ztSetField(s.pData->szPath, s.data.szPath);
  ztSetField(s.pData->szDescription, s.data.szDescription);
  s.pData->usLinkage = s.data.usLinkage;
  return TRUE;
}

void refreshPages() {
  for (ULONG i = 0; i < NBK_PAGE_COUNT; ++i)
    if (i != NBK_PAGE_DATA && i != NBK_PAGE_MESSAGES) NbkSendPage(i, UM_NBK_REFRESH, 0, 0);
  NbkRefreshSharedPages();
}

void loadDataLink() {
  NbkReleaseDataTemp(TRUE);
  NbkLoadDataLink(s.hmod, &s.nbk, &s.data);
  if (s.data.usLinkage == 'I') ztSetField(s.szDataTemp, s.data.szPath);
}

void postFileSaved(PCSZ pszFile) {
  ATOM atom = WinAddAtom(WinQuerySystemAtomTable(), pszFile);
  if (atom != 0) WinPostMsg(s.hwndWorkbench, UM_FILE_SAVED, MPFROMLONG(atom), 0);
}

}  // namespace

MRESULT NbkSendPage(ULONG ulPage, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (ulPage >= NBK_PAGE_COUNT || s.ahwndPages[ulPage] == 0) return 0;
  return WinSendMsg(s.ahwndPages[ulPage], msg, mp1, mp2);
}

void NbkRefreshSharedPages() {
  messagesToPage();
  if (s.pBrowser != nullptr) s.pBrowser->fChanged = 0;
  NbkSendPage(NBK_PAGE_MESSAGES, UM_PAGE_REFRESH, 0, 0);
  dataToPage();
  NbkSendPage(NBK_PAGE_DATA, UM_PAGE_REFRESH, 0, 0);
}

void NbkTakeSnapshots() {
  memcpy(&s.nbkSnapshot, &s.nbk, sizeof s.nbk);
  memcpy(&s.headSnapshot, &s.head, sizeof s.head);
}

void NbkReset() {
  NbkResetDefaults(s.hmod, &s.head, &s.nbk);
  NbkTakeSnapshots();
}

BOOL NbkBufferChanged() { return memcmp(&s.nbk, &s.nbkSnapshot, sizeof s.nbk) != 0; }

void NbkFoldPageFlags() {
  if (s.pBrowser != nullptr && s.pBrowser->fChanged) s.fMessagesChanged = 1;
  ULONG fDataChanged = 0;
  dataFromPage(FALSE, &fDataChanged);
  if (s.profile.fChanged || s.fMessagesChanged || fDataChanged) s.fModified = 1;
  // Pages that recompute the flag from the buffer: an edit they have not
  // reported yet (a title not yet left, a reset) still counts.
  NbkSendPage(NBK_PAGE_GENERAL, UM_NBK_STORETITLE, 0, 0);
  if (NbkBufferChanged()) s.fModified = 1;
}

void NbkMakeWorkFileName() {
  char szFilter[16];
  if (WinLoadString(s.hab, s.hmod, NBK_STR_FILTER, sizeof szFilter, szFilter) <= 0) ztSetField(szFilter, "*.NBK");
  const char* pDot = strchr(szFilter, '.');
  ztsMakeTempFileName(s.szWorkFile, pDot != nullptr ? pDot : ".NBK", 0, s.pDllInfo);
}

void NbkProfileFromHeader() {
  ztSetField(s.profile.szDescription, ztFieldText(s.head.szDescription));
  ztSetField(s.profile.szAuthor, ztFieldText(s.head.szAuthor));
  ztSetField(s.profile.szUserVersionID, ztFieldText(s.head.szUserVersionID));
  ztSetField(s.profile.szCreationTime, ztFieldText(s.head.szCreationTime));
  ztSetField(s.profile.szModificationTime, ztFieldText(s.head.szModificationTime));
  ztSetField(s.profile.szObjectFile, s.szExternalFile);
  if (s.profile.hwndPage != 0) WinSendMsg(s.profile.hwndPage, UM_PAGE_REFRESH, 0, 0);
}

void NbkCreateNew() {
  NbkReset();
  s.hdbl = dblOpen(s.szWorkFile, DBL_MODE_CREATE, 0);
  if (s.hdbl == 0) {
    zteShowError(0, "Error dblOpen");
  } else {
    if (dblWriteHeader(s.hdbl, &s.head, sizeof s.head) == 0) zteShowError(0, "Error writing structure to data file");
    dblAttachSchema(s.hmod, s.hdbl);
    s.nbk.lRecID = static_cast<LONG>(ztsNewRecordId());
    if (dblAppendRecord(&s.head, offsetof(ObjHead, lChildList), &s.nbk, sizeof s.nbk) == 0)
      zteShowError(0, "Error writing structure to data file");
  }
  refreshPages();
  NbkTakeSnapshots();
}

void NbkLoadObject(PCSZ pszFile, CHAR cLinkage) {
  NbkReset();
  s.cLinkage = cLinkage == 'I' ? 'I' : 'E';
  dblCopyFile(s.szWorkFile, pszFile);
  if (s.cLinkage != 'E') {
    s.szExternalFile[0] = '\0';
    s.fUntitled = 1;
  } else {
    ztSetField(s.szExternalFile, pszFile);
    s.fUntitled = 0;
  }
  openWorkFile(DBL_MODE_EXISTING);
  char szFound[260];
  LONG lFound = ztsFindObjectFile(s.szExternalFile, szFound, sizeof szFound);
  if (s.szExternalFile[0] != '\0' && (lFound == 0 || lFound == 3))
    ztSetObjHeadModTime(s.head.szModificationTime, s.szExternalFile);
  NbkProfileFromHeader();
  loadDataLink();
  refreshPages();
  NbkTakeSnapshots();
}

void NbkOpenObject(PCSZ pszFile) {
  NbkDiscardWorkFile();
  ztSetField(s.szExternalFile, pszFile);
  dblCopyFile(s.szWorkFile, s.szExternalFile);
  openWorkFile(DBL_MODE_UPDATE);
  memcpy(&s.nbkSnapshot, &s.nbk, sizeof s.nbk);
  refreshPages();
  NbkProfileFromHeader();
  loadDataLink();
  NbkTakeSnapshots();
  s.cLinkage = 'E';
  s.fUntitled = 0;
}

BOOL NbkSave(BOOL fForceExternal) {
  // 1: the profile page's fields.
  if (s.profile.fChanged) {
    s.fModified = 1;
    if (s.profile.hwndPage != 0) WinSendMsg(s.profile.hwndPage, UM_PAGE_QUERY, MPFROMP(&s.profile), 0);
    ztSetField(s.head.szDescription, ztFieldText(s.profile.szDescription));
    ztSetField(s.head.szAuthor, ztFieldText(s.profile.szAuthor));
    ztSetField(s.head.szUserVersionID, ztFieldText(s.profile.szUserVersionID));
  }
  // 2: an untitled object needs a name first.
  if (s.fUntitled && !fForceExternal) return FALSE;

  // 3: the pages store their parts.
  NbkSendPage(NBK_PAGE_PAGES, UM_NBK_STOREPAGES, 0, 0);
  NbkSendPage(NBK_PAGE_GENERAL, UM_NBK_STORETITLE, 0, 0);
  dataFromPage(TRUE, nullptr);

  // 4: the data-object link; an internal object's file stays for the next save.
  NbkWriteDataLink(s.hmod, &s.nbk, &s.data);
  NbkReleaseDataTemp(FALSE);

  // 5: the message links, only when the message page is there to give them;
  // without it every link stays as loaded.
  if (s.ahwndPages[NBK_PAGE_MESSAGES] != 0 && s.pBrowserRecord != nullptr) {
    // The page replaces the links it shows; those of a kept type stay.
    messagesToPage();
    NbkSendPage(NBK_PAGE_MESSAGES, UM_MSGPAGE_APPEND, 0, 0);
    messagesFromPage();
  }

  // 6: the records.
  if (dblUpdateRecord(&s.nbk) == 0) zteShowError(0, "Error writing structure to data file");
  const BOOL fExternal = s.cLinkage == 'E' || fForceExternal;
  NbkSetHeaderLabels(s.hmod, &s.head, fExternal, s.szExternalFile);
  if (s.hdbl != 0 && dblWriteHeader(s.hdbl, &s.head, sizeof s.head) == 0)
    zteShowError(0, "Error writing structure to data file");
  NbkTakeSnapshots();

  // 7, 8: the copy; a copy that failed is shown and the object stays modified.
  closeWorkFile();
  BOOL fWritten = dblCopyFile(s.szExternalFile, s.szWorkFile) == 0;
  if (!fWritten) zteShowError(0, "dblWrite error");
  if (fWritten && fExternal) postFileSaved(s.szExternalFile);

  // 9: back to editing; the records read again name the reopened file.
  BOOL fReopened = openWorkFile(DBL_MODE_UPDATE);
  if (fReopened) NbkTakeSnapshots();

  // 10
  if (fWritten && fReopened && (s.fStandAlone || s.cLinkage == 'E' || fForceExternal)) {
    s.fModified = 0;
    s.profile.fChanged = 0;
    s.fMessagesChanged = 0;
    if (s.pBrowser != nullptr) s.pBrowser->fChanged = 0;
    if (s.profile.hwndPage != 0) WinSendMsg(s.profile.hwndPage, UM_PROFILE_CLEARMODIFIED, 0, 0);
    NbkSendPage(NBK_PAGE_DATA, UM_COMPONENT_SAVED, 0, 0);
  } else if (!fWritten || !fReopened) {
    s.fModified = 1;
  }
  return TRUE;
}

void NbkSaveAs(PCSZ pszFile) {
  s.cLinkage = 'E';
  ztSetField(s.szExternalFile, pszFile);
  s.fUntitled = 0;
  ztSetObjHeadCreateTime(s.head.szCreationTime);
  memset(s.head.szModificationTime, 0, sizeof s.head.szModificationTime);
  ztSetField(s.profile.szCreationTime, ztFieldText(s.head.szCreationTime));
  s.profile.szModificationTime[0] = '\0';
  NbkSave(TRUE);
}

void NbkDiscardWorkFile() {
  closeWorkFile();
  if (s.szWorkFile[0] != '\0') DosDelete(s.szWorkFile);
}

void NbkReleaseDataTemp(BOOL fAlways) {
  if (s.szDataTemp[0] == '\0') return;
  const BOOL fNamed = s.data.usLinkage == 'I' && strcmp(s.data.szPath, s.szDataTemp) == 0;
  if (!fAlways && fNamed) return;
  DosDelete(s.szDataTemp);
  s.szDataTemp[0] = '\0';
}
