// Pieces the file selector, the get-file page and the directory dialogs
// share: list-box helpers, the kinds of the class table, the files of a kind
// and the Find request.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "pages/dialog_support.h"
#include "pickers/selectors.h"
#include "pm/base.h"
#include "pm/memory.h"
#include "pm/win.h"
#include "zts.h"

// Entries of a ";"-separated list, empty entries left out.
std::vector<std::string> ztSplitList(std::string_view list);
// "CNR" of "*.CNR" (the text behind "*."), "" when the kind has none.
std::string ztKindExtension(std::string_view kind);

// List and button helpers.
std::vector<std::string> ztListItems(HWND hwnd, ULONG id);
std::string ztListItemText(HWND hwnd, ULONG id, LONG index);
std::vector<LONG> ztListSelections(HWND hwnd, ULONG id);
std::string ztDialogText(HWND hwnd, ULONG id, LONG cchMax);
// The first entry equal to text (without regard to case when noCase), -1 when none.
LONG ztListFind(HWND hwnd, ULONG id, std::string_view text, bool noCase);
// Makes id the default push button, taking it from the others.
void ztSetDefaultButton(HWND hwnd, ULONG id, std::initializer_list<ULONG> buttons);
// Enter on one of the lists: the list has told its owner already
// (LN_ENTER), so the dialog must not press its default button too.
bool ztEnterOnList(HWND hwnd, MPARAM mp1, MPARAM mp2, std::initializer_list<ULONG> lists);
// WM_HELP of a dialog working with its caller's help instance.
void ztShowCallerHelp(HWND hwndHelp, ULONG ulPanel);

// A row of the class table as the selectors read it: the extension, the
// directory list and the five type flags.
struct ZtKindType {
  std::string extension;
  std::string directories;
  bool openAction = false;  // first flag
  bool dataSource = false;  // second flag
  bool selectable = false;  // third flag
  bool listed = false;      // fourth flag
  bool getFile = false;     // fifth flag
};
std::vector<ZtKindType> ztKindTypes();
// The class row with that extension (without regard to case); null when none.
const ZtKindType* ztFindKindType(const std::vector<ZtKindType>& types, std::string_view extension);

// Inserts, sorted, directory + "\" + name of every normal file matching the
// specification in each directory of the list (in list order), then in the
// DLL information's working directory unless the list named it.
void ztListKindFiles(HWND hwnd, ULONG idList, const std::string& spec, std::string_view directories,
                     const ZtsDllInfo* pDllInfo);

// Message 101 "Unable to allocate memory" under the edition's error title.
void ztShowNoMemory(HWND hwnd, HMODULE hmod, const ZtsDllInfo* pDllInfo);
// A message of the string table under the edition's error title, critical icon.
void ztShowEditionError(HWND hwnd, HMODULE hmod, const ZtsDllInfo* pDllInfo, ULONG idText);

// Find of the selectors: the file picker with the title, object files when
// the class table knows the first kind's extension, and the shown kind as
// filter; when that is "*.*", the kinds of the list from its second on as
// type list (8 bytes of the arena per kind) and the second as filter. A kind
// that does not fit the picker's filter is never copied: "*.*" is used.
// 1 = a file was accepted (*pPath = directory + name); 0 = none; -1 = no
// memory for the type list (message 101 was shown).
LONG ztRunKindFind(HWND hwnd, HMODULE hmod, const ZtsDllInfo* pDllInfo, const std::string& title,
                   const std::string& firstKind, const std::string& shownKind, const std::vector<std::string>& kinds,
                   std::string* pPath);

// Subclasses an entry field so that it refuses blanks (typed or pasted):
// file names take none. The field's own QWL_USER keeps its procedure.
void ztRefuseBlanks(HWND hwndField);

// Runs a selector's block as a modal dialog on a copy of it: the caller's
// block takes the copy only when the dialog was accepted (usResult 1), else
// just its usResult; the copy's private information block is released.
// The dialog's result, or the window system's error as a negative number.
template <typename Block>
LONG ztRunSelectorDialog(Block* pBlock, HWND hwndOwner, PFNWP pfnDlgProc, ULONG idDialog) {
  if (!pBlock) return 0;
  pBlock->hmod = ztCommonModule();
  Block copy = *pBlock;
  copy.ulMode = SELECTOR_MODE_DIALOG;
  copy.pDllInfo.set(nullptr);
  ULONG rc = WinDlgBox(HWND_DESKTOP, hwndOwner, pfnDlgProc, copy.hmod, idDialog, &copy);
  if (ZtsDllInfo* dll = copy.pDllInfo.get()) DosFreeMem(dll);
  copy.pDllInfo.set(nullptr);
  if (rc == DID_ERROR) return -static_cast<LONG>(WinGetLastError(WinQueryAnchorBlock(hwndOwner)));
  pBlock->usResult = copy.usResult;
  if (copy.usResult == 1) *pBlock = copy;
  return static_cast<LONG>(rc);
}
