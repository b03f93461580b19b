// The object link dialog (GenericLinkMsgProc) and its entry
// InvokeGenericObjectLinkDialog.
//
// Objects made here: when a designer started here reports an internal
// object in a file other than the caller's link, that object belongs to this
// dialog until OK or a page query hands it to the caller. An object made here and then given up (the
// dialog is cancelled or closed, another object is chosen) is deleted when
// its class keeps no files of its own; objects the dialog did not make, such
// as the caller's link or a file found with "~Find...", are never deleted.
#include "messages/objectlink.h"

#include <cstring>
#include <string>
#include <vector>

#include "messages/link_support.h"
#include "pages/dialog_support.h"
#include "pickers/filepicker.h"
#include "pm/memory.h"
#include "pm/modules.h"
#include "pm/text.h"
#include "pm/win_controls.h"
#include "records/records.h"
#include "zts_objects.h"
#include "zts_pickers.h"
#include "ztsn.h"

namespace {

// Runs one window procedure both as a modal dialog and as a notebook page, working on the caller's
// link block. WM_INITDLG attaches a LinkWindow, fills the kind list and shows the caller's link.
// After that a kind selection, an ended designer or the file picker moves the current target,
// always through setTarget. Create and Edit launch a designer, whose outcome arrives as
// UM_DESIGNER_END with an atom. OK or UM_PAGE_QUERY copies the choice out through query, and
// WM_DESTROY frees the window data.
constexpr LONG kNoClass = -1;
// One limit for typing and for reading back, so query takes the whole of what the entry field let
// in.
constexpr ULONG kDescriptionMax = 63;

// The window data of a link dialog.
struct LinkWindow {
  // Borrowed from the caller and not freed here, so it must outlive the window. Its cContainment
  // is also working state: it follows the current target even before OK.
  PLINKBLOCK pBlock = nullptr;
  // Lives as long as the window, so the pointer given to ztStartDesigner stays valid after
  // startDesigner returns. The next launch overwrites it.
  DesignerLaunch launch{};
  HMODULE hmod = NULLHANDLE;          // ZTCOMMON
  HMODULE hmodDesigner = NULLHANDLE;  // the module of the class last launched
  char szTarget[256] = {};            // the current target
  char szKind[64] = {};               // the current kind text
  // Indexed without the leading "None" row, so fillKinds has to add to it in step with its
  // inserts. It stays empty for caller's kinds.
  std::vector<LONG> entryClass;       // per list entry: the class it stands for (class kinds)
  // Freed in destroy, like pDllInfo. The window procedure does its own handling only when both are
  // set.
  PZTSSYSINFO pSysInfo = nullptr;
  PZTSDLLINFO pDllInfo = nullptr;
  char cOriginalContainment = 0;  // the caller's linkage, for Reset
  std::string originalPath;       // the caller's link
  bool fCreateRunning = false;    // the designer running was started by Create
  // When not empty it equals the current target, because setTarget gives it up for any other text.
  std::string created;            // an object made here, not handed over yet
  bool fQueried = false;          // the caller has the current target
  bool fPage = false;             // inserted into a notebook (not a dialog of the desktop)
};

// Null until initDialog has stored the pointer and again once destroy has cleared it, so the
// window procedure has to check the result.
LinkWindow* windowOf(HWND hwnd) { return static_cast<LinkWindow*>(WinQueryWindowPtr(hwnd, QWL_USER)); }

bool isPage(const LinkWindow* w) { return w->fPage; }

std::string noneText(const LinkWindow* w) { return ztLoadText(w->hmod, IDS_LINK_NONE); }

bool noneLeads(const LinkWindow* w) { return w->pBlock->fNoneAllowed == 1; }

bool callerKinds(const LinkWindow* w) { return w->pBlock->ulKindSource == LINK_KINDS_CALLER; }

// Caps the caller's count at LINK_KIND_MAX; callerKindAt and the loops over aKinds take this as
// their bound.
ULONG kindCount(const LinkWindow* w) {
  return w->pBlock->usKindCount < LINK_KIND_MAX ? w->pBlock->usKindCount : LINK_KIND_MAX;
}

std::string target(const LinkWindow* w) { return ztFieldString(w->szTarget, sizeof w->szTarget); }

// "None" is stored as an ordinary target text, so it counts as no target just as the empty string
// does.
bool hasTarget(const LinkWindow* w) {
  std::string t = target(w);
  return !t.empty() && t != noneText(w);
}

// The object made here is given up when the target moves away from it.
void setTarget(LinkWindow* w, const std::string& text) {
  // The file is deleted while created still names it, and only for a different text: setting the
  // same path again keeps the object.
  if (!w->created.empty() && text != w->created) {
    ztDeleteAbandonedObject(w->created);
    w->created.clear();
  }
  // A changed target has not reached the caller yet, so a later cancel on a page counts as a
  // cancel again.
  if (text != target(w)) w->fQueried = false;
  ztSetField(w->szTarget, text);
}

// cchMax leaves out the terminator: 63 gives a buffer of 64 bytes. The buffer starts zeroed, so a
// query that writes nothing yields an empty string.
std::string dialogText(HWND hwnd, ULONG id, LONG cchMax = 256) {
  std::vector<char> text(static_cast<size_t>(cchMax) + 1, '\0');
  WinQueryDlgItemText(hwnd, id, cchMax + 1, text.data());
  return text.data();
}

// Does nothing in a dialog. The message is sent, not posted, so pszText is needed only until the
// call returns and may point into the window data.
void notify(HWND hwnd, const LinkWindow* w, ULONG msg, const char* pszText) {
  if (isPage(w)) WinSendMsg(w->pBlock->hwndNotify, msg, MPFROMP(pszText), MPFROMLONG(hwnd));
}

// --- kinds ---------------------------------------------------------------------
const LinkKind* callerKindAt(const LinkWindow* w, LONG entry) {
  if (!callerKinds(w) || entry < 0 || static_cast<ULONG>(entry) >= kindCount(w)) return nullptr;
  return &w->pBlock->aKinds[entry];
}

// Splits at each ";" and drops empty pieces: "*.MNU;*.TXT;" gives "*.MNU" and "*.TXT", and the
// loop ends because start has reached the end of the list.
std::vector<std::string> patternsOf(const LinkKind* kind) {
  std::vector<std::string> patterns;
  std::string list = ztFieldString(kind->szFilters, sizeof kind->szFilters);
  size_t start = 0;
  while (start < list.size()) {
    size_t semi = list.find(';', start);
    std::string pattern = list.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    if (!pattern.empty()) patterns.push_back(pattern);
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return patterns;
}

using pm::text::equalsNoCase;

// The entry of the list (less a leading "None") selected, -1 when none or "None".
LONG selectedEntry(HWND hwnd, const LinkWindow* w) {
  SHORT sel = SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDL_LINK_KINDS, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
  if (sel < 0) return -1;
  // With a leading "None", row 0 becomes -1 and row 1 becomes entry 0; without it, rows and
  // entries are the same.
  return noneLeads(w) ? sel - 1 : sel;
}

// The class an entry stands for: a caller's kind by its filter list without
// its leading "*." and final ";", a class kind by the index remembered.
LONG classOfEntry(const LinkWindow* w, LONG entry) {
  if (entry < 0) return kNoClass;
  if (const LinkKind* kind = callerKindAt(w, entry)) {
    std::string filters = ztFieldString(kind->szFilters, sizeof kind->szFilters);
    // "*.MNU;" becomes "MNU;" here and "MNU" on the next line, which is the form the class lookup
    // is given.
    if (filters.starts_with("*.")) filters.erase(0, 2);
    if (!filters.empty() && filters.back() == ';') filters.pop_back();
    return ztsClassIndexByExtension(filters.c_str());
  }
  // A caller's kind that gets this far had an entry out of range, so it has no class either.
  if (callerKinds(w) || static_cast<size_t>(entry) >= w->entryClass.size()) return kNoClass;
  return w->entryClass[entry];
}

// The range check also turns kNoClass into null, so the result of classOfEntry can be passed
// straight in.
const ZtsClassEntry* classEntry(const LinkWindow* w, LONG index) {
  if (index < 0 || !w->pSysInfo || index >= w->pSysInfo->cClasses) return nullptr;
  return &w->pSysInfo->pClassTable.get()[index];
}

bool plainFileEntry(const LinkWindow* w, LONG entry) {
  const LinkKind* kind = callerKindAt(w, entry);
  return kind && kind->usKind == LINK_KIND_PLAINFILE;
}

// The list entry (less a leading "None") of the kind of a path; -1 when none.
LONG entryOfPath(HWND hwnd, const LinkWindow* w, const std::string& path) {
  std::string extension = ztObjectExtension(path);
  if (callerKinds(w)) {
    // A pattern for the extension itself wins at once, while "*.*" is only remembered. With the
    // kinds "*.*" and "*.MNU", a path ending in MENU1.MNU gives entry 1, not 0.
    LONG anyFile = -1;
    for (ULONG i = 0; i < kindCount(w); ++i)
      for (const auto& pattern : patternsOf(&w->pBlock->aKinds[i])) {
        if (!extension.empty() && equalsNoCase(pattern, "*." + extension)) return static_cast<LONG>(i);
        if (pattern == "*.*") anyFile = static_cast<LONG>(i);
      }
    return anyFile;
  }
  char szDisplay[89] = {};
  if (extension.empty() || ztsClassDisplayNameOfExtension(extension.c_str(), szDisplay, sizeof szDisplay) != 0)
    return -1;
  // Neither prefix nor substring search is asked for, so the whole row text has to match the
  // display name.
  SHORT index = SHORT1FROMMR(
      WinSendDlgItemMsg(hwnd, IDL_LINK_KINDS, LM_SEARCHSTRING, MPFROM2SHORT(0, LIT_FIRST), MPFROMP(szDisplay)));
  if (index < 0) return -1;
  return noneLeads(w) ? index - 1 : index;
}

// Undoes the shift of selectedEntry: with a leading "None", entry 0 is read from row 1.
std::string entryText(HWND hwnd, const LinkWindow* w, LONG entry) {
  SHORT index = static_cast<SHORT>(noneLeads(w) ? entry + 1 : entry);
  char szText[90] = {};
  WinSendDlgItemMsg(hwnd, IDL_LINK_KINDS, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof szText), MPFROMP(szText));
  return szText;
}

// The list box reports a selection with LN_SELECT, so kindSelected then runs and sets the buttons.
// Callers that want to keep the target must have set szKind before.
void selectEntry(HWND hwnd, const LinkWindow* w, LONG entry) {
  SHORT index = static_cast<SHORT>(noneLeads(w) ? entry + 1 : entry);
  WinSendDlgItemMsg(hwnd, IDL_LINK_KINDS, LM_SELECTITEM, MPFROMSHORT(index), MPFROMLONG(TRUE));
}

// LIT_NONE clears the selection. If a notification follows, kindSelected finds nothing selected
// and returns without a change.
void deselect(HWND hwnd) {
  WinSendDlgItemMsg(hwnd, IDL_LINK_KINDS, LM_SELECTITEM, MPFROMSHORT(LIT_NONE), MPFROMLONG(FALSE));
}

void fillKinds(HWND hwnd, LinkWindow* w) {
  auto insert = [hwnd](const std::string& text) {
    WinSendDlgItemMsg(hwnd, IDL_LINK_KINDS, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(text.c_str()));
  };
  if (noneLeads(w)) insert(noneText(w));
  if (callerKinds(w)) {
    for (ULONG i = 0; i < kindCount(w); ++i)
      insert(ztFieldString(w->pBlock->aKinds[i].szText, sizeof w->pBlock->aKinds[i].szText));
    return;
  }
  const ZtsClassEntry* table = w->pSysInfo->pClassTable.get();
  // The table ends at the first entry with an empty class name.
  for (LONG i = 0; table && table[i].szClassName[0]; ++i) {
    const ZtsClassEntry& entry = table[i];
    bool offered = w->pBlock->ulKindSource == LINK_KINDS_DATASOURCE ? entry.fDataSource == 1 : entry.fOpenAction == 1;
    // Skipped classes make rows and class indexes drift apart. If only classes 0 and 2 are
    // offered, entryClass holds 0 and 2, and entry 1 stands for class 2.
    if (!offered) continue;
    char szText[sizeof entry.szDisplayName + 1] = {};
    std::string display = ztFieldString(entry.szDisplayName, sizeof entry.szDisplayName);
    // The row shows the name without its mnemonic mark, and this same text later becomes szKind
    // and the key for lookups by text.
    ztsStripMnemonic(display.c_str(), szText, sizeof szText);
    insert(szText);
    w->entryClass.push_back(i);
  }
}

// --- showing the target ---------------------------------------------------------
void showObject(HWND hwnd, const LinkWindow* w, const std::string& path, char cLinkage) {
  WinSetDlgItemText(hwnd, IDT_LINK_NAME, ztLinkShownName(w->hmod, path, cLinkage).c_str());
}

// Clears only what is shown; the target and the kind in the window data stay as they are.
void clearObject(HWND hwnd) {
  WinSetDlgItemText(hwnd, IDT_LINK_NAME, "");
  WinSetDlgItemText(hwnd, IDE_LINK_DESCRIPTION, "");
}

void enableButtons(HWND hwnd, bool fCreate, bool fEdit, bool fFind) {
  WinEnableControl(hwnd, IDB_LINK_CREATE, fCreate);
  WinEnableControl(hwnd, IDB_LINK_EDIT, fEdit);
  WinEnableControl(hwnd, IDB_LINK_FIND, fFind);
}

// The caller's link as the dialog starts (and on Reset).
void showCallerLink(HWND hwnd, LinkWindow* w) {
  PLINKBLOCK p = w->pBlock;
  std::string path = ztFieldString(p->szPath, sizeof p->szPath);
  if (p->fHasLink != 1) {
    clearObject(hwnd);
    setTarget(w, noneLeads(w) ? noneText(w) : std::string());
    ztSetField(w->szKind, noneLeads(w) ? noneText(w) : std::string());
    deselect(hwnd);
    enableButtons(hwnd, false, false, false);
    // Without a link, OK is open only where "None" is an allowed answer.
    WinEnableControl(hwnd, IDB_LINK_OK, noneLeads(w));
    return;
  }
  // Kinds are found by extension, so a path without a dot is shown as no link.
  if (path.find('.') == std::string::npos) {
    clearObject(hwnd);
    setTarget(w, noneText(w));
    // Set before row 0 is selected, so that kindSelected finds the kind unchanged.
    ztSetField(w->szKind, noneText(w));
    if (noneLeads(w))
      WinSendDlgItemMsg(hwnd, IDL_LINK_KINDS, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
    else
      deselect(hwnd);
    return;
  }
  // A designer or Find may have changed the linkage in the block since the start, so Reset has to
  // put the caller's back before the name is shown.
  p->cContainment = w->cOriginalContainment;
  showObject(hwnd, w, path, p->cContainment);
  WinSetDlgItemText(hwnd, IDE_LINK_DESCRIPTION, ztFieldString(p->szDescription, sizeof p->szDescription).c_str());
  // Target and kind first, so that selecting the kind keeps the link.
  setTarget(w, path);
  LONG entry = entryOfPath(hwnd, w, path);
  ztSetField(w->szKind, entry >= 0 ? entryText(hwnd, w, entry) : std::string());
  if (entry >= 0)
    selectEntry(hwnd, w, entry);
  else
    deselect(hwnd);
  // Comes after the selection so that a link whose kind is not in the list can be confirmed too.
  WinEnableControl(hwnd, IDB_LINK_OK, TRUE);
}

// --- messages -------------------------------------------------------------------
void kindSelected(HWND hwnd, LinkWindow* w) {
  SHORT sel = SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDL_LINK_KINDS, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
  if (sel < 0) return;
  char szText[90] = {};
  WinSendDlgItemMsg(hwnd, IDL_LINK_KINDS, LM_QUERYITEMTEXT, MPFROM2SHORT(sel, sizeof szText), MPFROMP(szText));
  WinSetDlgItemText(hwnd, IDT_LINK_KIND, szText);
  // Only a change of kind drops the target, and with it an object made here. Selecting the current
  // kind again, as showCallerLink does, keeps both.
  if (ztFieldString(w->szKind, sizeof w->szKind) != szText) {
    setTarget(w, noneText(w));
    clearObject(hwnd);
    ztSetField(w->szKind, szText);
  }
  notify(hwnd, w, UM_LINK_TYPE, w->szKind);
  if (noneLeads(w) && sel == 0) {
    enableButtons(hwnd, false, false, false);
    WinEnableControl(hwnd, IDB_LINK_OK, TRUE);
    return;
  }
  LONG entry = noneLeads(w) ? sel - 1 : sel;
  // A plain file has no designer, so Find is its only button and OK waits for a target.
  if (plainFileEntry(w, entry)) {
    enableButtons(hwnd, false, false, true);
    WinEnableControl(hwnd, IDB_LINK_OK, hasTarget(w));
    return;
  }
  LONG index = classOfEntry(w, entry);
  if (index < 0) return;
  bool available = ztsDesignerAvailable(index, w->pSysInfo) != 0;
  bool found = hasTarget(w);
  LONG fFile = 0;
  // A caller's kind carries wording of the caller's own, so its flag is looked up by the class
  // extension. For a class kind the row text is the display name and can serve as the key.
  if (const ZtsClassEntry* cls = callerKindAt(w, entry) ? classEntry(w, index) : nullptr)
    fFile = ztsClassFileFlagByExtension(ztFieldString(cls->szExtension, sizeof cls->szExtension).c_str());
  else
    fFile = ztsClassFileFlagByText(szText);
  // Create needs a designer that may start, Edit also needs a target, and Find depends only on the
  // file flag being 1.
  enableButtons(hwnd, available, found && available, fFile == 1);
  WinEnableControl(hwnd, IDB_LINK_OK, found);
}

void startDesigner(HWND hwnd, LinkWindow* w, bool fCreate) {
  LONG index = classOfEntry(w, selectedEntry(hwnd, w));
  const ZtsClassEntry* entry = classEntry(w, index);
  // Stops here for "None", for no selection and for a kind without a class, before anything in the
  // launch block is touched.
  if (!entry || !ztsDesignerAvailable(index, w->pSysInfo)) return;
  PLINKBLOCK p = w->pBlock;
  DesignerLaunch& b = w->launch;
  std::memset(&b, 0, sizeof b);
  b.hwndNotify = hwnd;
  b.ulCloseValue = hwnd;
  b.hwndWorkbench = p->hwndWorkbench;
  b.hab = WinQueryAnchorBlock(hwnd);
  // Create leaves szFileName empty from the memset and always makes an internal object. Edit
  // passes the current target along with its present linkage.
  if (fCreate) {
    b.cLinkage = ZT_CONTAINMENT_INTERNAL;
    b.ulOpenMode = 0;
  } else {
    b.cLinkage = p->cContainment;
    b.ulOpenMode = 1;
    ztSetField(b.szFileName, target(w));
  }
  b.sClassIndex = static_cast<SHORT>(index);
  if (w->hmodDesigner) DosFreeModule(w->hmodDesigner);
  // Cleared right after the free, so that a failed load leaves no old handle for destroy to free a
  // second time.
  w->hmodDesigner = NULLHANDLE;
  char szFail[260] = {};
  std::string module = ztFieldString(entry->szModuleName, sizeof entry->szModuleName);
  // A failed load does not stop the launch; the designer is then started with a null module
  // handle.
  if (DosLoadModule(szFail, sizeof szFail, module.c_str(), &w->hmodDesigner) != NO_ERROR) w->hmodDesigner = NULLHANDLE;
  b.hmod = w->hmodDesigner;
  // The flag changes only when a designer really started. designerEnded reads it to tell Create
  // from Edit.
  if (ztStartDesigner(index, &b, w->pSysInfo)) w->fCreateRunning = fCreate;
}

void designerEnded(HWND hwnd, LinkWindow* w, ATOM atom) {
  char cLinkage = 0;
  std::string path;
  // Taken and cleared before the atom is checked, so a designer that ends without reporting an
  // object does not leave the flag set for the next one.
  bool fromCreate = w->fCreateRunning;
  w->fCreateRunning = false;
  if (!ztTakeCompletionAtom(atom, &cLinkage, &path)) return;
  PLINKBLOCK p = w->pBlock;
  // Must run before created is assigned: an object from an earlier designer run is deleted here,
  // while created still holds its path.
  setTarget(w, path);
  // An internal object a designer started here saved into a file of its
  // own (a new one, or one an edit made in place of the caller's) is this
  // dialog's until it is handed over.
  bool callers = path == w->originalPath;
  // Editing the caller's internal W:\A.MNU and saving it in place leaves created empty, so the
  // file is not deleted on cancel. Saved as W:\B.MNU, it belongs to the dialog.
  if (cLinkage == ZT_CONTAINMENT_INTERNAL && (fromCreate || !callers)) w->created = path;
  p->cContainment = cLinkage;
  std::string description;
  ztReadObjectDescription(path, &description);
  showObject(hwnd, w, path, cLinkage);
  WinSetDlgItemText(hwnd, IDE_LINK_DESCRIPTION, description.c_str());
  WinEnableControl(hwnd, IDB_LINK_OK, TRUE);
  WinEnableControl(hwnd, IDB_LINK_EDIT, TRUE);
  notify(hwnd, w, UM_LINK_TARGET, w->szTarget);
}

void find(HWND hwnd, LinkWindow* w) {
  LONG entry = selectedEntry(hwnd, w);
  if (entry < 0) return;
  FilePickerRequest request{};
  FilePickerResult result{};
  request.hwndOwner = hwnd;
  ztSetField(request.szTitle, ztFieldString(w->szKind, sizeof w->szKind));
  const LinkKind* kind = callerKindAt(w, entry);
  // Declared outside the branch because the request holds only a pointer to this text, which has
  // to last until the picker returns.
  std::string types;
  if (kind) {
    types = ztFieldString(kind->szFilters, sizeof kind->szFilters);
    request.pszTypes = types.c_str();
    request.fObjectFiles = kind->usKind == LINK_KIND_PLAINFILE ? 0 : 1;
  } else {
    char szExtension[8] = {};
    ztsClassExtensionOfText(w->szKind, szExtension, sizeof szExtension);
    ztSetField(request.szFilter, ztLoadText(w->hmod, IDS_LINK_FILTER_PREFIX) + szExtension);
    request.fObjectFiles = 1;
  }
  // Without a choice in the picker, the target, the linkage and the buttons stay as they were.
  if (xvInvokePicker(&request, &result) != 1) return;
  std::string name = ztFieldString(result.szFileName, sizeof result.szFileName);
  // Directory and name are joined as they come, so szDirectory has to bring its own trailing
  // separator. An object made here is given up at this point.
  setTarget(w, ztFieldString(result.szDirectory, sizeof result.szDirectory) + name);
  // A file found this way is external and is not entered in created, so the dialog will not delete
  // it.
  w->pBlock->cContainment = ZT_CONTAINMENT_EXTERNAL;
  WinSetDlgItemText(hwnd, IDT_LINK_NAME, name.c_str());
  WinEnableControl(hwnd, IDB_LINK_OK, TRUE);
  // The description and the Edit button are for object files with a header and a designer; a plain
  // file gets neither.
  if (!plainFileEntry(w, entry)) {
    std::string description;
    ztReadObjectDescription(target(w), &description);
    WinSetDlgItemText(hwnd, IDE_LINK_DESCRIPTION, description.c_str());
    WinEnableControl(hwnd, IDB_LINK_EDIT, ztsDesignerAvailable(classOfEntry(w, entry), w->pSysInfo) != 0);
  }
  notify(hwnd, w, UM_LINK_TARGET, w->szTarget);
}

void defaults(HWND hwnd, LinkWindow* w) {
  deselect(hwnd);
  // Selecting "None" lets kindSelected reset target, kind and buttons. Without that row nothing is
  // selected, so the same state has to be set by hand.
  if (noneLeads(w)) {
    WinSendDlgItemMsg(hwnd, IDL_LINK_KINDS, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
  } else {
    setTarget(w, std::string());
    ztSetField(w->szKind, std::string());
    enableButtons(hwnd, false, false, false);
    WinEnableControl(hwnd, IDB_LINK_OK, FALSE);
  }
  clearObject(hwnd);
}

// The choice into a block: the caller's, or the one a page query names.
void query(HWND hwnd, LinkWindow* w, PLINKBLOCK pOut) {
  pOut->usResult = LINK_RESULT_OK;
  ztSetField(pOut->szPath, target(w));
  ztSetField(pOut->szDescription, dialogText(hwnd, IDE_LINK_DESCRIPTION, kDescriptionMax));
  // In the caller's own block the linkage is already current; a separate block from a page query
  // needs it copied.
  if (pOut != w->pBlock) pOut->cContainment = w->pBlock->cContainment;
  w->created.clear();  // handed over
  w->fQueried = true;
}

void cancel(HWND hwnd, LinkWindow* w) {
  PLINKBLOCK p = w->pBlock;
  // A page whose current target the caller has already queried keeps that result. Any later change
  // of target clears fQueried and makes the cancel count again.
  if (!isPage(w) || !w->fQueried) {
    p->usResult = LINK_RESULT_CANCEL;
    if (!w->created.empty()) {
      ztDeleteAbandonedObject(w->created);
      w->created.clear();
    }
    ztSetField(p->szPath, target(w));
  }
  if (!isPage(w)) WinDismissDlg(hwnd, 0);
}

MRESULT help(HWND hwnd, LinkWindow* w, ULONG msg, MPARAM mp1, MPARAM mp2) {
  PLINKBLOCK p = w->pBlock;
  bool onHelp = WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(hwnd, IDB_LINK_HELP);
  // With fModal 1 the panel is shown only while the Help button has the focus; otherwise the
  // default procedure gets the message. Without fModal the focus does not matter.
  if (p->hwndHelp && (p->fModal != 1 || onHelp)) {
    WinSendMsg(p->hwndHelp, HM_DISPLAY_HELP, MPFROMLONG(p->ulHelpPanel), MPFROMSHORT(HM_RESOURCEID));
    return nullptr;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT command(HWND hwnd, LinkWindow* w, USHORT id) {
  switch (id) {
    case IDB_LINK_CREATE:
      startDesigner(hwnd, w, true);
      break;
    case IDB_LINK_EDIT:
      startDesigner(hwnd, w, false);
      break;
    case IDB_LINK_FIND:
      find(hwnd, w);
      break;
    case IDB_LINK_RESET:
      deselect(hwnd);
      showCallerLink(hwnd, w);
      break;
    case IDB_LINK_DEFAULT:
      defaults(hwnd, w);
      break;
    case IDB_LINK_OK:
    case DID_OK:
      // DID_OK can come from the keyboard as well as from the button, so the button's state is
      // checked before anything is confirmed. A page hands over its choice through UM_PAGE_QUERY
      // instead.
      if (isPage(w) || !WinIsControlEnabled(hwnd, IDB_LINK_OK)) break;
      // Has to come before the dismissal, since it reads the description out of the entry field.
      query(hwnd, w, w->pBlock);
      WinDismissDlg(hwnd, 1);
      break;
    case IDB_LINK_CANCEL:
    case DID_CANCEL:
      if (!isPage(w)) cancel(hwnd, w);
      break;
  }
  return nullptr;
}

bool initDialog(HWND hwnd, PLINKBLOCK p) {
  if (!p) return false;
  auto* w = new LinkWindow;
  w->pBlock = p;
  w->hmod = ztCommonModule();
  w->cOriginalContainment = p->cContainment;
  w->originalPath = ztFieldString(p->szPath, sizeof p->szPath);
  // The message browser runs dialog 1250 itself with its own modal flag in
  // the block, so the dialog tells a page by its parent.
  w->fPage = WinQueryWindow(hwnd, QW_PARENT) != HWND_DESKTOP;
  // Attached before the calls that can fail, so that after a false return WM_DESTROY still finds
  // the data and frees it.
  WinSetWindowPtr(hwnd, QWL_USER, w);
  if (ztsGetSystemInfo(p->hwndWorkbench, &w->pSysInfo) != 0 || ztsGetDllInfo(p->hwndWorkbench, &w->pDllInfo) != 0)
    return false;
  fillKinds(hwnd, w);
  std::string title = ztFieldString(p->szTitle, sizeof p->szTitle);
  std::string subtitle = ztFieldString(p->szSubtitle, sizeof p->szSubtitle);
  if (!subtitle.empty()) title += " - " + subtitle;
  if (!isPage(w)) WinSetWindowText(hwnd, title.c_str());
  WinSetDlgItemText(hwnd, IDT_LINK_SUBTITLE, subtitle.c_str());
  WinSetDlgItemText(hwnd, IDG_LINK_GROUP, ztFieldString(p->szGroupText, sizeof p->szGroupText).c_str());
  WinSendDlgItemMsg(hwnd, IDE_LINK_DESCRIPTION, EM_SETTEXTLIMIT, MPFROMSHORT(kDescriptionMax), nullptr);
  enableButtons(hwnd, false, false, false);
  // Needs the filled kind list, because it looks up and selects the row of the caller's link.
  showCallerLink(hwnd, w);
  // A page posts its first target, so the owner handles it after this message; the pointer leads
  // into the caller's block, which must still exist then. A dialog is placed on the screen
  // instead.
  if (isPage(w))
    WinPostMsg(p->hwndNotify, UM_LINK_TARGET, MPFROMP(p->szPath), MPFROMLONG(hwnd));
  else
    ztsPositionDialog(hwnd);
  return true;
}

// Each handle is checked because a failed initDialog can leave some unset. The caller's block is
// left alone.
void destroy(HWND hwnd, LinkWindow* w) {
  if (w->pSysInfo) DosFreeMem(w->pSysInfo);
  if (w->pDllInfo) DosFreeMem(w->pDllInfo);
  if (w->hmodDesigner) DosFreeModule(w->hmodDesigner);
  // Cleared before the delete, so that messages arriving afterwards find no data and take the
  // default path.
  WinSetWindowPtr(hwnd, QWL_USER, nullptr);
  delete w;
}

}  // namespace

ZTEXPORT MRESULT GenericLinkMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  if (msg == WM_INITDLG) {
    if (!initDialog(hwnd, static_cast<PLINKBLOCK>(PVOIDFROMMP(mp2)))) {
      LinkWindow* w = windowOf(hwnd);
      // Only a dialog can be dismissed. A page that failed to start stays in the notebook and
      // passes its messages to the default procedure.
      if (w && !isPage(w)) WinDismissDlg(hwnd, 0);
    }
    return MRFROMLONG(FALSE);
  }
  LinkWindow* w = windowOf(hwnd);
  // Covers messages before WM_INITDLG, messages after destroy and a failed start. In the last case
  // the data exists but is incomplete, and WM_DESTROY must still free it.
  if (!w || !w->pSysInfo || !w->pDllInfo) {
    if (w && msg == WM_DESTROY) destroy(hwnd, w);
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
  switch (msg) {
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == IDL_LINK_KINDS && SHORT2FROMMP(mp1) == LN_SELECT) kindSelected(hwnd, w);
      return nullptr;
    case WM_COMMAND:
      return command(hwnd, w, SHORT1FROMMP(mp1));
    case UM_PAGE_QUERY: {
      auto* pOut = static_cast<PLINKBLOCK>(PVOIDFROMMP(mp1));
      // A null mp1 asks for the result in the block the page was created with.
      query(hwnd, w, pOut ? pOut : w->pBlock);
      return MRFROMLONG(1);
    }
    case UM_DESIGNER_END:
      designerEnded(hwnd, w, LONGFROMMP(mp1));
      return nullptr;
    case WM_HELP:
      return help(hwnd, w, msg, mp1, mp2);
    case WM_CLOSE:
      cancel(hwnd, w);
      return nullptr;
    case WM_DESTROY:
      destroy(hwnd, w);
      // Leaves the switch so that the default procedure sees WM_DESTROY too.
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
} catch (...) {
  // Exceptions end here because they must not pass through the window manager that called this
  // procedure.
  return nullptr;
}

ZTEXPORT LONG InvokeGenericObjectLinkDialog(HWND hwndOwner, PLINKBLOCK pBlock) try {
  if (!pBlock) return 0;
  HMODULE hmod = ztCommonModule();
  if (pBlock->fModal == 1) {
    // Returns only once the dialog is dismissed. The outcome is in the block's usResult, as the
    // return value is 0 for OK and Cancel alike.
    WinDlgBox(HWND_DESKTOP, hwndOwner, GenericLinkMsgProc, hmod, DLG_LINK, pBlock);
    return 0;
  }
  HWND hwndBook = pBlock->hwndNotebook;
  HWND hwndPage = NULLHANDLE;  // the block's field need not be aligned for the service's write
  pBlock->ulPageId = ztsInsertPageEx(hwndBook, hwndBook, hwndBook, GenericLinkMsgProc, hmod, DLG_LINK_PAGE, pBlock,
                                     static_cast<USHORT>(pBlock->usPageStyle), static_cast<USHORT>(pBlock->usPageOrder),
                                     pBlock->szStatusText, pBlock->szTabText, &hwndPage);
  pBlock->hwndPage = hwndPage;
  return 0;
} catch (...) {
  return 0;
}
