// The message browser (BrowserMsgProc, InvokeBrowser).
//
// Internal objects: a row linked to an internal object names a temporary
// object file that holds it (made when the rows are loaded, or by the
// designer the link dialog started). The row keeps that file for as long as
// it lives, so that a second save and an edit still find the object; the
// page deletes the temporary files of its rows when the rows go (a refresh,
// "Remove user message", the end of the page).
#include "messages/browser.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "dbl.h"
#include "messages/link_support.h"
#include "messages/objectlink.h"
#include "pages/dialog_help.h"
#include "pages/dialog_support.h"
#include "pm/dos.h"
#include "pm/modules.h"
#include "pm/profile.h"
#include "pm/text.h"
#include "pm/win_controls.h"
#include "records/records.h"
#include "zte.h"
#include "zts.h"
#include "zts_objects.h"
#include "zts_pickers.h"

namespace {

const char kHelpTitle[] = "Message Definition Help";
const char kUserMessageText[] = "This is a user defined message.";
const char kActionTitle[] = "Action";
const char kQueryTitle[] = "Query?";
const char kAddUserEvent[] = "A~dd user event...";
const char kRemoveUserEvent[] = "Re~move user event...";
const char kSortByEvent[] = "~Event";
const char kYes[] = "YES";
const char kNo[] = "NO";
constexpr SHORT kEventTarget = 2;
// The list offsets tell the dbl calls which child list of a parent structure to walk or fill. The
// same offset has to be used when a list is read and when it is written, or the children are not
// found again.
constexpr USHORT kObjHeadChildList = offsetof(ObjHead, lChildList);
constexpr USHORT kBrowserChildList = offsetof(Browser, lChildList);
constexpr USHORT kProcessChildList = offsetof(Process, lChildList);
constexpr USHORT kStepChildList = offsetof(Step, lChildList);

// The window data of a browser window.
struct BrowserWindow {
  char szHelpLibrary[20] = {};
  // Copying the block does not copy the record: pRecord still leads to the caller's data, which
  // append changes in place.
  BrowserBlock block{};  // a copy of the caller's block
  // reportChange writes fChanged through this pointer, so the caller's block must stay valid as
  // long as the window can edit links.
  PBROWSERBLOCK pCaller = nullptr;
  // Shared by the edits one after another. runLinkDialog clears it on entry, so takeLink has to
  // copy the result out before the next dialog runs.
  LinkBlock link{};  // the link dialog's block for every link edit
  USHORT usSortType = BROWSER_SORT_ACTION;
  HWND hwndCnr = NULLHANDLE;
  HWND hwndHelp = NULLHANDLE;
  HWND hwndMenu = NULLHANDLE;
  PZTSSYSINFO pSysInfo = nullptr;
  PZTSDLLINFO pDllInfo = nullptr;
  bool fEvents = false;  // the target is event based
  // Set by close. From then on refresh and append requests are ignored, and destroy skips the row
  // and file clean-up that close has already done.
  bool fClosed = false;
  // removeLink puts a file here when its class flag is not 0, because the row no longer names it.
  // close or destroy deletes the files.
  std::vector<std::string> leftovers;  // temporary files of links removed from their rows
};

// Null before WM_INITDLG has stored the window data and again after destroy has cleared it; the
// window procedure then falls back to default handling.
BrowserWindow* windowOf(HWND hwnd) { return static_cast<BrowserWindow*>(WinQueryWindowPtr(hwnd, QWL_USER)); }

bool isModal(const BrowserWindow* w) { return w->block.fModal == 1; }

HMODULE pageModule(const BrowserWindow* w) { return w->block.hmodPage; }

std::string pageText(const BrowserWindow* w, ULONG id) { return ztLoadText(pageModule(w), id); }

using pm::text::equalsNoCase;

// --- rows ------------------------------------------------------------------------
PMESSAGEROW nextRow(const BrowserWindow* w, PMESSAGEROW row) {
  // A null row asks for the first record, any other row for the one after it. Item order follows
  // the current sort, so append also stores the rows in the order shown.
  MPARAM mp1 = row ? MPFROMP(row) : nullptr;
  USHORT cmd = row ? CMA_NEXT : CMA_FIRST;
  return static_cast<PMESSAGEROW>(
      static_cast<void*>(WinSendMsg(w->hwndCnr, CM_QUERYRECORD, mp1, MPFROM2SHORT(cmd, CMA_ITEMORDER))));
}

std::vector<PMESSAGEROW> allRows(const BrowserWindow* w) {
  // Takes a snapshot of the row pointers. They stay valid until the records are freed, so a caller
  // must not use the list after removing rows.
  std::vector<PMESSAGEROW> rows;
  for (PMESSAGEROW row = nextRow(w, nullptr); row; row = nextRow(w, row)) rows.push_back(row);
  return rows;
}

// The row with exactly this name, without regard to case.
PMESSAGEROW findRow(const BrowserWindow* w, const char* pszName) {
  // Ignoring case means that a stored "Save" lands on a listed "SAVE" instead of making a second
  // row. With several matches the first in item order wins.
  for (PMESSAGEROW row : allRows(w))
    if (equalsNoCase(row->szName, pszName)) return row;
  return nullptr;
}

PMESSAGEROW selectedRow(const BrowserWindow* w) {
  return static_cast<PMESSAGEROW>(static_cast<void*>(
      WinSendMsg(w->hwndCnr, CM_QUERYRECORDEMPHASIS, MPFROMP(CMA_FIRST_RECORD), MPFROMSHORT(CRA_SELECTED))));
}

// An empty action means no link was ever set. A row deliberately linked to nothing holds the
// IDS_LINK_NONE text and counts as having an action, so it can be updated, removed and saved.
bool hasAction(const MessageRow* row) { return row->szAction[0] != '\0'; }

PMESSAGEROW newRow(const BrowserWindow* w, const std::string& name, USHORT usDescId, USHORT fUser) {
  // CM_ALLOCRECORD takes the number of bytes beyond RECORDCORE, hence the subtraction. The row is
  // not in the container until insertRow is called.
  auto* row = static_cast<PMESSAGEROW>(static_cast<void*>(
      WinSendMsg(w->hwndCnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(MessageRow) - sizeof(RECORDCORE)), MPFROMSHORT(1))));
  if (!row) return nullptr;
  // A string column reads a pointer from the record, not the text itself. Each pointer aims at the
  // row's own buffer, so later edits just overwrite the buffer and redraw.
  row->pszName.set(row->szName);
  row->pszAction.set(row->szAction);
  row->pszQuery.set(row->szQuery);
  ztSetField(row->szName, name);
  row->usDescId = usDescId;
  row->fUser = fUser;
  return row;
}

void insertRow(const BrowserWindow* w, PMESSAGEROW row) {
  RECORDINSERT insert{};
  insert.cb = sizeof insert;
  // New rows go to the end whatever the sort type; the callers sort once their insertions are
  // finished.
  insert.pRecordOrder = CMA_END_RECORD;
  insert.zOrder = CMA_TOP;
  insert.cRecordsInsert = 1;
  insert.fInvalidateRecord = TRUE;
  WinSendMsg(w->hwndCnr, CM_INSERTRECORD, MPFROMP(row), MPFROMP(&insert));
}

void redrawRows(const BrowserWindow* w) {
  // A null array with count 0 stands for all records. CMA_TEXTCHANGED is needed because the texts
  // were changed in the buffers, which the container cannot notice by itself.
  WinSendMsg(w->hwndCnr, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, CMA_TEXTCHANGED));
}

// The temporary file of an internal link belongs to its row.
void dropTempFile(const MessageRow* row) {
  // The row still names the file afterwards, so the caller must free the row or give it a new
  // target.
  if (row->cLinkage == ZT_CONTAINMENT_INTERNAL && row->szTarget[0]) DosDelete(row->szTarget);
}

void removeRow(const BrowserWindow* w, PMESSAGEROW row) {
  // The file has to go first: CMA_FREE releases the record, and with it the path.
  dropTempFile(row);
  PRECORDCORE records[1] = {&row->core};
  WinSendMsg(w->hwndCnr, CM_REMOVERECORD, MPFROMP(records), MPFROM2SHORT(1, CMA_FREE | CMA_INVALIDATE));
}

void removeAllRows(BrowserWindow* w) {
  // The paths are read from the rows before the next message frees them. A null array with count 0
  // then removes every record.
  for (PMESSAGEROW row : allRows(w)) dropTempFile(row);
  WinSendMsg(w->hwndCnr, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE));
}

// The action text of a row from its target and linkage.
void setAction(const BrowserWindow* w, PMESSAGEROW row) {
  std::string target = ztFieldString(row->szTarget, sizeof row->szTarget);
  std::string none = pageText(w, IDS_LINK_NONE);
  // An empty target and one that begins with the "none" text both show as "none". This also covers
  // an internal object whose temporary file could not be made, since its target is then empty.
  if (target.empty() || target.starts_with(none))
    ztSetField(row->szAction, none);
  else
    ztSetField(row->szAction, ztLinkShownName(pageModule(w), target, row->cLinkage));
}

void clearLink(PMESSAGEROW row) {
  // Just empties the texts; the row stays in the list and becomes open to "add" again. A temporary
  // file must be dealt with before this call, because its path is lost here.
  row->szAction[0] = row->szTarget[0] = row->szDescription[0] = row->szQuery[0] = '\0';
  row->cLinkage = 0;
}

// --- sorting ---------------------------------------------------------------------
SHORT byMessage(PRECORDCORE p1, PRECORDCORE p2, PVOID) {
  int c = std::strcmp(reinterpret_cast<PMESSAGEROW>(p1)->szName, reinterpret_cast<PMESSAGEROW>(p2)->szName);
  // Reduced to -1, 0 or 1 because a plain cast of strcmp's int to SHORT could change its sign. The
  // comparison respects case, unlike findRow.
  return static_cast<SHORT>(c < 0 ? -1 : c > 0 ? 1 : 0);
}

SHORT byAction(PRECORDCORE p1, PRECORDCORE p2, PVOID storage) {
  auto* a = reinterpret_cast<PMESSAGEROW>(p1);
  auto* b = reinterpret_cast<PMESSAGEROW>(p2);
  // Rows with an action come before rows without one. For example, the actions "B", "", "A", ""
  // sort as "A", "B" and then the two empty rows, which are ordered by their names.
  if (hasAction(a) != hasAction(b)) return hasAction(a) ? -1 : 1;
  if (!hasAction(a)) return byMessage(p1, p2, storage);
  int c = std::strcmp(a->szAction, b->szAction);
  return static_cast<SHORT>(c < 0 ? -1 : c > 0 ? 1 : 0);
}

PFNCNRSORT sortFunction(USHORT usSortType) { return usSortType == BROWSER_SORT_MESSAGE ? byMessage : byAction; }

void sortRows(BrowserWindow* w, USHORT usSortType) {
  // Remembered so that later edits and refreshes sort the same way, and so that close can write it
  // to the profile.
  w->usSortType = usSortType;
  CNRINFO info{};
  info.cb = sizeof info;
  info.pSortRecord = sortFunction(usSortType);
  // Gives the container the comparison function; the CM_SORTRECORD that follows reorders the rows
  // already present with the same function.
  WinSendMsg(w->hwndCnr, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_PSORTRECORD));
  WinSendMsg(w->hwndCnr, CM_SORTRECORD, MPFROMP(reinterpret_cast<void*>(info.pSortRecord)), nullptr);
}

// --- the sort type in PROFILE.INI --------------------------------------------------
std::string profilePath() {
  TIB* ptib = nullptr;
  PIB* ppib = nullptr;
  if (DosGetInfoBlocks(&ptib, &ppib) != NO_ERROR || !ppib || !ppib->pib_pchcmd) return {};
  // The process command line starts with the program name, ended by a null character, so the
  // string takes no arguments with it. "C:\APP\RUN.EXE" gives the folder "C:\APP\" with the
  // profile's name added. Without a backslash the result is empty and the sort type is neither
  // read nor kept.
  std::string program = ppib->pib_pchcmd;
  auto cut = program.find_last_of('\\');
  if (cut == std::string::npos) return {};
  return program.substr(0, cut + 1) + BROWSER_PROFILE_FILE;
}

USHORT readSortType(HAB hab) {
  std::string path = profilePath();
  HINI hini = path.empty() ? NULLHANDLE : PrfOpenProfile(hab, path.c_str());
  if (!hini) return BROWSER_SORT_ACTION;
  LONG value = PrfQueryProfileInt(hini, BROWSER_PROFILE_APP, BROWSER_PROFILE_KEY, BROWSER_SORT_ACTION);
  PrfCloseProfile(hini);
  // A value other than the two known sort types counts as sorting by action, so a damaged profile
  // entry cannot reach sortRows.
  return value == BROWSER_SORT_MESSAGE ? BROWSER_SORT_MESSAGE : BROWSER_SORT_ACTION;
}

void writeSortType(HAB hab, USHORT usSortType) {
  std::string path = profilePath();
  HINI hini = path.empty() ? NULLHANDLE : PrfOpenProfile(hab, path.c_str());
  if (!hini) return;
  // Written as decimal text, which is the form PrfQueryProfileInt reads back.
  PrfWriteProfileString(hini, BROWSER_PROFILE_APP, BROWSER_PROFILE_KEY, std::to_string(usSortType).c_str());
  PrfCloseProfile(hini);
}

// --- classes -------------------------------------------------------------------------
const ZtsClassEntry* classWhere(const BrowserWindow* w, bool (*match)(const ZtsClassEntry&, const char*),
                                const char* pszKey) {
  // The class table has no count: an entry with an empty class name ends it. Without system
  // information the loop does not start and the result is null.
  const ZtsClassEntry* entry = w->pSysInfo ? w->pSysInfo->pClassTable.get() : nullptr;
  for (; entry && entry->szClassName[0]; ++entry)
    if (match(*entry, pszKey)) return entry;
  return nullptr;
}

const ZtsClassEntry* classByName(const BrowserWindow* w, const char* pszName) {
  return classWhere(
      w,
      [](const ZtsClassEntry& e, const char* key) {
        return equalsNoCase(ztFieldString(e.szClassName, sizeof e.szClassName).c_str(), key);
      },
      pszName);
}

const ZtsClassEntry* classByExtension(const BrowserWindow* w, const std::string& extension) {
  return classWhere(
      w,
      [](const ZtsClassEntry& e, const char* key) {
        // An empty key matches nothing. Otherwise a target without an extension would be given the
        // first class that has no extension either.
        return *key && equalsNoCase(ztFieldString(e.szExtension, sizeof e.szExtension).c_str(), key);
      },
      extension.c_str());
}

// --- loading the rows ------------------------------------------------------------------
// Carries an internal object's records (the list at usOffset of pSource) into
// a new temporary file of its class; the path, or "" on failure.
std::string carryIntoTempFile(const BrowserWindow* w, const char* pszClassName, const char* pszDescription,
                              const void* pSource, USHORT usOffset) {
  // Checked before a file is made, so an unknown class leaves nothing to clean up. From the
  // successful ztsMakeTempFileName on, each failure has to delete the file as well.
  const ZtsClassEntry* cls = classByName(w, pszClassName);
  if (!cls) return {};
  std::string dotExtension = "." + ztFieldString(cls->szExtension, sizeof cls->szExtension);
  char szTemp[260] = {};
  if (ztsMakeTempFileName(szTemp, dotExtension.c_str(), 0, w->pDllInfo) != 0) return {};
  DBLHANDLE hdbl = dblOpen(szTemp, DBL_MODE_UPDATE, 0);
  if (!hdbl) {
    zteShowError(0, "Error dblOpen");
    DosDelete(szTemp);
    return {};
  }
  ObjHead head;
  // The header becomes the parent of the carried list, so it is set up and written before
  // dblPutList hangs the children on it.
  ztInitTempHeader(&head, static_cast<LONG>(ztsNewRecordId()), pszDescription);
  if (!dblWriteHeader(hdbl, &head, sizeof head)) {
    zteShowError(0, "Error writing structure to data file");
    dblClose(hdbl);
    DosDelete(szTemp);
    return {};
  }
  std::string module = ztFieldString(cls->szModuleName, sizeof cls->szModuleName);
  HMODULE hmod = NULLHANDLE;
  char szFail[260] = {};
  // The class module is loaded just long enough to attach its schema to the file. When the class
  // names no module or it does not load, the records are carried without that step.
  if (!module.empty() && DosLoadModule(szFail, sizeof szFail, module.c_str(), &hmod) == NO_ERROR) {
    dblAttachSchema(hmod, hdbl);
    DosFreeModule(hmod);
  }
  // An object without children is no failure: the file then holds just its header, and its path is
  // still returned.
  if (DBLLIST list = dblGetList(pSource, usOffset)) dblPutList(list, &head, kObjHeadChildList);
  dblClose(hdbl);
  return szTemp;
}

void loadLink(const BrowserWindow* w, PMESSAGEROW row, Browser& record) {
  Process process{};
  // The first child decides the link. With ZT_LINK_PROCESS that child is the link itself; with
  // ZT_LINK_PSEUDO it is a wrapper, and the link is the first step below it.
  DBLCURSOR cursor = dblFirst(&record, kBrowserChildList);
  bool haveProcess = cursor && dblNext(&process, sizeof process, cursor) != 0;
  if (record.nLinkType == ZT_LINK_PROCESS && haveProcess) {
    // The fields come from stored records of fixed width, so they are terminated before they are
    // used as C strings.
    ztTerminateField(process.szQualifiedRequirementsFile);
    ztTerminateField(process.szRequirementsFile);
    ztTerminateField(process.szDescription);
    ztTerminateField(process.szClassName);
    row->cLinkage = process.cContainment;
    ztSetField(row->szDescription, process.szDescription);
    // An internal object has no file of its own, so its children go to a temporary file that
    // becomes the target. An external one keeps its full path, or the bare file name when no full
    // path was stored.
    if (process.cContainment == ZT_CONTAINMENT_INTERNAL)
      ztSetField(row->szTarget,
                 carryIntoTempFile(w, process.szClassName, process.szDescription, &record, kBrowserChildList));
    else
      ztSetField(row->szTarget, process.szQualifiedRequirementsFile[0] ? process.szQualifiedRequirementsFile
                                                                       : process.szRequirementsFile);
  } else if (record.nLinkType == ZT_LINK_PSEUDO && haveProcess) {
    Step step{};
    // The same rules as above, one level deeper: the children of an internal object hang on the
    // step here, not on the browser record.
    DBLCURSOR steps = dblFirst(&process, kProcessChildList);
    if (steps && dblNext(&step, sizeof step, steps) != 0) {
      ztTerminateField(step.szQualifiedRequirementsFile);
      ztTerminateField(step.szRequirementsFile);
      ztTerminateField(step.szDescription);
      ztTerminateField(step.szClassName);
      row->cLinkage = step.cContainment;
      ztSetField(row->szDescription, step.szDescription);
      if (step.cContainment == ZT_CONTAINMENT_INTERNAL)
        ztSetField(row->szTarget, carryIntoTempFile(w, step.szClassName, step.szDescription, &step, kStepChildList));
      else
        ztSetField(row->szTarget,
                   step.szQualifiedRequirementsFile[0] ? step.szQualifiedRequirementsFile : step.szRequirementsFile);
    }
  }
  // Also runs for a record without a usable child. A row whose target is empty then shows the
  // "none" text, which hasAction accepts, so a stored link to nothing survives the next save.
  setAction(w, row);
  ztSetField(row->szQuery, record.lReserved1 ? kYes : kNo);
}

void refresh(HWND hwnd, BrowserWindow* w) {
  // Drops the rows together with edits not yet stored and rebuilds them from the string tables and
  // the records. The reset button relies on this.
  removeAllRows(w);
  const BrowserBlock& b = w->block;
  auto addListed = [w](USHORT usNameId, USHORT usDescId) {
    char szName[64] = {};
    WinLoadString(NULLHANDLE, w->block.hmodStrings, usNameId, sizeof szName, szName);
    if (PMESSAGEROW row = newRow(w, szName, usDescId, 0)) insertRow(w, row);
  };
  // The string at usFirstBase is the dialog title, so the names start one later while the
  // descriptions start at their base. With bases 100 and 200 and a count of 2, the rows are 101
  // with 200 and 102 with 201.
  for (USHORT i = 0; i < b.usFirstCount; ++i)
    addListed(static_cast<USHORT>(b.usFirstBase + 1 + i), static_cast<USHORT>(b.usFirstDescBase + i));
  // The second range holds no title, so here names and descriptions both start at their base.
  for (USHORT i = 0; i < b.usSecondCount; ++i)
    addListed(static_cast<USHORT>(b.usSecondBase + i), static_cast<USHORT>(b.usSecondDescBase + i));

  void* pRecord = b.pRecord.get();
  Browser record{};
  // dblNext fills the record and returns the next cursor, 0 at the end. A missing record or an
  // empty list leaves just the listed rows.
  for (DBLCURSOR cursor = pRecord ? dblFirst(pRecord, b.usListOffset) : 0;
       cursor && (cursor = dblNext(&record, sizeof record, cursor)) != 0;) {
    // Records marked ZT_MSG_KEEP are not shown, and append does not delete them either. Both tests
    // must agree, or a save would lose records the user never saw.
    if (record.nType != ZT_TYPE_BROWSER || record.nMessageType == ZT_MSG_KEEP) continue;
    ztTerminateField(record.szMessage);
    PMESSAGEROW row = findRow(w, record.szMessage);
    if (row) {
      // The name already has a row, so the record just adds its link to it. A name without a row
      // gets a new one marked as a user message.
      row->fUser = 0;
    } else if ((row = newRow(w, record.szMessage, 0, 1)) != nullptr) {
      insertRow(w, row);
    } else {
      continue;
    }
    loadLink(w, row, record);
  }
  redrawRows(w);
  // Sent, not posted, so the rows are in their final order when the refresh returns.
  WinSendMsg(hwnd, UM_BROWSER_RESORT, nullptr, nullptr);
}

// --- storing the rows --------------------------------------------------------------------
void classFields(const ZtsClassEntry* cls, char (&szClassName)[64], char (&szKnowledgeBase)[64]) {
  // An unknown class leaves the caller's fields as they are, which for the freshly zeroed records
  // means empty.
  if (!cls) return;
  ztSetField(szClassName, ztFieldString(cls->szClassName, sizeof cls->szClassName));
  ztSetField(szKnowledgeBase, ztFieldString(cls->szKnowledgeBase, sizeof cls->szKnowledgeBase));
}

// Carries the records of an internal object's temporary file into the list
// at usOffset of pTarget; the file stays with its row.
bool carryFromTempFile(const char* pszPath, void* pTarget, USHORT usOffset) {
  DBLHANDLE hdbl = dblOpen(pszPath, DBL_MODE_EXISTING, 0);
  if (!hdbl) {
    zteShowError(0, "dblOpen error");
    return false;
  }
  ObjHead head{};
  // Success means that the header was read and the list, if there is one, was carried. A file with
  // no child list also counts as success.
  bool done = dblReadHeader(&head, sizeof head, hdbl) != 0;
  if (done)
    if (DBLLIST list = dblGetList(&head, kObjHeadChildList)) done = dblPutList(list, pTarget, usOffset) != 0;
  dblClose(hdbl);
  return done;
}

void appendProcessLink(const BrowserWindow* w, const MessageRow* row, Browser& record) {
  // Set just in the caller's copy; append writes it to the store with its last dblUpdateRecord.
  record.nLinkType = ZT_LINK_PROCESS;
  const ZtsClassEntry* prc = classByExtension(w, pageText(w, IDS_BROWSER_PROCESS_EXT));
  // A link that is not internal needs one Process record. Both the file name and the full path are
  // stored, and loadLink prefers the full path.
  if (row->cLinkage != ZT_CONTAINMENT_INTERNAL) {
    Process process{};
    process.nType = ZT_TYPE_PROCESS;
    process.lRecID = static_cast<LONG>(ztsNewRecordId());
    process.cContainment = row->cLinkage;
    classFields(prc, process.szClassName, process.szKnowledgeBase);
    ztSetField(process.szDescription, row->szDescription);
    ztSetField(process.szRequirementsFile, ztFileNamePart(row->szTarget));
    ztSetField(process.szQualifiedRequirementsFile, row->szTarget);
    dblAppendRecord(&record, kBrowserChildList, &process, sizeof process);
    return;
  }
  if (!carryFromTempFile(row->szTarget, &record, kBrowserChildList)) return;
  // The object's main record names the link: internal, with the row's
  // description. An object whose file holds no main record gets one, so
  // that the link is found again when the rows are loaded.
  Process process{};
  DBLCURSOR cursor = dblFirst(&record, kBrowserChildList);
  if (!cursor) {
    process.nType = ZT_TYPE_PROCESS;
    process.lRecID = static_cast<LONG>(ztsNewRecordId());
    process.cContainment = ZT_CONTAINMENT_INTERNAL;
    classFields(prc, process.szClassName, process.szKnowledgeBase);
    ztSetField(process.szDescription, row->szDescription);
    dblAppendRecord(&record, kBrowserChildList, &process, sizeof process);
    return;
  }
  // A first child of another type is left alone. The class fields are filled just when the object
  // brought no class name, so an existing class is kept.
  if (dblNext(&process, sizeof process, cursor) != 0 && process.nType == ZT_TYPE_PROCESS) {
    process.cContainment = ZT_CONTAINMENT_INTERNAL;
    if (prc && !process.szClassName[0]) classFields(prc, process.szClassName, process.szKnowledgeBase);
    ztSetField(process.szDescription, row->szDescription);
    // The fields were changed in a local copy, so the record has to be written back.
    dblUpdateRecord(&process);
  }
}

void appendObjectLink(const BrowserWindow* w, const MessageRow* row, Browser& record) {
  // Builds the two levels that loadLink walks for ZT_LINK_PSEUDO: a Process as wrapper and one
  // Step that holds the description, class and target.
  record.nLinkType = ZT_LINK_PSEUDO;
  Process process{};
  process.nType = ZT_TYPE_PROCESS;
  process.lRecID = static_cast<LONG>(ztsNewRecordId());
  process.cContainment = ZT_CONTAINMENT_INTERNAL;
  process.fPseudoProcess = 1;
  std::string prcExtension = pageText(w, IDS_BROWSER_PROCESS_EXT);
  ztsClassNameOfExtension(prcExtension.c_str(), process.szClassName, sizeof process.szClassName);
  if (const ZtsClassEntry* prc = classByExtension(w, prcExtension))
    ztSetField(process.szKnowledgeBase, ztFieldString(prc->szKnowledgeBase, sizeof prc->szKnowledgeBase));
  // The wrapper must be stored before the step, since the step is appended to its child list. The
  // internal object's records follow below the step in the same way.
  if (!dblAppendRecord(&record, kBrowserChildList, &process, sizeof process)) return;
  Step step{};
  step.nType = ZT_TYPE_STEP;
  step.lRecID = static_cast<LONG>(ztsNewRecordId());
  ztSetField(step.szDescription, row->szDescription);
  classFields(classByExtension(w, ztObjectExtension(row->szTarget)), step.szClassName, step.szKnowledgeBase);
  bool internal = row->cLinkage == ZT_CONTAINMENT_INTERNAL;
  // Whatever linkage the row has, a step is stored as either internal or external.
  step.cContainment = internal ? ZT_CONTAINMENT_INTERNAL : ZT_CONTAINMENT_EXTERNAL;
  if (!internal) {
    ztSetField(step.szRequirementsFile, ztFileNamePart(row->szTarget));
    ztSetField(step.szQualifiedRequirementsFile, row->szTarget);
  }
  if (!dblAppendRecord(&process, kProcessChildList, &step, sizeof step)) return;
  if (internal) carryFromTempFile(row->szTarget, &step, kStepChildList);
}

void append(BrowserWindow* w) {
  void* pRecord = w->block.pRecord.get();
  if (!pRecord) return;
  USHORT usList = w->block.usListOffset;
  Browser old{};
  // The save replaces the list: the old entries go first and the rows are then written anew.
  // Records marked ZT_MSG_KEEP stay.
  for (DBLCURSOR cursor = dblFirst(pRecord, usList); cursor && (cursor = dblNext(&old, sizeof old, cursor)) != 0;)
    if (old.nMessageType != ZT_MSG_KEEP) dblDeleteRecord(&old);
  std::string none = pageText(w, IDS_LINK_NONE);
  std::string processExtension = pageText(w, IDS_BROWSER_PROCESS_EXT);
  for (PMESSAGEROW row : allRows(w)) {
    // Rows never linked leave no record, and refresh brings the listed ones back from the string
    // tables. A row showing "none" is stored, but without a child.
    if (!hasAction(row)) continue;
    Browser record{};
    record.nType = ZT_TYPE_BROWSER;
    record.lRecID = static_cast<LONG>(ztsNewRecordId());
    ztSetField(record.szMessage, row->szName);
    record.nMessageType = row->fUser ? ZT_MSG_USER : ZT_MSG_OWN;
    record.lReserved1 = std::strcmp(row->szQuery, kYes) == 0 ? 1 : 0;
    if (!dblAppendRecord(pRecord, usList, &record, sizeof record)) {
      zteShowError(0, "dblWrite error");
      return;
    }
    dblUpdateRecord(pRecord);
    if (!std::string_view(row->szAction).starts_with(none)) {
      // The extension picks the form of the link. If the process extension were PRC, ORDER.PRC
      // would be stored directly as a process, while ORDER.XYZ would be wrapped in a pseudo
      // process with one step.
      if (equalsNoCase(ztObjectExtension(row->szTarget).c_str(), processExtension.c_str()))
        appendProcessLink(w, row, record);
      else
        appendObjectLink(w, row, record);
    }
    // The record was appended before its link type was known, so it is written again once the link
    // is complete.
    dblUpdateRecord(&record);
  }
}

// --- link edits -----------------------------------------------------------------------------
void reportChange(BrowserWindow* w) {
  // Goes to the caller's block and not to the copy, because the caller looks for the flag in its
  // own block. It is set just when the caller asked for reports.
  if (w->block.fReportChanges == 1 && w->pCaller) w->pCaller->fChanged = 1;
}

// Runs the link dialog for a row; true when it ended with OK.
bool runLinkDialog(HWND hwnd, BrowserWindow* w, const std::string& name, const MessageRow* current) {
  LinkBlock& link = w->link;
  // Clears what the previous edit left, so that a new link does not start with another row's path
  // or description.
  std::memset(&link, 0, sizeof link);
  link.hwndWorkbench = w->block.hwndWorkbench;
  ztSetField(link.szTitle, pageText(w, w->fEvents ? IDS_BROWSER_EVENT_TITLE : IDS_BROWSER_MESSAGE_TITLE));
  ztSetField(link.szSubtitle, pageText(w, w->fEvents ? IDS_BROWSER_EVENT_LABEL : IDS_BROWSER_MESSAGE_LABEL) + name);
  ztSetField(link.szGroupText, pageText(w, w->fEvents ? IDS_BROWSER_EVENT_GROUP : IDS_BROWSER_MESSAGE_GROUP));
  link.fNoneAllowed = 1;
  link.hwndHelp = w->hwndHelp;
  link.ulHelpPanel = HLP_BROWSER_LINK;
  link.fModal = w->block.fModal;
  link.ulKindSource = LINK_KINDS_OPENACTION;
  // An update starts from the row's present link. For a new link current is null and fHasLink
  // stays 0.
  if (current) {
    link.fHasLink = 1;
    ztSetField(link.szPath, ztFieldString(current->szTarget, sizeof current->szTarget));
    ztSetField(link.szDescription, ztFieldString(current->szDescription, sizeof current->szDescription));
    link.cContainment = current->cLinkage;
  }
  ULONG rc = WinDlgBox(HWND_DESKTOP, hwnd, GenericLinkMsgProc, pageModule(w), DLG_LINK, &link);
  // Both results are needed: the dialog must have ended with 1 and its block must say OK.
  // Otherwise the link fields must not be used.
  return rc == 1 && link.usResult == LINK_RESULT_OK;
}

void takeLink(const BrowserWindow* w, PMESSAGEROW row) {
  const LinkBlock& link = w->link;
  std::string target = ztFieldString(link.szPath, sizeof link.szPath);
  // A temporary file the row held and the new link no longer names is the page's to delete.
  if (row->cLinkage == ZT_CONTAINMENT_INTERNAL && row->szTarget[0] && target != row->szTarget) dropTempFile(row);
  row->cLinkage = link.cContainment;
  ztSetField(row->szTarget, target);
  ztSetField(row->szDescription, ztFieldString(link.szDescription, sizeof link.szDescription));
  // A new or changed link starts without the query, even if the old link had it set.
  ztSetField(row->szQuery, kNo);
  setAction(w, row);
}

void editLink(HWND hwnd, BrowserWindow* w, PMESSAGEROW row, bool update) {
  // "Add" works on a row without an action and "update" on a row with one; a mismatch does
  // nothing. The Enter key passes hasAction(row) itself, so it picks the fitting one.
  if (!row || hasAction(row) != update) return;
  reportChange(w);
  if (!runLinkDialog(hwnd, w, row->szName, update ? row : nullptr)) return;
  takeLink(w, row);
  redrawRows(w);
  // The action text is a sort key, so the row may have to move after the edit.
  sortRows(w, w->usSortType);
}

void removeLink(BrowserWindow* w, PMESSAGEROW row) {
  if (!row || !hasAction(row)) return;
  reportChange(w);
  if (row->cLinkage == ZT_CONTAINMENT_INTERNAL && row->szTarget[0]) {
    // With a class flag of 0 the file is deleted at once; otherwise it is kept until the window
    // ends. Either way this must happen before clearLink wipes the path.
    if (ztsClassFileFlagByExtension(ztObjectExtension(row->szTarget).c_str()) == 0)
      DosDelete(row->szTarget);
    else
      w->leftovers.emplace_back(row->szTarget);
  }
  clearLink(row);
  redrawRows(w);
  sortRows(w, w->usSortType);
}

void addUserMessage(HWND hwnd, BrowserWindow* w) {
  reportChange(w);
  char szName[64] = {};
  AddMessageBlock block{};
  block.fModal = w->block.fModal;
  block.pszResult = szName;
  block.hwndHelp = w->hwndHelp;
  block.hmod = pageModule(w);
  block.hab = WinQueryAnchorBlock(hwnd);
  // The dialog writes the name through pszResult into szName. That works with a local buffer
  // because WinDlgBox returns after the dialog has ended.
  if (WinDlgBox(HWND_DESKTOP, hwnd, AddNewMessageMsgProc, pageModule(w), DLG_ADDMESSAGE, &block) != 1 || !szName[0])
    return;
  // Names identify rows, and refresh matches records by name without regard to case, so a second
  // row of the same name is refused, whether the first is listed or a user message.
  if (findRow(w, szName)) {
    std::string text = pageText(w, w->fEvents ? IDS_BROWSER_DUP_EVENT : IDS_BROWSER_DUP_MESSAGE);
    std::string caption = pageText(w, ztProductCaptionId(w->pDllInfo->usEdition));
    WinMessageBox(HWND_DESKTOP, hwnd, text.c_str(), caption.c_str(), 0, MB_OKCANCEL | MB_INFORMATION);
    return;
  }
  // Runs before a row is allocated, so a cancelled link dialog leaves nothing to undo.
  if (!runLinkDialog(hwnd, w, szName, nullptr)) return;
  PMESSAGEROW row = newRow(w, szName, 0, 1);
  if (!row) return;
  takeLink(w, row);
  insertRow(w, row);
  redrawRows(w);
  sortRows(w, w->usSortType);
}

void removeUserMessage(BrowserWindow* w, PMESSAGEROW row) {
  // Rows from the string tables cannot be removed, just their links; a refresh would list them
  // again anyway.
  if (!row || !row->fUser) return;
  reportChange(w);
  removeRow(w, row);
}

void toggleQuery(BrowserWindow* w, PMESSAGEROW row) {
  if (!row || !hasAction(row)) return;
  reportChange(w);
  ztSetField(row->szQuery, std::strcmp(row->szQuery, kYes) == 0 ? kNo : kYes);
  redrawRows(w);
}

// --- the context menu ----------------------------------------------------------------------
void setItem(HWND hwndMenu, USHORT id, bool enabled, bool checked = false) {
  // MM_SETITEMATTR takes a mask and the new value of the masked bits, so each attribute is set
  // without touching the other. TRUE also searches the submenus, where the sort items may be.
  WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE), MPFROM2SHORT(MIA_DISABLED, enabled ? 0 : MIA_DISABLED));
  WinSendMsg(hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE), MPFROM2SHORT(MIA_CHECKED, checked ? MIA_CHECKED : 0));
}

void contextMenu(HWND hwnd, BrowserWindow* w, PMESSAGEROW under) {
  // Without a row under the pointer the selected row is used; with neither, no menu appears.
  PMESSAGEROW row = under ? under : selectedRow(w);
  if (!row) return;
  // The menu commands act on the selected row. Without this step, a menu opened over another row
  // would show that row's state but change the one selected before.
  if (!(row->core.flRecordAttr & CRA_SELECTED))
    WinSendMsg(w->hwndCnr, CM_SETRECORDEMPHASIS, MPFROMP(row), MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
  // WinPopupMenu returns before the user has chosen, so the menu cannot be destroyed at the end of
  // this function. It goes when the next one opens or when the window is destroyed.
  if (w->hwndMenu) WinDestroyWindow(w->hwndMenu);
  w->hwndMenu = WinLoadMenu(HWND_OBJECT, pageModule(w), IDMENU_BROWSER);
  if (!w->hwndMenu) return;
  HWND m = w->hwndMenu;
  if (w->fEvents) {
    WinSendMsg(m, MM_SETITEMTEXT, MPFROMSHORT(IDM_BROWSER_ADD_USER), MPFROMP(kAddUserEvent));
    WinSendMsg(m, MM_SETITEMTEXT, MPFROMSHORT(IDM_BROWSER_REMOVE_USER), MPFROMP(kRemoveUserEvent));
    WinSendMsg(m, MM_SETITEMTEXT, MPFROMSHORT(IDM_BROWSER_SORT_MESSAGE), MPFROMP(kSortByEvent));
  }
  bool action = hasAction(row);
  setItem(m, IDM_BROWSER_ADD, !action);
  setItem(m, IDM_BROWSER_UPDATE, action);
  setItem(m, IDM_BROWSER_REMOVE, action);
  setItem(m, IDM_BROWSER_QUERY, action, action && std::strcmp(row->szQuery, kYes) == 0);
  setItem(m, IDM_BROWSER_REMOVE_USER, row->fUser == 1);
  bool byMessageNow = w->usSortType == BROWSER_SORT_MESSAGE;
  setItem(m, IDM_BROWSER_SORT_ACTION, true, !byMessageNow);
  setItem(m, IDM_BROWSER_SORT_MESSAGE, true, byMessageNow);
  ztsMakeConditionalCascade(m, IDM_BROWSER_SORT, byMessageNow ? IDM_BROWSER_SORT_MESSAGE : IDM_BROWSER_SORT_ACTION);
  // The position is taken in desktop coordinates because the menu is opened with the desktop as
  // its parent.
  POINTL pointer{};
  WinQueryPointerPos(HWND_DESKTOP, &pointer);
  WinPopupMenu(HWND_DESKTOP, hwnd, m, pointer.x, pointer.y, IDM_BROWSER_ADD,
               PU_HCONSTRAIN | PU_VCONSTRAIN | PU_KEYBOARD | PU_MOUSEBUTTON1 | PU_MOUSEBUTTON2 | PU_SELECTITEM);
}

// --- set-up and end ---------------------------------------------------------------------------
void setUpContainer(BrowserWindow* w) {
  HWND cnr = w->hwndCnr;
  std::string font = pageText(w, IDS_BROWSER_FONT);
  // The length includes the terminating null character, hence the + 1.
  WinSetPresParam(cnr, PP_FONTNAMESIZE, static_cast<ULONG>(font.size() + 1), font.data());
  auto* first =
      static_cast<PFIELDINFO>(static_cast<void*>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(3), nullptr)));
  if (!first) return;
  std::string messageTitle = pageText(w, w->fEvents ? IDS_BROWSER_EVENT_COL : IDS_BROWSER_MESSAGE_COL);
  // The three columns arrive as a linked list, and the container shows them in that order: name,
  // action, query.
  PFIELDINFO action = first->pNextFieldInfo;
  PFIELDINFO query = action ? action->pNextFieldInfo : nullptr;
  if (!action || !query) return;
  first->flData = CFA_STRING | CFA_LEFT | CFA_HORZSEPARATOR | CFA_FIREADONLY;
  first->flTitle = CFA_LEFT | CFA_FITITLEREADONLY;
  first->pTitleData = messageTitle.data();
  // The offset of the pointer field, not of the text buffer: a CFA_STRING column expects a string
  // pointer at this place in the record.
  first->offStruct = offsetof(MessageRow, pszName);
  action->flData = CFA_STRING | CFA_LEFT | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_FIREADONLY;
  action->flTitle = CFA_LEFT | CFA_FITITLEREADONLY;
  action->pTitleData = const_cast<char*>(kActionTitle);
  action->offStruct = offsetof(MessageRow, pszAction);
  query->flData = CFA_STRING | CFA_CENTER | CFA_HORZSEPARATOR | CFA_FIREADONLY;
  query->flTitle = CFA_CENTER | CFA_FITITLEREADONLY;
  query->pTitleData = const_cast<char*>(kQueryTitle);
  query->offStruct = offsetof(MessageRow, pszQuery);
  FIELDINFOINSERT insert{};
  insert.cb = sizeof insert;
  insert.pFieldInfoOrder = CMA_FIRST_FIELD;
  insert.cFieldInfoInsert = 3;
  insert.fInvalidateFieldInfo = TRUE;
  WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, MPFROMP(first), MPFROMP(&insert));
  CNRINFO info{};
  info.cb = sizeof info;
  info.flWindowAttr = CV_DETAIL | CA_DETAILSVIEWTITLES;
  // The name column is the last one left of the split bar, so it stays in view while action and
  // query scroll on the right.
  info.pFieldInfoLast = first;
  info.xVertSplitbar = BROWSER_SPLITBAR;
  info.pSortRecord = sortFunction(w->usSortType);
  WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&info),
             MPFROMLONG(CMA_FLWINDOWATTR | CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR | CMA_PSORTRECORD));
}

bool initDialog(HWND hwnd, PBROWSERBLOCK pBlock) {
  if (!pBlock) return false;
  auto* w = new BrowserWindow;
  w->block = *pBlock;
  w->pCaller = pBlock;
  // Stored before the calls that can fail, so that WM_DESTROY finds the data and frees it after a
  // failed start too.
  WinSetWindowPtr(hwnd, QWL_USER, w);
  if (ztsGetSystemInfo(pBlock->hwndWorkbench, &w->pSysInfo) != 0 ||
      ztsGetDllInfo(pBlock->hwndWorkbench, &w->pDllInfo) != 0)
    return false;
  w->hwndHelp =
      ztCreateDialogHelp(hwnd, pageModule(w), HLP_BROWSER_TABLE, kHelpTitle, w->szHelpLibrary, sizeof w->szHelpLibrary);
  // The sort type and the event flag have to be known before setUpContainer, which uses them for
  // the comparison function and the title of the first column.
  w->usSortType = readSortType(WinQueryAnchorBlock(hwnd));
  SHORT kind = 0;
  w->fEvents = ztsQueryTargetKind(&kind) == 0 && kind == kEventTarget;
  w->hwndCnr = WinWindowFromID(hwnd, IDC_BROWSER_MESSAGES);
  setUpContainer(w);
  char szTitle[256] = {};
  WinLoadString(NULLHANDLE, w->block.hmodStrings, w->block.usFirstBase, sizeof szTitle, szTitle);
  if (isModal(w)) {
    WinSetWindowText(hwnd, szTitle);
    ztsPositionDialog(hwnd);
  }
  WinSetDlgItemText(hwnd, IDT_BROWSER_DESC_TITLE,
                    pageText(w, w->fEvents ? IDS_BROWSER_EVENT_DESC : IDS_BROWSER_MESSAGE_DESC).c_str());
  WinSetDlgItemText(hwnd, IDT_BROWSER_LIST_TITLE,
                    pageText(w, w->fEvents ? IDS_BROWSER_EVENTS : IDS_BROWSER_MESSAGES).c_str());
  // Comes last, because the refresh needs the window data, the container and its columns in place.
  WinSendMsg(hwnd, UM_PAGE_REFRESH, nullptr, nullptr);
  return true;
}

// The end of the window: the sort type is kept, the rows (with their
// temporary files) go.
void close(HWND hwnd, BrowserWindow* w, ULONG ulResult) {
  if (!w->fClosed) {
    // Set first, so a second close does not repeat the clean-up, and a refresh or append arriving
    // later does nothing.
    w->fClosed = true;
    writeSortType(WinQueryAnchorBlock(hwnd), w->usSortType);
    removeAllRows(w);
    WinSendMsg(w->hwndCnr, CM_REMOVEDETAILFIELDINFO, nullptr, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE));
    for (const auto& file : w->leftovers) DosDelete(file.c_str());
    w->leftovers.clear();
    ztDestroyDialogHelp(&w->hwndHelp);
  }
  // Just the modal dialog is dismissed here, with the result that InvokeBrowser returns. A page
  // that is not modal remains, inactive, until it is destroyed.
  if (isModal(w)) WinDismissDlg(hwnd, ulResult);
}

void destroy(HWND hwnd, BrowserWindow* w) {
  // Covers a window destroyed without close: the temporary files still go, but the sort type is
  // not written. The container handle is 0 when the set-up failed early, and then there are no
  // rows.
  if (!w->fClosed && w->hwndCnr) {
    removeAllRows(w);
    for (const auto& file : w->leftovers) DosDelete(file.c_str());
  }
  ztDestroyDialogHelp(&w->hwndHelp);
  if (w->hwndMenu) WinDestroyWindow(w->hwndMenu);
  // The window owns both information blocks from initDialog on and releases them here.
  if (w->pSysInfo) DosFreeMem(w->pSysInfo);
  if (w->pDllInfo) DosFreeMem(w->pDllInfo);
  // Cleared before the delete, so that a later message to this window finds no data instead of
  // freed memory.
  WinSetWindowPtr(hwnd, QWL_USER, nullptr);
  delete w;
}

void showDescription(HWND hwnd, const BrowserWindow* w, const MessageRow* row) {
  // One character more than the longest description, for the terminating null.
  std::vector<char> text(BROWSER_DESCRIPTION_MAX + 1, '\0');
  // User messages and rows with description id 0 have no string to load and get the fixed text.
  if (row->fUser || row->usDescId == 0)
    ztSetField(text.data(), text.size(), kUserMessageText);
  else
    WinLoadString(NULLHANDLE, w->block.hmodStrings, row->usDescId, static_cast<LONG>(text.size()), text.data());
  WinSetDlgItemText(hwnd, IDM_BROWSER_DESCRIPTION, text.data());
}

MRESULT control(HWND hwnd, BrowserWindow* w, USHORT id, USHORT code, MPARAM mp2) {
  if (id != IDC_BROWSER_MESSAGES) return nullptr;
  switch (code) {
    case CN_EMPHASIS: {
      auto* n = static_cast<NOTIFYRECORDEMPHASIS*>(PVOIDFROMMP(mp2));
      auto* row = n ? reinterpret_cast<PMESSAGEROW>(n->pRecord) : nullptr;
      // The container also reports the row that loses the cursor. The mask says that the cursor
      // emphasis changed and the attribute says that the row now has it, so just the newly reached
      // row is described.
      if (row && (n->fEmphasisMask & CRA_CURSORED) && (row->core.flRecordAttr & CRA_CURSORED))
        showDescription(hwnd, w, row);
      break;
    }
    case CN_ENTER: {
      auto* n = static_cast<NOTIFYRECORDENTER*>(PVOIDFROMMP(mp2));
      auto* row = n ? reinterpret_cast<PMESSAGEROW>(n->pRecord) : nullptr;
      if (row) editLink(hwnd, w, row, hasAction(row));
      break;
    }
    case CN_CONTEXTMENU:
      // The record is null when the menu was asked for over empty space; contextMenu then turns to
      // the selected row.
      contextMenu(hwnd, w, reinterpret_cast<PMESSAGEROW>(PVOIDFROMMP(mp2)));
      break;
    case CN_HELP:
      if (w->hwndHelp)
        WinSendMsg(w->hwndHelp, HM_DISPLAY_HELP, MPFROMLONG(HLP_BROWSER_LIST), MPFROMSHORT(HM_RESOURCEID));
      break;
  }
  return nullptr;
}

MRESULT command(HWND hwnd, BrowserWindow* w, USHORT id) {
  // May be null when nothing is selected; the functions that take the row check for that
  // themselves.
  PMESSAGEROW row = selectedRow(w);
  switch (id) {
    case IDM_BROWSER_ADD:
      editLink(hwnd, w, row, false);
      break;
    case IDM_BROWSER_UPDATE:
      editLink(hwnd, w, row, true);
      break;
    case IDM_BROWSER_REMOVE:
      removeLink(w, row);
      break;
    case IDM_BROWSER_ADD_USER:
      addUserMessage(hwnd, w);
      break;
    case IDM_BROWSER_REMOVE_USER:
      removeUserMessage(w, row);
      break;
    case IDM_BROWSER_QUERY:
      toggleQuery(w, row);
      break;
    case IDM_BROWSER_SORT_ACTION:
      sortRows(w, BROWSER_SORT_ACTION);
      break;
    case IDM_BROWSER_SORT_MESSAGE:
      sortRows(w, BROWSER_SORT_MESSAGE);
      break;
    case IDM_BROWSER_HELP:
      if (w->hwndHelp)
        WinSendMsg(w->hwndHelp, HM_DISPLAY_HELP, MPFROMLONG(HLP_BROWSER_MENU), MPFROMSHORT(HM_RESOURCEID));
      break;
    case IDB_BROWSER_OK:
      if (!isModal(w)) break;
      // The rows must be stored before close, which removes them and makes later append requests
      // do nothing. Cancel differs by leaving out this step.
      WinSendMsg(hwnd, UM_MSGPAGE_APPEND, nullptr, nullptr);
      close(hwnd, w, 1);
      break;
    case IDB_BROWSER_CANCEL:
    case DID_CANCEL:
      if (isModal(w)) close(hwnd, w, 0);
      break;
    case IDB_BROWSER_RESET:
      WinSendMsg(hwnd, UM_PAGE_REFRESH, nullptr, nullptr);
      break;
  }
  return nullptr;
}

MRESULT help(HWND hwnd, BrowserWindow* w, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // In the modal dialog the page help is shown just when the Help button has the focus; other help
  // requests go to the default procedure. A page that is not modal shows it for each request.
  bool onHelp = WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(hwnd, IDB_BROWSER_HELP);
  if (w->hwndHelp && (!isModal(w) || onHelp)) {
    WinSendMsg(w->hwndHelp, HM_DISPLAY_HELP, MPFROMLONG(HLP_BROWSER_PAGE), MPFROMSHORT(HM_RESOURCEID));
    return nullptr;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// The try block covers the whole function, so that no C++ exception leaves through the window
// system that calls it.
ZTEXPORT MRESULT BrowserMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  if (msg == WM_INITDLG) {
    if (!initDialog(hwnd, static_cast<PBROWSERBLOCK>(PVOIDFROMMP(mp2)))) {
      BrowserWindow* w = windowOf(hwnd);
      // A modal dialog that could not be set up ends with 0. One that is not modal stays, and its
      // messages get default handling.
      if (w && isModal(w)) WinDismissDlg(hwnd, 0);
    }
    return MRFROMLONG(FALSE);
  }
  BrowserWindow* w = windowOf(hwnd);
  // Without both information blocks the set-up did not succeed, so the handlers below must not
  // run. WM_DESTROY is the exception, since the window data still has to be freed.
  if (!w || !w->pSysInfo || !w->pDllInfo) {
    if (w && msg == WM_DESTROY) destroy(hwnd, w);
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
  switch (msg) {
    case UM_PAGE_REFRESH:
      if (!w->fClosed) refresh(hwnd, w);
      return nullptr;
    case UM_MSGPAGE_APPEND:
      if (!w->fClosed) append(w);
      return nullptr;
    case UM_BROWSER_RESORT:
      sortRows(w, w->usSortType);
      return nullptr;
    case WM_CONTROL:
      return control(hwnd, w, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), mp2);
    case WM_COMMAND:
      return command(hwnd, w, SHORT1FROMMP(mp1));
    case WM_HELP:
      return help(hwnd, w, msg, mp1, mp2);
    case HM_ERROR:
      ztsHelpError(WinQueryAnchorBlock(hwnd), LONGFROMMP(mp1));
      return nullptr;
    case WM_CLOSE:
      close(hwnd, w, 0);
      return nullptr;
    case WM_DESTROY:
      // After this call w is deleted; the case leaves the switch for the default procedure without
      // touching it again.
      destroy(hwnd, w);
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
} catch (...) {
  return nullptr;
}

ZTEXPORT ULONG InvokeBrowser(PBROWSERBLOCK pBlock) try {
  if (!pBlock) return 0;
  // Must be set before the dialog starts, because initDialog copies the block. The result is 1
  // after OK and 0 after Cancel, a failed set-up or a null block.
  pBlock->fModal = 1;
  return WinDlgBox(HWND_DESKTOP, pBlock->hwndNotebook, BrowserMsgProc, pBlock->hmodPage, DLG_BROWSER, pBlock);
} catch (...) {
  return 0;
}
