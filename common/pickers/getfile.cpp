// The get-file page (1401) and dialog (1400): ztfnGenGetFileWndProc and its
// loaders.
#include <string>
#include <vector>

#include "pages/dialog_support.h"
#include "pickers/selector_support.h"
#include "pickers/selectors.h"
#include "pm/memory.h"
#include "pm/dos.h"
#include "pm/win_controls.h"
#include "records/records.h"
#include "zts_pickers.h"

namespace {

// Lets the user choose one file, either from a list of available files filtered by kind or through
// Find. The choice lives in a text control until it is copied to szFileName, on UM_PAGE_QUERY for
// a page or on OK for a dialog. The caller's block is kept in the window word, and the refresh
// sent at the end of initDialog fills the controls from it. Lists are filled only when usSource is
// 0. The service information is released by dismiss for a dialog and on WM_DESTROY for a page.
constexpr LONG kKindMax = 9;

PGETFILEBLOCK blockOf(HWND hwnd) { return static_cast<PGETFILEBLOCK>(WinQueryWindowPtr(hwnd, QWL_USER)); }

std::string field(const char* pch, std::size_t cb) { return ztFieldString(pch, cb); }

std::string allFiles(const PGETFILEBLOCK p) { return ztLoadText(p->hmod, IDS_ALL_FILES); }

std::string firstKind(const PGETFILEBLOCK p) {
  auto kinds = ztSplitList(field(p->szTypes, sizeof p->szTypes));
  return kinds.empty() ? allFiles(p) : kinds.front();
}

bool isDialog(const PGETFILEBLOCK p) { return p->ulMode == SELECTOR_MODE_DIALOG; }

// The default button follows the enabled state, so Enter means Cancel while there is nothing to
// accept.
void enableOk(HWND hwnd, bool enable) {
  WinEnableControl(hwnd, DID_OK, enable);
  ztSetDefaultButton(hwnd, enable ? DID_OK : IDB_GETF_CANCEL, {DID_OK, IDB_GETF_CANCEL});
}

std::string chosen(HWND hwnd) { return ztDialogText(hwnd, IDT_GETF_CHOSEN, CCHMAXPATH); }

// The files of a kind; "*.*" rebuilds the kind list from the classes offered
// by this dialog (the fifth type flag).
void listKind(HWND hwnd, const PGETFILEBLOCK p, const std::string& kind) {
  auto types = ztKindTypes();
  // A single kind only adds its files and leaves the kind list alone. Callers empty the available
  // list first, as nothing here does.
  if (kind != allFiles(p)) {
    const ZtKindType* t = ztFindKindType(types, ztKindExtension(kind));
    ztListKindFiles(hwnd, IDL_GETF_AVAILABLE, kind, t ? t->directories : std::string(), p->pDllInfo.get());
    return;
  }
  WinSendDlgItemMsg(hwnd, IDL_GETF_KINDS, LM_DELETEALL, nullptr, nullptr);
  for (const auto& t : types) {
    // Types without an extension or without the getFile flag are neither offered as a kind nor
    // listed.
    if (t.extension.empty() || !t.getFile) continue;
    std::string k = "*." + t.extension;
    WinSendDlgItemMsg(hwnd, IDL_GETF_KINDS, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(k.c_str()));
    ztListKindFiles(hwnd, IDL_GETF_AVAILABLE, k, t.directories, p->pDllInfo.get());
  }
  // Inserted after the sorted kinds and at index 0, so the all-files entry is on top and the
  // selection below hits it.
  WinSendDlgItemMsg(hwnd, IDL_GETF_KINDS, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP(kind.c_str()));
  WinSendDlgItemMsg(hwnd, IDL_GETF_KINDS, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
  LONG count = LONGFROMMR(WinSendDlgItemMsg(hwnd, IDL_GETF_KINDS, LM_QUERYITEMCOUNT, nullptr, nullptr));
  // A count of 1 means that only the all-files entry is there: no type qualified, so Find has no
  // kind to search for.
  if (count == 1) WinEnableControl(hwnd, IDB_GETF_FIND, FALSE);
}

void removeChosen(HWND hwnd) {
  // The chosen name is read back from the text control, so this must run after that control is set
  // and the list is filled.
  LONG index = ztListFind(hwnd, IDL_GETF_AVAILABLE, chosen(hwnd), false);
  if (index >= 0) WinSendDlgItemMsg(hwnd, IDL_GETF_AVAILABLE, LM_DELETEITEM, MPFROMSHORT(index), nullptr);
}

void refresh(HWND hwnd, const PGETFILEBLOCK p, bool shortcut) {
  WinSetDlgItemText(hwnd, IDT_GETF_CHOSEN, field(p->szFileName, sizeof p->szFileName).c_str());
  // Only UM_PAGE_REFRESH passes shortcut as true; a UM_PAGE_REFILL fills the lists even with
  // fNoInitialFill set.
  if (shortcut && p->fNoInitialFill) return;
  WinSendDlgItemMsg(hwnd, IDL_GETF_AVAILABLE, LM_DELETEALL, nullptr, nullptr);
  WinSendDlgItemMsg(hwnd, IDL_GETF_KINDS, LM_DELETEALL, nullptr, nullptr);
  // Enabled again first, because listKind may have disabled it during an earlier fill.
  WinEnableControl(hwnd, IDB_GETF_FIND, TRUE);
  if (p->usSource == 0) {
    std::string kind = firstKind(p);
    // The kind list is empty here, so this entry gets index 0, which the next line selects. If it
    // is the all-files kind, listKind clears the list and builds the full one.
    WinSendDlgItemMsg(hwnd, IDL_GETF_KINDS, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(kind.c_str()));
    WinSendDlgItemMsg(hwnd, IDL_GETF_KINDS, LM_SELECTITEM, MPFROMSHORT(0), MPFROMLONG(TRUE));
    listKind(hwnd, p, kind);
  }
  removeChosen(hwnd);
  if (isDialog(p)) enableOk(hwnd, p->szFileName[0] != '\0');
}

std::string shownKind(HWND hwnd) {
  auto selected = ztListSelections(hwnd, IDL_GETF_KINDS);
  // Without a selection the kind is an empty string; the entry field is not consulted.
  if (selected.empty()) return {};
  return ztListItemText(hwnd, IDL_GETF_KINDS, selected.front()).substr(0, kKindMax);
}

void kindChosen(HWND hwnd, const PGETFILEBLOCK p) {
  // listKind adds to what is there, so the files of the previous kind have to go first.
  WinSendDlgItemMsg(hwnd, IDL_GETF_AVAILABLE, LM_DELETEALL, nullptr, nullptr);
  if (p->usSource == 0) listKind(hwnd, p, shownKind(hwnd));
  removeChosen(hwnd);
}

void take(HWND hwnd, const PGETFILEBLOCK p) {
  auto selected = ztListSelections(hwnd, IDL_GETF_AVAILABLE);
  if (selected.empty()) return;
  // The text is read before the entry is deleted, because the index then belongs to the next file.
  std::string file = ztListItemText(hwnd, IDL_GETF_AVAILABLE, selected.front());
  WinSendDlgItemMsg(hwnd, IDL_GETF_AVAILABLE, LM_DELETEITEM, MPFROMSHORT(selected.front()), nullptr);
  WinSetDlgItemText(hwnd, IDT_GETF_CHOSEN, file.c_str());
  if (isDialog(p)) enableOk(hwnd, true);
}

void find(HWND hwnd, const PGETFILEBLOCK p) {
  std::string path;
  if (ztRunKindFind(hwnd, p->hmod, p->pDllInfo.get(), field(p->szFindTitle, sizeof p->szFindTitle), firstKind(p),
                    shownKind(hwnd), ztListItems(hwnd, IDL_GETF_KINDS), &path) != 1)
    return;
  // The found path replaces the current choice directly; the available list is not changed.
  WinSetDlgItemText(hwnd, IDT_GETF_CHOSEN, path.c_str());
  if (isDialog(p)) enableOk(hwnd, true);
}

void setDefaults(HWND hwnd, const PGETFILEBLOCK p) {
  WinSendDlgItemMsg(hwnd, IDL_GETF_AVAILABLE, LM_DELETEALL, nullptr, nullptr);
  // Clears only the control. szFileName in the block keeps its value, so Reset can show it again.
  WinSetDlgItemText(hwnd, IDT_GETF_CHOSEN, "");
  if (p->usSource == 0) listKind(hwnd, p, firstKind(p));
  if (isDialog(p)) enableOk(hwnd, false);
}

void query(HWND hwnd, PGETFILEBLOCK pOut) {
  // One byte less than the field is asked for, which leaves room for the closing null.
  ztSetField(pOut->szFileName, ztDialogText(hwnd, IDT_GETF_CHOSEN, sizeof pOut->szFileName - 1));
}

void releaseDllInfo(PGETFILEBLOCK p) {
  if (ZtsDllInfo* dll = p->pDllInfo.get()) DosFreeMem(dll);
  // Null after the release, so another call frees nothing twice.
  p->pDllInfo.set(nullptr);
}

void dismiss(HWND hwnd, PGETFILEBLOCK p, USHORT usResult) {
  // The choice is read while the controls still exist, before WinDismissDlg. On cancel szFileName
  // keeps what the caller put there.
  if (usResult == 1) query(hwnd, p);
  p->usResult = usResult;
  releaseDllInfo(p);
  WinDismissDlg(hwnd, usResult);
}

void initDialog(HWND hwnd, PGETFILEBLOCK p) {
  // Must precede the refresh sent below, which finds the block through the window word.
  WinSetWindowPtr(hwnd, QWL_USER, p);
  if (!p) return;
  p->hmod = ztCommonModule();
  WinSetDlgItemText(hwnd, IDT_GETF_PAGE_TEXT, field(p->szPageText, sizeof p->szPageText).c_str());
  WinShowWindow(WinWindowFromID(hwnd, IDB_GETF_FIND), p->fShowFind ? TRUE : FALSE);
  if (isDialog(p)) {
    WinSetWindowText(hwnd, field(p->szTitle, sizeof p->szTitle).c_str());
    ztsPositionDialog(hwnd);
  }
  PZTSDLLINFO dll = nullptr;
  // A failed service call leaves a null pointer instead of stopping the dialog.
  p->pDllInfo.set(ztsGetDllInfo(1, &dll) == 0 ? dll : nullptr);
  WinSendMsg(hwnd, UM_PAGE_REFRESH, nullptr, nullptr);
}

void command(HWND hwnd, PGETFILEBLOCK p, USHORT id) {
  switch (id) {
    case IDB_GETF_FIND:
      find(hwnd, p);
      break;
    case IDB_GETF_RESET:
      WinSendMsg(hwnd, UM_PAGE_REFRESH, nullptr, nullptr);
      break;
    case IDB_GETF_DEFAULT:
      setDefaults(hwnd, p);
      break;
    case IDB_GETF_HELP:
      WinSendMsg(hwnd, WM_HELP, nullptr, nullptr);
      break;
    case DID_OK:
      // A page ignores OK and Cancel; its choice is fetched with UM_PAGE_QUERY.
      if (isDialog(p)) dismiss(hwnd, p, 1);
      break;
    case IDB_GETF_CANCEL:
    case DID_CANCEL:
      if (isDialog(p)) dismiss(hwnd, p, 0);
      break;
  }
}

}  // namespace

ZTEXPORT MRESULT ztfnGenGetFileWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  if (msg == WM_INITDLG) {
    auto* p = static_cast<PGETFILEBLOCK>(PVOIDFROMMP(mp2));
    initDialog(hwnd, p);
    // TRUE tells Presentation Manager that the focus is already dealt with, so it does not give it
    // to a control of the page. A dialog returns FALSE and gets the usual first focus.
    return MRFROMLONG(p && !isDialog(p) ? TRUE : FALSE);
  }
  PGETFILEBLOCK p = blockOf(hwnd);
  if (!p) return WinDefDlgProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case UM_PAGE_REFRESH:
      refresh(hwnd, p, true);
      return nullptr;
    case UM_PAGE_REFILL:
      refresh(hwnd, p, false);
      return nullptr;
    case UM_PAGE_QUERY:
      if (auto* pOut = static_cast<PGETFILEBLOCK>(PVOIDFROMMP(mp1))) query(hwnd, pOut);
      // The reply is TRUE even when mp1 carries no block and nothing was copied.
      return MRFROMLONG(TRUE);
    case WM_CONTROL: {
      USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
      if (id == IDL_GETF_KINDS && code == CBN_ENTER) kindChosen(hwnd, p);
      // A file is taken on Enter or a double click; merely selecting it changes nothing.
      if (id == IDL_GETF_AVAILABLE && code == LN_ENTER) take(hwnd, p);
      return nullptr;
    }
    case WM_CHAR:
      if (ztEnterOnList(hwnd, mp1, mp2, {IDL_GETF_AVAILABLE})) return MRFROMLONG(TRUE);
      break;
    case WM_COMMAND:
      command(hwnd, p, SHORT1FROMMP(mp1));
      return nullptr;
    case WM_HELP:
      ztShowCallerHelp(p->hwndHelp, p->ulHelpPanel);
      return nullptr;
    case WM_CLOSE:
      if (isDialog(p)) {
        dismiss(hwnd, p, 0);
        return nullptr;
      }
      break;
    case WM_DESTROY:
      // dismiss has done this for a dialog; a page is released only when its window goes.
      if (!isDialog(p)) releaseDllInfo(p);
      WinSetWindowPtr(hwnd, QWL_USER, nullptr);
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
} catch (...) {
  return nullptr;
}

ZTEXPORT ULONG ztLoadGenGetFilePage(PGETFILEBLOCK pBlock, HWND hwndBook, HWND hwndParent, HWND hwndOwner,
                                    USHORT usStyle, USHORT usOrder, char* pszStatusText, char* pszTabText) try {
  if (!pBlock) return 0;
  pBlock->hmod = ztCommonModule();
  // Set before the insertion because isDialog decides on it from WM_INITDLG onward.
  pBlock->ulMode = SELECTOR_MODE_PAGE;
  pBlock->ulPageId =
      ztsInsertPageEx(hwndBook, hwndParent, hwndOwner, ztfnGenGetFileWndProc, pBlock->hmod, DLG_GETFILE_PAGE, pBlock,
                      usStyle, usOrder, pszStatusText, pszTabText, &pBlock->hwndPage);
  return pBlock->ulPageId;
} catch (...) {
  return 0;
}

ZTEXPORT LONG ztLoadGenGetFileDlg(PGETFILEBLOCK pBlock, HWND hwndOwner) try {
  return ztRunSelectorDialog(pBlock, hwndOwner, ztfnGenGetFileWndProc, DLG_GETFILE);
} catch (...) {
  // An exception gives the same 0 that dismiss uses for a cancelled dialog.
  return 0;
}
