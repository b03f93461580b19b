// The file selector page (550) and dialog (500): ztfnGenFileSelectorWndProc
// and its loaders.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pages/dialog_support.h"
#include "pickers/selector_support.h"
#include "pickers/selectors.h"
#include "pm/memory.h"
#include "pm/text.h"
#include "pm/win_controls.h"
#include "records/records.h"
#include "zts_pickers.h"

namespace {

// Lets the user move file names between an available list and a chosen list and hands the chosen
// names back as one string with a semicolon after each. The caller's block, kept in the window
// word from WM_INITDLG on, holds the settings and the result, while the list boxes hold the
// working state. A hidden-state list, the mirror, repeats the chosen list index by index with a
// marker after each name, so both must change together. A page delivers its result on
// UM_PAGE_QUERY, a dialog on OK. The service information fetched at the start is released by
// dismiss for a dialog and on WM_DESTROY for a page.
constexpr char kFromAvailable = 'W';  // the file came from the available list
// Names with this marker are not put into the available list when they are removed from the chosen
// list, since they were not taken from there.
constexpr char kFromFind = 'F';       // the file was added through Find
constexpr LONG kKindMax = 9;          // characters of a kind read from the kind list

PFILESELECTORBLOCK blockOf(HWND hwnd) { return static_cast<PFILESELECTORBLOCK>(WinQueryWindowPtr(hwnd, QWL_USER)); }

std::string field(const char* pch, std::size_t cb) { return ztFieldString(pch, cb); }

std::string allFiles(const PFILESELECTORBLOCK p) { return ztLoadText(p->hmod, IDS_ALL_FILES); }

std::vector<std::string> blockKinds(const PFILESELECTORBLOCK p) {
  return ztSplitList(field(p->szTypes, sizeof p->szTypes));
}

// The first entry of szTypes is the kind shown at the start; an empty szTypes means all files.
std::string firstKind(const PFILESELECTORBLOCK p) {
  auto kinds = blockKinds(p);
  return kinds.empty() ? allFiles(p) : kinds.front();
}

void setDefault(HWND hwnd, ULONG id) { ztSetDefaultButton(hwnd, id, {DID_OK, IDB_FSEL_CANCEL}); }

// The default button moves together with the enabled state, so that Enter never rests on a
// disabled OK but falls to Cancel.
void enableOk(HWND hwnd, bool enable) {
  WinEnableControl(hwnd, DID_OK, enable);
  setDefault(hwnd, enable ? DID_OK : IDB_FSEL_CANCEL);
}

// The type-flag test of source 0.
bool qualifies(const PFILESELECTORBLOCK p, const ZtKindType& t) {
  // With a filter the type must be selectable and also have an open action or be a data source;
  // without one the listed flag alone decides.
  if (p->usTypeFilter != 0) return (t.openAction || t.dataSource) && t.selectable;
  return t.listed;
}

// --- kinds and available files ---------------------------------------------
void showKinds(HWND hwnd, std::vector<std::string> kinds, const std::string& shown, bool allOnTop) {
  WinSendDlgItemMsg(hwnd, IDL_FSEL_KINDS, LM_DELETEALL, nullptr, nullptr);
  for (const auto& k : kinds)
    WinSendDlgItemMsg(hwnd, IDL_FSEL_KINDS, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(k.c_str()));
  // Goes in last and at index 0, so it stands above the sorted kinds whatever its text sorts to.
  if (allOnTop) WinSendDlgItemMsg(hwnd, IDL_FSEL_KINDS, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP(shown.c_str()));
  LONG index = ztListFind(hwnd, IDL_FSEL_KINDS, shown, false);
  if (index >= 0) WinSendDlgItemMsg(hwnd, IDL_FSEL_KINDS, LM_SELECTITEM, MPFROMSHORT(index), MPFROMLONG(TRUE));
  // The entry field gets the text even when the list has no such item to select.
  WinSetDlgItemText(hwnd, IDL_FSEL_KINDS, shown.c_str());
}

// Looks the extension up, without regard to case, in two parallel arrays: the directory list at
// index i belongs to the extension at index i. An unknown extension, an entry without directories
// and missing service information all give an empty string.
std::string extensionDirectories(const PFILESELECTORBLOCK p, const std::string& ext) {
  const ZtsDllInfo* dll = p->pDllInfo.get();
  if (!dll || !dll->pExtTable) return {};
  const ZtsExtensionTable* table = dll->pExtTable.get();
  for (LONG i = 0; i < table->cEntries && table->ppszExtension && table->ppszDirList; ++i) {
    const char* e = table->ppszExtension.get()[i].get();
    const char* dirs = table->ppszDirList.get()[i].get();
    if (e && pm::text::equalsNoCase(e, ext)) return dirs ? dirs : "";
  }
  return {};
}

void listTypeKind(HWND hwnd, const PFILESELECTORBLOCK p, const std::vector<ZtKindType>& types,
                  const std::string& kind) {
  // The result points into the types vector, so the vector must outlive its use. An extension
  // without a type is still listed, with an empty directory text.
  const ZtKindType* t = ztFindKindType(types, ztKindExtension(kind));
  ztListKindFiles(hwnd, IDL_FSEL_AVAILABLE, kind, t ? t->directories : std::string(), p->pDllInfo.get());
}

// Lists the available files of a kind; buildKinds: the kind list is made
// too (a refresh, a refill).
void fillAvailable(HWND hwnd, const PFILESELECTORBLOCK p, std::string kind, bool fromBlock, bool buildKinds) {
  const std::string all = allFiles(p);
  // This source takes no kinds from the block, so a first fill covers all selectable types. A kind
  // the user picks later comes with fromBlock false and is kept.
  if (p->usSource == SELECTOR_SOURCE_SELECTABLE && fromBlock) kind = all;
  const ZtsDllInfo* dll = p->pDllInfo.get();
  if (kind != all) {
    // A single kind from the block becomes the only entry of the kind list.
    if (buildKinds) showKinds(hwnd, {}, kind, true);
    if (p->usSource == SELECTOR_SOURCE_EXTENSIONS)
      ztListKindFiles(hwnd, IDL_FSEL_AVAILABLE, kind, extensionDirectories(p, ztKindExtension(kind)), dll);
    else
      listTypeKind(hwnd, p, ztKindTypes(), kind);
    return;
  }
  // For all files, each kind is listed in turn into the same available list. Nothing here empties
  // that list, so callers do it first; otherwise the old names would stay among the new.
  std::vector<std::string> kinds;
  if (p->usSource == SELECTOR_SOURCE_EXTENSIONS) {
    for (const auto& k : blockKinds(p)) {
      // The all-files entry is skipped because showKinds puts it on top itself.
      if (k == all) continue;
      kinds.push_back(k);
      ztListKindFiles(hwnd, IDL_FSEL_AVAILABLE, k, extensionDirectories(p, ztKindExtension(k)), dll);
    }
  } else {
    for (const auto& t : ztKindTypes()) {
      if (t.extension.empty()) continue;
      bool listed = p->usSource == SELECTOR_SOURCE_SELECTABLE ? t.selectable : qualifies(p, t);
      if (!listed) continue;
      // The type table holds extensions without a dot, so an extension of TXT becomes the kind
      // *.TXT.
      std::string k = "*." + t.extension;
      kinds.push_back(k);
      ztListKindFiles(hwnd, IDL_FSEL_AVAILABLE, k, t.directories, dll);
    }
  }
  // The type table's kinds are always rebuilt for source 0.
  if (buildKinds || p->usSource == SELECTOR_SOURCE_TYPES) showKinds(hwnd, kinds, all, true);
}

void removeChosenFromAvailable(HWND hwnd) {
  for (const auto& chosen : ztListItems(hwnd, IDL_FSEL_CHOSEN)) {
    // The index is looked up afresh for each name, because every deletion shifts the entries below
    // it. A chosen name that is not available is passed over.
    LONG index = ztListFind(hwnd, IDL_FSEL_AVAILABLE, chosen, false);
    if (index >= 0) WinSendDlgItemMsg(hwnd, IDL_FSEL_AVAILABLE, LM_DELETEITEM, MPFROMSHORT(index), nullptr);
  }
}

// --- the chosen list and its mirror ----------------------------------------------
void addChosen(HWND hwnd, const PFILESELECTORBLOCK p, const std::string& file, char marker) {
  // With a user-defined order new names go to the end; otherwise the list box picks the sorted
  // place.
  SHORT where = p->fOrdered ? LIT_END : LIT_SORTASCENDING;
  SHORT index =
      SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDL_FSEL_CHOSEN, LM_INSERTITEM, MPFROMSHORT(where), MPFROMP(file.c_str())));
  // A negative index means the insert failed. Leaving the mirror alone then keeps both lists the
  // same length.
  if (index < 0) return;
  std::string mirror = file + marker;
  // The mirror takes the index the chosen list reported instead of sorting for itself, since the
  // marker could change the order. If A.CMD lands at index 2, the mirror gets A.CMDW at index 2.
  WinSendDlgItemMsg(hwnd, IDL_FSEL_MIRROR, LM_INSERTITEM, MPFROMSHORT(index), MPFROMP(mirror.c_str()));
}

void disableMoves(HWND hwnd) {
  WinEnableControl(hwnd, IDB_FSEL_UP, FALSE);
  WinEnableControl(hwnd, IDB_FSEL_DOWN, FALSE);
}

void fillChosen(HWND hwnd, const PFILESELECTORBLOCK p) {
  WinSendDlgItemMsg(hwnd, IDL_FSEL_CHOSEN, LM_DELETEALL, nullptr, nullptr);
  WinSendDlgItemMsg(hwnd, IDL_FSEL_MIRROR, LM_DELETEALL, nullptr, nullptr);
  // Names from the block all get the available marker, so removing one offers it in the available
  // list.
  if (const char* selected = p->pszSelected.get())
    for (const auto& file : ztSplitList(selected)) addChosen(hwnd, p, file, kFromAvailable);
}

// With chosenToo the whole window returns to the block's contents, as at the start and on Reset;
// without it the user's chosen list stays and only the kinds and available files are made again.
void refresh(HWND hwnd, const PFILESELECTORBLOCK p, bool chosenToo) {
  if (chosenToo) fillChosen(hwnd, p);
  // fNoInitialFill holds back the listing on a full refresh only; a later UM_PAGE_REFILL does fill
  // the lists.
  if (!chosenToo || !p->fNoInitialFill) {
    WinSendDlgItemMsg(hwnd, IDL_FSEL_AVAILABLE, LM_DELETEALL, nullptr, nullptr);
    WinSendDlgItemMsg(hwnd, IDL_FSEL_KINDS, LM_DELETEALL, nullptr, nullptr);
    fillAvailable(hwnd, p, firstKind(p), true, true);
    // Must follow both fills, as it compares the finished available list with the finished chosen
    // list.
    removeChosenFromAvailable(hwnd);
  }
  WinEnableControl(hwnd, IDB_FSEL_ADD, FALSE);
  WinEnableControl(hwnd, IDB_FSEL_REMOVE, FALSE);
  disableMoves(hwnd);
  enableOk(hwnd, static_cast<bool>(p->pszSelected));
}

// Prefers the selected list item and falls back on the text in the entry field. Either way the
// kind is cut to 9 characters, which leaves seven after the "*." prefix.
std::string shownKind(HWND hwnd) {
  auto selected = ztListSelections(hwnd, IDL_FSEL_KINDS);
  if (selected.empty()) return ztDialogText(hwnd, IDL_FSEL_KINDS, kKindMax);
  return ztListItemText(hwnd, IDL_FSEL_KINDS, selected.front()).substr(0, kKindMax);
}

void kindChosen(HWND hwnd, const PFILESELECTORBLOCK p) {
  WinSendDlgItemMsg(hwnd, IDL_FSEL_AVAILABLE, LM_DELETEALL, nullptr, nullptr);
  // The kind list is not asked for again, so the user's pick stays as it is, except that source 0
  // rebuilds it when all files are shown.
  fillAvailable(hwnd, p, shownKind(hwnd), false, false);
  removeChosenFromAvailable(hwnd);
  WinEnableControl(hwnd, IDB_FSEL_ADD, FALSE);
}

void add(HWND hwnd, const PFILESELECTORBLOCK p) {
  auto selected = ztListSelections(hwnd, IDL_FSEL_AVAILABLE);
  std::vector<std::string> files;
  // All texts are copied before the first deletion, while the selected indexes still fit the list.
  for (LONG index : selected) files.push_back(ztListItemText(hwnd, IDL_FSEL_AVAILABLE, index));
  // Deletes from the highest index down so that the remaining indexes stay valid: with 1 and 3
  // selected, 3 goes first and 1 still means the same entry.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it)
    WinSendDlgItemMsg(hwnd, IDL_FSEL_AVAILABLE, LM_DELETEITEM, MPFROMSHORT(*it), nullptr);
  for (const auto& file : files) addChosen(hwnd, p, file, kFromAvailable);
  WinSetDlgItemText(hwnd, IDT_FSEL_CLICKED, " ");
  WinEnableControl(hwnd, IDB_FSEL_ADD, FALSE);
  disableMoves(hwnd);
  // The inserts may have failed, so OK is turned on only when the chosen list really has an entry.
  if (!ztListItems(hwnd, IDL_FSEL_CHOSEN).empty()) enableOk(hwnd, true);
}

void selectAll(HWND hwnd, bool select) {
  LONG count = LONGFROMMR(WinSendDlgItemMsg(hwnd, IDL_FSEL_AVAILABLE, LM_QUERYITEMCOUNT, nullptr, nullptr));
  for (LONG i = 0; i < count; ++i)
    WinSendDlgItemMsg(hwnd, IDL_FSEL_AVAILABLE, LM_SELECTITEM, MPFROMSHORT(i), MPFROMLONG(select));
  // Only the switching off is done here; Add is switched on in control when LN_SELECT arrives.
  if (!select) WinEnableControl(hwnd, IDB_FSEL_ADD, FALSE);
}

void chosenSelected(HWND hwnd) {
  auto selected = ztListSelections(hwnd, IDL_FSEL_CHOSEN);
  LONG count = LONGFROMMR(WinSendDlgItemMsg(hwnd, IDL_FSEL_CHOSEN, LM_QUERYITEMCOUNT, nullptr, nullptr));
  WinEnableControl(hwnd, IDB_FSEL_REMOVE, !selected.empty());
  // Only the first selected entry counts, because move shifts only that one. Of three entries with
  // index 2 selected, Up is enabled and Down is not.
  WinEnableControl(hwnd, IDB_FSEL_UP, !selected.empty() && selected.front() != 0);
  WinEnableControl(hwnd, IDB_FSEL_DOWN, !selected.empty() && selected.front() != count - 1);
}

void remove(HWND hwnd) {
  auto selected = ztListSelections(hwnd, IDL_FSEL_CHOSEN);
  // Works from the highest index down, as in add, and reads both texts before deleting, because
  // the marker in the mirror decides what happens to the name.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    std::string file = ztListItemText(hwnd, IDL_FSEL_CHOSEN, *it);
    std::string mirror = ztListItemText(hwnd, IDL_FSEL_MIRROR, *it);
    WinSendDlgItemMsg(hwnd, IDL_FSEL_CHOSEN, LM_DELETEITEM, MPFROMSHORT(*it), nullptr);
    WinSendDlgItemMsg(hwnd, IDL_FSEL_MIRROR, LM_DELETEITEM, MPFROMSHORT(*it), nullptr);
    // The empty check protects back(). A name marked 'W' returns to its sorted place in the
    // available list; one marked 'F' just disappears.
    if (!mirror.empty() && mirror.back() == kFromAvailable)
      WinSendDlgItemMsg(hwnd, IDL_FSEL_AVAILABLE, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(file.c_str()));
  }
  WinEnableControl(hwnd, IDB_FSEL_REMOVE, FALSE);
  disableMoves(hwnd);
  if (ztListItems(hwnd, IDL_FSEL_CHOSEN).empty()) enableOk(hwnd, false);
}

bool isSelected(HWND hwnd, ULONG id, LONG index) {
  auto selected = ztListSelections(hwnd, id);
  return std::find(selected.begin(), selected.end(), index) != selected.end();
}

// The first selected entry changes places with its neighbour, in the chosen
// list and its mirror; each keeps its own selection.
void move(HWND hwnd, LONG step) {
  auto selected = ztListSelections(hwnd, IDL_FSEL_CHOSEN);
  LONG count = LONGFROMMR(WinSendDlgItemMsg(hwnd, IDL_FSEL_CHOSEN, LM_QUERYITEMCOUNT, nullptr, nullptr));
  if (selected.empty()) return;
  LONG from = selected.front(), to = from + step;
  // The first entry cannot go up nor the last one down; the lists stay as they are.
  if (to < 0 || to >= count) return;
  // Both lists swap the same two texts. Swapping only one would pair names with the wrong markers,
  // and remove would then treat them wrongly.
  for (ULONG id : {IDL_FSEL_CHOSEN, IDL_FSEL_MIRROR}) {
    std::string a = ztListItemText(hwnd, id, from), b = ztListItemText(hwnd, id, to);
    WinSendDlgItemMsg(hwnd, id, LM_SETITEMTEXT, MPFROMSHORT(from), MPFROMP(b.c_str()));
    WinSendDlgItemMsg(hwnd, id, LM_SETITEMTEXT, MPFROMSHORT(to), MPFROMP(a.c_str()));
  }
  // Selection belongs to the position, not the text, so it has to be carried over by hand. Moving
  // entry 2 up swaps it with entry 1: position 2 takes whatever selection position 1 had, and
  // position 1 becomes selected. The old state of the target must be read before it is
  // overwritten.
  bool otherSelected = isSelected(hwnd, IDL_FSEL_CHOSEN, to);
  WinSendDlgItemMsg(hwnd, IDL_FSEL_CHOSEN, LM_SELECTITEM, MPFROMSHORT(from), MPFROMLONG(otherSelected));
  WinSendDlgItemMsg(hwnd, IDL_FSEL_CHOSEN, LM_SELECTITEM, MPFROMSHORT(to), MPFROMLONG(TRUE));
  // The moved entry may now be first or last, so Up and Down are worked out again.
  chosenSelected(hwnd);
}

void find(HWND hwnd, const PFILESELECTORBLOCK p) {
  std::string path;
  if (ztRunKindFind(hwnd, p->hmod, p->pDllInfo.get(), field(p->szFindTitle, sizeof p->szFindTitle), firstKind(p),
                    shownKind(hwnd), ztListItems(hwnd, IDL_FSEL_KINDS), &path) != 1)
    return;
  // A file that is already chosen is not added a second time.
  if (ztListFind(hwnd, IDL_FSEL_CHOSEN, path, true) < 0) {
    LONG available = ztListFind(hwnd, IDL_FSEL_AVAILABLE, path, true);
    if (available >= 0) {
      // When the found file is also available, it is moved over under the name the list shows and
      // marked as coming from there, just as add would do.
      std::string listed = ztListItemText(hwnd, IDL_FSEL_AVAILABLE, available);
      WinSendDlgItemMsg(hwnd, IDL_FSEL_AVAILABLE, LM_DELETEITEM, MPFROMSHORT(available), nullptr);
      addChosen(hwnd, p, listed, kFromAvailable);
    } else {
      addChosen(hwnd, p, path, kFromFind);
    }
  }
  enableOk(hwnd, true);
}

void setDefaults(HWND hwnd, const PFILESELECTORBLOCK p) {
  // The block's pszSelected is not touched, so Reset can still bring the earlier selection back
  // until a query replaces it.
  for (ULONG id : {IDL_FSEL_CHOSEN, IDL_FSEL_MIRROR, IDL_FSEL_AVAILABLE})
    WinSendDlgItemMsg(hwnd, id, LM_DELETEALL, nullptr, nullptr);
  fillAvailable(hwnd, p, firstKind(p), true, false);
  WinEnableControl(hwnd, IDB_FSEL_ADD, FALSE);
  WinEnableControl(hwnd, IDB_FSEL_REMOVE, FALSE);
  disableMoves(hwnd);
  enableOk(hwnd, false);
}

// The chosen list into the target block. The new text is made before the
// old one is released, so that without memory the block keeps what it had.
bool query(HWND hwnd, const PFILESELECTORBLOCK p, PFILESELECTORBLOCK pOut) {
  auto files = ztListItems(hwnd, IDL_FSEL_CHOSEN);
  // Stays null for an empty chosen list, so the block then holds no string at all instead of an
  // empty one.
  char* text = nullptr;
  if (!files.empty()) {
    // Counts each name plus its semicolon, and two bytes to spare for the final null. A.CMD and
    // B.CMD give 2 + 6 + 6 = 14 bytes, while the joined text needs 13.
    ULONG cb = 2;
    for (const auto& f : files) cb += static_cast<ULONG>(f.size()) + 1;
    PVOID pv = nullptr;
    if (DosAllocMem(&pv, cb, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) {
      ztShowNoMemory(hwnd, p->hmod, p->pDllInfo.get());
      return false;
    }
    text = static_cast<char*>(pv);
    std::string joined;
    for (const auto& f : files)
      if (!f.empty() && f.front() != ' ') joined += f + ";";
    std::memcpy(text, joined.c_str(), joined.size() + 1);
  }
  // The old string is freed with DosFreeMem, so a caller's pszSelected must be null or the start
  // of a DosAllocMem block. The new string belongs to the target block from here on.
  if (char* old = pOut->pszSelected.get()) {
    DosFreeMem(old);
    pOut->ulSelectedReserved = 0;
  }
  pOut->pszSelected.set(text);
  return true;
}

void releaseDllInfo(PFILESELECTORBLOCK p) {
  if (ZtsDllInfo* dll = p->pDllInfo.get()) DosFreeMem(dll);
  // Cleared after the release so that a second call finds nothing to free.
  p->pDllInfo.set(nullptr);
}

void initDialog(HWND hwnd, PFILESELECTORBLOCK p) {
  // Comes first because the refresh sent at the end reaches the window procedure, which finds the
  // block through this word.
  WinSetWindowPtr(hwnd, QWL_USER, p);
  if (!p) return;
  p->hmod = ztCommonModule();
  WinSetDlgItemText(hwnd, IDT_FSEL_PAGE_TEXT, field(p->szPageText, sizeof p->szPageText).c_str());
  WinShowWindow(WinWindowFromID(hwnd, IDB_FSEL_FIND), p->fShowFind ? TRUE : FALSE);
  // Up and Down make sense only where the user sets the order; a sorted list hides them.
  WinShowWindow(WinWindowFromID(hwnd, IDB_FSEL_UP), p->fOrdered ? TRUE : FALSE);
  WinShowWindow(WinWindowFromID(hwnd, IDB_FSEL_DOWN), p->fOrdered ? TRUE : FALSE);
  if (p->ulMode == SELECTOR_MODE_DIALOG) {
    WinSetWindowText(hwnd, field(p->szTitle, sizeof p->szTitle).c_str());
    ztsPositionDialog(hwnd);
  }
  PZTSDLLINFO dll = nullptr;
  // When the service fails the pointer is null, and extensionDirectories then returns no
  // directories.
  p->pDllInfo.set(ztsGetDllInfo(1, &dll) == 0 ? dll : nullptr);
  // Sent once hmod and pDllInfo are set, because filling the lists reads both.
  WinSendMsg(hwnd, UM_PAGE_REFRESH, nullptr, nullptr);
}

void control(HWND hwnd, PFILESELECTORBLOCK p, USHORT id, USHORT code) {
  switch (id) {
    case IDL_FSEL_KINDS:
      // The files are listed again only when a kind is confirmed, not while the user moves through
      // the list.
      if (code == CBN_ENTER) kindChosen(hwnd, p);
      break;
    case IDL_FSEL_AVAILABLE:
      if (code == LN_SELECT) {
        auto selected = ztListSelections(hwnd, IDL_FSEL_AVAILABLE);
        if (!selected.empty())
          WinSetDlgItemText(hwnd, IDT_FSEL_CLICKED, ztListItemText(hwnd, IDL_FSEL_AVAILABLE, selected.front()).c_str());
        // LN_SELECT also comes when an entry is deselected, so the button follows the current
        // selection and not the notification itself.
        WinEnableControl(hwnd, IDB_FSEL_ADD, !selected.empty());
      }
      if (code == LN_ENTER) add(hwnd, p);
      break;
    case IDL_FSEL_CHOSEN:
      if (code == LN_SELECT) chosenSelected(hwnd);
      if (code == LN_ENTER) remove(hwnd);
      break;
  }
}

void dismiss(HWND hwnd, PFILESELECTORBLOCK p, USHORT usResult) {
  // The caller can read the result from the block as well as from the dialog's return value.
  p->usResult = usResult;
  releaseDllInfo(p);
  WinDismissDlg(hwnd, usResult);
}

void command(HWND hwnd, PFILESELECTORBLOCK p, USHORT id) {
  // OK and Cancel act only in the dialog; on a page they do nothing, as the notebook's owner asks
  // for the result with UM_PAGE_QUERY.
  bool dialog = p->ulMode == SELECTOR_MODE_DIALOG;
  switch (id) {
    case IDB_FSEL_ADD:
      add(hwnd, p);
      break;
    case IDB_FSEL_REMOVE:
      remove(hwnd);
      break;
    case IDB_FSEL_SELECT_ALL:
      selectAll(hwnd, true);
      break;
    case IDB_FSEL_DESELECT_ALL:
      selectAll(hwnd, false);
      break;
    case IDB_FSEL_UP:
      move(hwnd, -1);
      break;
    case IDB_FSEL_DOWN:
      move(hwnd, 1);
      break;
    case IDB_FSEL_FIND:
      find(hwnd, p);
      break;
    case IDB_FSEL_RESET:
      WinSendMsg(hwnd, UM_PAGE_REFRESH, nullptr, nullptr);
      break;
    case IDB_FSEL_DEFAULT:
      setDefaults(hwnd, p);
      break;
    case IDB_FSEL_HELP:
      WinSendMsg(hwnd, WM_HELP, nullptr, nullptr);
      break;
    case DID_OK:
      // If query runs out of memory the dialog stays open with its lists intact.
      if (dialog && query(hwnd, p, p)) dismiss(hwnd, p, 1);
      break;
    case IDB_FSEL_CANCEL:
    case DID_CANCEL:
      if (dialog) dismiss(hwnd, p, 0);
      break;
  }
}

}  // namespace

ZTEXPORT MRESULT ztfnGenFileSelectorWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  // Handled ahead of the block lookup, since the window word is only set by this message.
  if (msg == WM_INITDLG) {
    initDialog(hwnd, static_cast<PFILESELECTORBLOCK>(PVOIDFROMMP(mp2)));
    return MRFROMLONG(FALSE);
  }
  PFILESELECTORBLOCK p = blockOf(hwnd);
  // Covers messages that arrive before WM_INITDLG or after WM_DESTROY, and a window created
  // without a block.
  if (!p) return WinDefDlgProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case UM_PAGE_REFRESH:
      refresh(hwnd, p, true);
      return nullptr;
    case UM_PAGE_REFILL:
      refresh(hwnd, p, false);
      return nullptr;
    case UM_PAGE_QUERY:
      // mp1 names the block to fill, which need not be the window's own. The reply is FALSE
      // without a target or without memory.
      if (auto* pOut = static_cast<PFILESELECTORBLOCK>(PVOIDFROMMP(mp1))) return MRFROMLONG(query(hwnd, p, pOut));
      return MRFROMLONG(FALSE);
    case WM_CONTROL:
      control(hwnd, p, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
      return nullptr;
    case WM_COMMAND:
      command(hwnd, p, SHORT1FROMMP(mp1));
      return nullptr;
    case WM_CHAR:
      if (ztEnterOnList(hwnd, mp1, mp2, {IDL_FSEL_AVAILABLE, IDL_FSEL_CHOSEN})) return MRFROMLONG(TRUE);
      break;
    case WM_HELP:
      ztShowCallerHelp(p->hwndHelp, p->ulHelpPanel);
      return nullptr;
    case WM_CLOSE:
      if (p->ulMode == SELECTOR_MODE_DIALOG) {
        dismiss(hwnd, p, 0);
        return nullptr;
      }
      break;
    case WM_DESTROY:
      // A dialog has already released the information in dismiss; a page has no such end and does
      // it here.
      if (p->ulMode == SELECTOR_MODE_PAGE) releaseDllInfo(p);
      WinSetWindowPtr(hwnd, QWL_USER, nullptr);
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
} catch (...) {
  // Exceptions end here, because they must not pass through the Presentation Manager code that
  // called the procedure.
  return nullptr;
}

ZTEXPORT ULONG ztLoadGenFileSelectorPage(PFILESELECTORBLOCK pBlock, HWND hwndBook, HWND hwndParent, HWND hwndOwner,
                                         USHORT usStyle, USHORT usOrder, char* pszStatusText, char* pszTabText) try {
  if (!pBlock) return 0;
  pBlock->hmod = ztCommonModule();
  // The mode must be set before the page is inserted, since initDialog and the message handling
  // choose their path by it.
  pBlock->ulMode = SELECTOR_MODE_PAGE;
  pBlock->ulPageId =
      ztsInsertPageEx(hwndBook, hwndParent, hwndOwner, ztfnGenFileSelectorWndProc, pBlock->hmod, DLG_FILESELECTOR_PAGE,
                      pBlock, usStyle, usOrder, pszStatusText, pszTabText, &pBlock->hwndPage);
  return pBlock->ulPageId;
} catch (...) {
  return 0;
}

ZTEXPORT LONG ztLoadGenFileSelectorDlg(PFILESELECTORBLOCK pBlock, HWND hwndOwner) try {
  return ztRunSelectorDialog(pBlock, hwndOwner, ztfnGenFileSelectorWndProc, DLG_FILESELECTOR);
} catch (...) {
  return 0;
}
