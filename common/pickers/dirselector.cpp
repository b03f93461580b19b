// The directory selector (dialog 400): ztfnGenDirSelectorWndProc and
// ztLoadGenDirSelectorDlg.
#include <cstring>
#include <string>
#include <vector>

#include "pages/dialog_support.h"
#include "pickers/selector_support.h"
#include "pickers/selectors.h"
#include "pm/memory.h"
#include "pm/text.h"
#include "pm/win_controls.h"
#include "zts_pickers.h"

namespace {

// Lets the user collect a list of directories: one list walks the drives, the other holds the
// chosen paths in an order the user can change. The caller's block sits in the window word
// QWL_USER from WM_INITDLG to WM_DESTROY. UM_PAGE_REFRESH splits the block's text into the chosen
// list, the buttons then edit that list alone, and accept joins it into a new text for the block.
// Until OK the block's text is untouched, which is why Reset can simply refresh.
PDIRSELECTORBLOCK blockOf(HWND hwnd) { return static_cast<PDIRSELECTORBLOCK>(WinQueryWindowPtr(hwnd, QWL_USER)); }

// Without descend both lists are emptied and filled anew. With descend they are kept, because the
// entry the user entered is still selected in them.
void fillDirectories(HWND hwnd, bool descend) {
  if (!descend) {
    WinSendDlgItemMsg(hwnd, IDL_DSEL_DIRS, LM_DELETEALL, nullptr, nullptr);
    WinSendDlgItemMsg(hwnd, IDL_DSEL_SCRATCH, LM_DELETEALL, nullptr, nullptr);
  }
  ztsFillDirListEx(hwnd, IDL_DSEL_DIRS, IDL_DSEL_SCRATCH, IDL_DSEL_DRIVES, IDT_DSEL_CURRENT, descend ? 1 : 0, 0);
  if (ztListSelections(hwnd, IDL_DSEL_DIRS).empty()) WinEnableControl(hwnd, IDB_DSEL_ADD, FALSE);
}

// Used after changes that leave the positions out of date; the next selection in the chosen list
// works both buttons out again.
void disableMoves(HWND hwnd) {
  WinEnableControl(hwnd, IDB_DSEL_UP, FALSE);
  WinEnableControl(hwnd, IDB_DSEL_DOWN, FALSE);
}

void refresh(HWND hwnd, const PDIRSELECTORBLOCK p) {
  fillDirectories(hwnd, false);
  WinSendDlgItemMsg(hwnd, IDL_DSEL_CHOSEN, LM_DELETEALL, nullptr, nullptr);
  if (const char* dirs = p->pszDirs.get())
    for (const auto& dir : ztSplitList(dirs))
      WinSendDlgItemMsg(hwnd, IDL_DSEL_CHOSEN, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(dir.c_str()));
  WinEnableControl(hwnd, IDB_DSEL_ADD, FALSE);
  WinEnableControl(hwnd, IDB_DSEL_REMOVE, FALSE);
  disableMoves(hwnd);
}

// The full path of the selected entry: the ancestors above it (the entries
// ending in a backslash) and the entry itself; only a drive's root keeps its
// final backslash.
std::string selectedPath(HWND hwnd) {
  auto selected = ztListSelections(hwnd, IDL_DSEL_DIRS);
  if (selected.empty()) return {};
  LONG index = selected.front();
  std::string path;
  // For the entries "C:\", " OS2\" and " DLL" with the last one selected, the loop gives "C:\OS2\"
  // and the entry itself completes "C:\OS2\DLL". Entries above without a final backslash are
  // siblings and are skipped.
  for (LONG i = 0; i < index; ++i) {
    std::string entry = ztListItemText(hwnd, IDL_DSEL_DIRS, i);
    if (!entry.empty() && entry.back() == '\\') path += pm::text::trimLeft(entry);
  }
  path += pm::text::trimLeft(ztListItemText(hwnd, IDL_DSEL_DIRS, index));
  if (index != 0 && !path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

// A path already chosen is not added a second time, and without a selection nothing happens.
void add(HWND hwnd) {
  std::string path = selectedPath(hwnd);
  if (!path.empty() && ztListFind(hwnd, IDL_DSEL_CHOSEN, path, false) < 0)
    WinSendDlgItemMsg(hwnd, IDL_DSEL_CHOSEN, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(path.c_str()));
  disableMoves(hwnd);
}

// The first entry cannot go up and the last cannot go down: of three entries, index 0 allows Down
// alone, index 2 Up alone, and index 1 both.
void chosenSelected(HWND hwnd) {
  auto selected = ztListSelections(hwnd, IDL_DSEL_CHOSEN);
  LONG count = LONGFROMMR(WinSendDlgItemMsg(hwnd, IDL_DSEL_CHOSEN, LM_QUERYITEMCOUNT, nullptr, nullptr));
  WinEnableControl(hwnd, IDB_DSEL_REMOVE, !selected.empty());
  WinEnableControl(hwnd, IDB_DSEL_UP, !selected.empty() && selected.front() != 0);
  WinEnableControl(hwnd, IDB_DSEL_DOWN, !selected.empty() && selected.front() != count - 1);
}

void remove(HWND hwnd) {
  auto selected = ztListSelections(hwnd, IDL_DSEL_CHOSEN);
  if (!selected.empty())
    WinSendDlgItemMsg(hwnd, IDL_DSEL_CHOSEN, LM_DELETEITEM, MPFROMSHORT(selected.front()), nullptr);
  // The selected entry is gone, so the buttons that act on a selection go off until the user
  // selects again.
  WinEnableControl(hwnd, IDB_DSEL_REMOVE, FALSE);
  disableMoves(hwnd);
}

// Moves an entry by swapping its text with its neighbour's; a step past either end is ignored. The
// selection follows the text, so that repeated clicks keep moving the same entry.
void move(HWND hwnd, LONG step) {
  auto selected = ztListSelections(hwnd, IDL_DSEL_CHOSEN);
  LONG count = LONGFROMMR(WinSendDlgItemMsg(hwnd, IDL_DSEL_CHOSEN, LM_QUERYITEMCOUNT, nullptr, nullptr));
  if (selected.empty()) return;
  LONG from = selected.front(), to = from + step;
  if (to < 0 || to >= count) return;
  // Both texts are read before either is overwritten, otherwise one of them would be lost.
  std::string a = ztListItemText(hwnd, IDL_DSEL_CHOSEN, from), b = ztListItemText(hwnd, IDL_DSEL_CHOSEN, to);
  WinSendDlgItemMsg(hwnd, IDL_DSEL_CHOSEN, LM_SETITEMTEXT, MPFROMSHORT(from), MPFROMP(b.c_str()));
  WinSendDlgItemMsg(hwnd, IDL_DSEL_CHOSEN, LM_SETITEMTEXT, MPFROMSHORT(to), MPFROMP(a.c_str()));
  WinSendDlgItemMsg(hwnd, IDL_DSEL_CHOSEN, LM_SELECTITEM, MPFROMSHORT(to), MPFROMLONG(TRUE));
}

// The information block is allocated for this call, so it is freed here once the edition is
// copied. The result is 0 when there is no information.
USHORT editionOfWorkbench() {
  PZTSDLLINFO dll = nullptr;
  if (ztsGetDllInfo(1, &dll) != 0 || !dll) return 0;
  USHORT edition = dll->usEdition;
  DosFreeMem(dll);
  return edition;
}

// OK: the new text is made before the old one is released; without memory
// the block keeps its text and the dialog stays open.
void accept(HWND hwnd, PDIRSELECTORBLOCK p) {
  auto dirs = ztListItems(hwnd, IDL_DSEL_CHOSEN);
  char* text = nullptr;
  if (!dirs.empty()) {
    // One byte per directory for its semicolon, plus two. "C:\A" and "D:\B" give 2 + 5 + 5 = 12
    // bytes, and the text "C:\A;D:\B;" needs 11 with its final null.
    ULONG cb = 2;
    for (const auto& d : dirs) cb += static_cast<ULONG>(d.size()) + 1;
    PVOID pv = nullptr;
    if (DosAllocMem(&pv, cb, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) {
      std::string caption = ztLoadText(p->hmod, ztErrorCaptionId(editionOfWorkbench()));
      std::string message = ztLoadText(p->hmod, IDS_NO_MEMORY);
      WinMessageBox(HWND_DESKTOP, hwnd, message.c_str(), caption.c_str(), 0, MB_OK | MB_CRITICAL | MB_MOVEABLE);
      return;
    }
    std::string joined;
    for (const auto& d : dirs) joined += d + ";";
    text = static_cast<char*>(pv);
    std::memcpy(text, joined.c_str(), joined.size() + 1);
  }
  // The old text is released with DosFreeMem, so a caller that fills pszDirs must have got it from
  // DosAllocMem. An empty chosen list leaves the pointer null.
  if (char* old = p->pszDirs.get()) {
    DosFreeMem(old);
    p->ulDirsReserved = 0;
  }
  p->pszDirs.set(text);
  p->usResult = 1;
  WinDismissDlg(hwnd, 1);
}

void initDialog(HWND hwnd, PDIRSELECTORBLOCK p) {
  // Stored first, because the refresh sent at the end finds the block through the window word.
  WinSetWindowPtr(hwnd, QWL_USER, p);
  if (!p) return;
  std::string font = ztLoadText(p->hmod, IDS_DIR_FONT);
  for (ULONG id : {IDL_DSEL_DIRS, IDL_DSEL_CHOSEN})
    WinSetPresParam(WinWindowFromID(hwnd, id), PP_FONTNAMESIZE, static_cast<ULONG>(font.size() + 1), font.data());
  WinSetWindowText(hwnd, ztFieldString(p->szTitle, sizeof p->szTitle).c_str());
  WinSetDlgItemText(hwnd, IDT_DSEL_LABEL, ztFieldString(p->szListLabel, sizeof p->szListLabel).c_str());
  ztsPositionDialog(hwnd);
  ztsFillDriveList(hwnd, IDL_DSEL_DRIVES);
  WinSendMsg(hwnd, UM_PAGE_REFRESH, nullptr, nullptr);
}

// Selecting a directory allows Add, while entering it descends. Fresh fills start from the drive
// list or from a refresh.
void control(HWND hwnd, USHORT id, USHORT code) {
  switch (id) {
    case IDL_DSEL_DRIVES:
      if (code == CBN_ENTER) fillDirectories(hwnd, false);
      break;
    case IDL_DSEL_DIRS:
      if (code == LN_SELECT) WinEnableControl(hwnd, IDB_DSEL_ADD, TRUE);
      if (code == LN_ENTER) fillDirectories(hwnd, true);
      break;
    case IDL_DSEL_CHOSEN:
      if (code == LN_SELECT) chosenSelected(hwnd);
      break;
  }
}

}  // namespace

ZTEXPORT MRESULT ztfnGenDirSelectorWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  if (msg == WM_INITDLG) {
    initDialog(hwnd, static_cast<PDIRSELECTORBLOCK>(PVOIDFROMMP(mp2)));
    return MRFROMLONG(FALSE);
  }
  PDIRSELECTORBLOCK p = blockOf(hwnd);
  if (!p) return WinDefDlgProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case UM_PAGE_REFRESH:
      refresh(hwnd, p);
      return nullptr;
    case WM_CONTROL:
      control(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
      return nullptr;
    case WM_CHAR:
      if (ztEnterOnList(hwnd, mp1, mp2, {IDL_DSEL_DIRS, IDL_DSEL_CHOSEN})) return MRFROMLONG(TRUE);
      break;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case IDB_DSEL_ADD:
          add(hwnd);
          break;
        case IDB_DSEL_REMOVE:
          remove(hwnd);
          break;
        case IDB_DSEL_UP:
          move(hwnd, -1);
          break;
        case IDB_DSEL_DOWN:
          move(hwnd, 1);
          break;
        case IDB_DSEL_RESET:
          WinSendMsg(hwnd, UM_PAGE_REFRESH, nullptr, nullptr);
          break;
        case IDB_DSEL_HELP:
          WinSendMsg(hwnd, WM_HELP, nullptr, nullptr);
          break;
        case DID_OK:
          accept(hwnd, p);
          break;
        case IDB_DSEL_CANCEL:
        case DID_CANCEL:
          // Cancel changes the result alone; pszDirs still holds the caller's earlier list.
          p->usResult = 0;
          WinDismissDlg(hwnd, 0);
          break;
      }
      return nullptr;
    case WM_HELP:
      ztShowCallerHelp(p->hwndHelp, p->ulHelpPanel);
      return nullptr;
    case WM_CLOSE:
      p->usResult = 0;
      WinDismissDlg(hwnd, 0);
      return nullptr;
    case WM_DESTROY:
      WinSetWindowPtr(hwnd, QWL_USER, nullptr);
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
} catch (...) {
  return nullptr;
}

// The return value says nothing about the outcome: callers read usResult. The text in pszDirs
// outlives the dialog and stays with the block.
ZTEXPORT LONG ztLoadGenDirSelectorDlg(PDIRSELECTORBLOCK pBlock, HWND hwndOwner) try {
  if (!pBlock) return 0;
  pBlock->hmod = ztCommonModule();
  pBlock->usResult = 0;
  WinDlgBox(HWND_DESKTOP, hwndOwner, ztfnGenDirSelectorWndProc, pBlock->hmod, DLG_DIRSELECTOR, pBlock);
  return 0;
} catch (...) {
  return 0;
}
