// The logic and generic editor page (dialog 450): ztfnGenericEditorWndProc
// and the three loaders.
#include "pages/logicpage.h"

#include <cstring>
#include <string>
#include <vector>

#include "messages/link_support.h"
#include "pages/dialog_support.h"
#include "pickers/filepicker.h"
#include "pickers/selector_support.h"
#include "pickers/selectors.h"
#include "pm/dos.h"
#include "pm/modules.h"
#include "pm/win_controls.h"
#include "records/records.h"
#include "zts.h"
#include "zts_objects.h"
#include "zts_start.h"
#include "ztsn.h"

namespace {

// Runs a notebook page on which the user types code or names a file holding it. A loader fills the
// caller's block and inserts the page, and the window procedure then keeps the block's address as
// its window pointer. Refreshing copies the block into the controls; querying copies the controls
// into a block given by the sender, so edits reach no block until a query is sent. Create and Edit
// start the designer of the class named by the filter, or the text editor when the class is
// unknown. The block belongs to the caller and must outlive the page.
constexpr LONG kFileMax = 255;
constexpr ULONG kEditorSessionKind = 1;

PEDITORBLOCK blockOf(HWND hwnd) { return static_cast<PEDITORBLOCK>(WinQueryWindowPtr(hwnd, QWL_USER)); }

std::string field(const char* pch, std::size_t cb) { return ztFieldString(pch, cb); }

std::string fileText(HWND hwnd) { return ztDialogText(hwnd, IDE_LOGIC_FILE, kFileMax); }

// The filter does double duty: it is the picker's file mask and, through its extension, names the
// class whose designer is started.
std::string classExtension(const PEDITORBLOCK p) { return ztKindExtension(field(p->szFilter, sizeof p->szFilter)); }

HWND codeField(HWND hwnd) { return WinWindowFromID(hwnd, IDM_LOGIC_CODE); }

void clearCode(HWND hwnd) {
  // MLM_DELETE takes a start and a count, so the current length is needed to remove everything.
  LONG length = LONGFROMMR(WinSendMsg(codeField(hwnd), MLM_QUERYTEXTLENGTH, nullptr, nullptr));
  WinSendMsg(codeField(hwnd), MLM_DELETE, MPFROMLONG(0), MPFROMLONG(length));
}

// The block's directory and name go into the field together, so that a
// query gives both back.
void refresh(HWND hwnd, const PEDITORBLOCK p) {
  clearCode(hwnd);
  // Goes by ulTextLength, not by a terminator, so both the pointer and the length must be set for
  // code to appear.
  if (const char* text = p->pText.get(); text && p->ulTextLength > 0) {
    // A writable copy is handed over because the import buffer is not const. It has to live until
    // MLM_IMPORT has run, as MLM_SETIMPORTEXPORT only names the buffer.
    std::vector<char> buffer(text, text + p->ulTextLength);
    WinSendMsg(codeField(hwnd), MLM_SETIMPORTEXPORT, MPFROMP(buffer.data()), MPFROMLONG(buffer.size()));
    IPT at = 0;
    WinSendMsg(codeField(hwnd), MLM_IMPORT, MPFROMP(&at), MPFROMLONG(buffer.size()));
  }
  std::string file = field(p->szDirectory, sizeof p->szDirectory) + field(p->szFileName, sizeof p->szFileName);
  WinSetDlgItemText(hwnd, IDE_LOGIC_FILE, file.c_str());
  WinEnableControl(hwnd, IDB_LOGIC_EDIT, !file.empty());
}

// The code and the file into the target block. The new text is made before
// the old one is released: without memory the block keeps its text.
void query(HWND hwnd, const PEDITORBLOCK p, PEDITORBLOCK pOut) {
  // A length of 0 skips the allocation, and the target then gets a null text pointer with length
  // 0.
  ULONG length = LONGFROMMR(WinSendMsg(codeField(hwnd), MLM_QUERYTEXTLENGTH, nullptr, nullptr));
  char* text = nullptr;
  if (length > 0) {
    PVOID pv = nullptr;
    // One byte more than the text, for the terminator written below; ulTextLength does not count
    // it.
    if (DosAllocMem(&pv, length + 1, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) {
      // The library information only serves the message, which is shown with a null pointer when
      // it can't be had.
      PZTSDLLINFO dll = nullptr;
      if (ztsGetDllInfo(1, &dll) != 0) dll = nullptr;
      ztShowNoMemory(hwnd, p->hmod, dll);
      if (dll) DosFreeMem(dll);
      // Leaves before anything in the target is touched, so its file name and directory stay as
      // they were too.
      return;
    }
    text = static_cast<char*>(pv);
    WinSendMsg(codeField(hwnd), MLM_SETIMPORTEXPORT, MPFROMP(text), MPFROMLONG(length));
    IPT at = 0;
    ULONG cb = length;
    WinSendMsg(codeField(hwnd), MLM_EXPORT, MPFROMP(&at), MPFROMP(&cb));
    text[length] = '\0';
  }
  // The old text is given back with DosFreeMem, so whoever fills pText must have allocated it with
  // DosAllocMem. This also holds when the target is the page's own block.
  if (char* old = pOut->pText.get()) DosFreeMem(old);
  pOut->pText.set(text);
  pOut->ulTextLength = length;
  std::string file = fileText(hwnd);
  // The backslash stays with the directory, so that refresh can join the parts again:
  // "C:\SRC\A.TXT" becomes "C:\SRC\" and "A.TXT". Without a backslash the directory is emptied.
  auto slash = file.find_last_of('\\');
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  std::string directory = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  ztSetField(pOut->szFileName, name);
  ztSetField(pOut->szDirectory, directory);
}

void startEditor(HWND hwnd, const PEDITORBLOCK p, const std::string& file) {
  PZTSDLLINFO dll = nullptr;
  if (ztsGetDllInfo(1, &dll) != 0 || !dll) return;
  // Copied out because the information block is freed before the editor is started.
  std::string editor = field(dll->szEditorPath, sizeof dll->szEditorPath);
  DosFreeMem(dll);
  ztsStartEditor(hwnd, editor.c_str(), file.c_str(), kEditorSessionKind, IDS_LOGIC_START_FAILED, IDS_LOGIC_ERROR_TITLE,
                 WinQueryAnchorBlock(hwnd), p->hmod);
}

// The class's designer: its entry 1 takes the launch block, copies it and
// returns; the designer answers the page with UM_DESIGNER_END.
void startDesigner(HWND hwnd, LONG index, bool fEdit) {
  // Precondition: index is a valid place in the class table, as createOrEdit ensures by passing
  // only results of 0 or more.
  PZTSSYSINFO sys = nullptr;
  if (ztsGetSystemInfo(1, &sys) != 0 || !sys) return;
  const ZtsClassEntry& entry = sys->pClassTable.get()[index];
  // The entry is a reference into the system's table, so what is needed from it is copied before
  // sys is freed.
  std::string module = field(entry.szModuleName, sizeof entry.szModuleName);
  bool file = entry.fFile == 1;
  DosFreeMem(sys);
  HMODULE hmod = NULLHANDLE;
  // A class without a module name, or one whose module can't be loaded, ends the request without a
  // message.
  if (module.empty() || DosLoadModule(nullptr, 0, module.c_str(), &hmod) != NO_ERROR) return;
  PFN hEntry = nullptr;
  if (DosQueryProcAddr(hmod, ZTSN_ORD_INVOKE, nullptr, &hEntry) == NO_ERROR && hEntry) {
    DesignerLaunch launch{};
    // The page names itself as both windows, so the end and saved-file messages come back to its
    // own procedure.
    launch.hwndNotify = hwnd;
    launch.hwndWorkbench = hwnd;
    launch.hab = WinQueryAnchorBlock(hwnd);
    launch.hmod = hmod;
    launch.cLinkage = file ? ZT_CONTAINMENT_EXTERNAL : ZT_CONTAINMENT_INTERNAL;
    launch.ulOpenMode = fEdit ? ZTSN_OPEN_FILE : 0;
    // Only editing passes a file name; for a new object it stays zeroed along with the rest of the
    // launch block.
    if (fEdit) ztSetField(launch.szFileName, fileText(hwnd));
    launch.sClassIndex = static_cast<SHORT>(index);
    reinterpret_cast<PFN_ZTINVOKE>(hEntry)(&launch);
  }
  // Balances DosLoadModule, also when the entry point was not found.
  DosFreeModule(hmod);
}

void createOrEdit(HWND hwnd, const PEDITORBLOCK p, bool fEdit) {
  std::string ext = classExtension(p);
  // -1 stands for no class, so an empty extension and an unknown one both lead to the text editor.
  LONG index = ext.empty() ? -1 : ztsClassIndexByExtension(ext.c_str());
  if (index >= 0)
    startDesigner(hwnd, index, fEdit);
  else
    startEditor(hwnd, p, fEdit ? fileText(hwnd) : std::string());
}

void find(HWND hwnd, const PEDITORBLOCK p) {
  FilePickerRequest request{};
  FilePickerResult result{};
  request.hwndOwner = hwnd;
  ztSetField(request.szTitle, field(p->szPickerTitle, sizeof p->szPickerTitle));
  ztSetField(request.szFilter, field(p->szFilter, sizeof p->szFilter));
  std::string ext = classExtension(p);
  // Tells the picker whether the extension belongs to a known class, by the same test that
  // createOrEdit uses to choose a designer.
  request.fObjectFiles = !ext.empty() && ztsClassIndexByExtension(ext.c_str()) >= 0 ? 1 : 0;
  // Any result but 1 leaves the file field as it was.
  if (xvInvokePicker(&request, &result) != 1) return;
  std::string path =
      field(result.szDirectory, sizeof result.szDirectory) + field(result.szFileName, sizeof result.szFileName);
  WinSetDlgItemText(hwnd, IDE_LOGIC_FILE, path.c_str());
  WinEnableControl(hwnd, IDB_LOGIC_EDIT, TRUE);
}

void designerEnded(HWND hwnd, ATOM atom) {
  char cLinkage = 0;
  std::string path;
  // Without a completion to take from the atom, the field and the Edit button stay unchanged.
  if (!ztTakeCompletionAtom(atom, &cLinkage, &path)) return;
  WinSetDlgItemText(hwnd, IDE_LOGIC_FILE, ztFileNamePart(path).c_str());
  WinEnableControl(hwnd, IDB_LOGIC_EDIT, TRUE);
}

void initDialog(HWND hwnd, PEDITORBLOCK p) {
  // Set before the refresh below, whose handler finds the block through this pointer.
  WinSetWindowPtr(hwnd, QWL_USER, p);
  if (!p) return;
  p->hmod = ztCommonModule();
  WinSetDlgItemText(hwnd, IDT_LOGIC_LABEL, field(p->szLabel, sizeof p->szLabel).c_str());
  WinSetDlgItemText(hwnd, IDG_LOGIC_FILE, field(p->szGroupText, sizeof p->szGroupText).c_str());
  WinSetDlgItemText(hwnd, IDT_LOGIC_NOTE, field(p->szNote, sizeof p->szNote).c_str());
  WinSendDlgItemMsg(hwnd, IDE_LOGIC_FILE, EM_SETTEXTLIMIT, MPFROMSHORT(kFileMax), nullptr);
  ztRefuseBlanks(WinWindowFromID(hwnd, IDE_LOGIC_FILE));
  // With MLFIE_NOTRANS the text is imported and exported without converting line ends. It must be
  // set before the refresh brings in the first text.
  WinSendMsg(codeField(hwnd), MLM_FORMAT, MPFROMLONG(MLFIE_NOTRANS), nullptr);
  WinSendMsg(hwnd, UM_PAGE_REFRESH, nullptr, nullptr);
}

void command(HWND hwnd, PEDITORBLOCK p, USHORT id) {
  switch (id) {
    case IDB_LOGIC_CREATE:
      createOrEdit(hwnd, p, false);
      break;
    case IDB_LOGIC_EDIT:
      createOrEdit(hwnd, p, true);
      break;
    case IDB_LOGIC_FIND:
      find(hwnd, p);
      break;
    case IDB_LOGIC_RESET:
      // Drops what was typed and shows the block's contents again.
      WinSendMsg(hwnd, UM_PAGE_REFRESH, nullptr, nullptr);
      break;
    case IDB_LOGIC_DEFAULT:
      // Clears only the controls. The block keeps its code and file until a query, so Reset can
      // still bring them back.
      clearCode(hwnd);
      WinSetDlgItemText(hwnd, IDE_LOGIC_FILE, "");
      WinEnableControl(hwnd, IDB_LOGIC_EDIT, FALSE);
      break;
    case IDB_LOGIC_HELP:
      WinSendMsg(hwnd, WM_HELP, nullptr, nullptr);
      break;
  }
}

ULONG insert(PEDITORBLOCK p, HWND hwndBook, HWND hwndParent, HWND hwndOwner, USHORT usStyle, USHORT usOrder,
             char* pszStatusText, char* pszTabText) {
  // The block travels as the page's creation parameter and arrives as mp2 of WM_INITDLG.
  p->ulPageId = ztsInsertPageEx(hwndBook, hwndParent, hwndOwner, ztfnGenericEditorWndProc, p->hmod, DLG_LOGICPAGE, p,
                                usStyle, usOrder, pszStatusText, pszTabText, &p->hwndPage);
  return p->ulPageId;
}

// Needs p->hmod to be set already, as the strings come from that module.
void fillTexts(PEDITORBLOCK p, ULONG idLabel, ULONG idGroup, ULONG idFilter, ULONG idTitle) {
  ztSetField(p->szLabel, ztLoadText(p->hmod, idLabel));
  ztSetField(p->szGroupText, ztLoadText(p->hmod, idGroup));
  ztSetField(p->szFilter, ztLoadText(p->hmod, idFilter));
  ztSetField(p->szPickerTitle, ztLoadText(p->hmod, idTitle));
}

}  // namespace

ZTEXPORT MRESULT ztfnGenericEditorWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  if (msg == WM_INITDLG) {
    initDialog(hwnd, static_cast<PEDITORBLOCK>(PVOIDFROMMP(mp2)));
    return MRFROMLONG(FALSE);
  }
  PEDITORBLOCK p = blockOf(hwnd);
  // Messages can arrive before WM_INITDLG and after WM_DESTROY, when there is no block to work on.
  if (!p) return WinDefDlgProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case UM_PAGE_REFRESH:
      refresh(hwnd, p);
      return nullptr;
    case UM_PAGE_QUERY:
      if (auto* pOut = static_cast<PEDITORBLOCK>(PVOIDFROMMP(mp1))) query(hwnd, p, pOut);
      return MRFROMLONG(TRUE);
    case UM_DESIGNER_END:
      designerEnded(hwnd, LONGFROMMP(mp1));
      return nullptr;
    case UM_FILE_SAVED:
      // The page stands for the workbench window of the designers it starts:
      // the atom of the saved path is taken and deleted.
      if (ATOM atom = static_cast<ATOM>(LONGFROMMP(mp1))) WinDeleteAtom(WinQuerySystemAtomTable(), atom);
      return nullptr;
    case WM_CONTROL:
      // Keeps Edit available only while a file is named, whether the text was typed or set by the
      // page.
      if (SHORT1FROMMP(mp1) == IDE_LOGIC_FILE && SHORT2FROMMP(mp1) == EN_CHANGE)
        WinEnableControl(hwnd, IDB_LOGIC_EDIT, WinQueryDlgItemTextLength(hwnd, IDE_LOGIC_FILE) > 0);
      return nullptr;
    case WM_COMMAND:
      command(hwnd, p, SHORT1FROMMP(mp1));
      return nullptr;
    case WM_DESTROY:
      // The block is only let go, not freed; late messages then take the default path.
      WinSetWindowPtr(hwnd, QWL_USER, nullptr);
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
} catch (...) {
  return nullptr;
}

ZTEXPORT ULONG ztLoadGenericEditorPage(PEDITORBLOCK pBlock, HWND hwndBook, HWND hwndParent, HWND hwndOwner,
                                       USHORT usStyle, USHORT usOrder, char* pszStatusText, char* pszTabText) try {
  if (!pBlock) return 0;
  // The labels, filter and picker title are the caller's here, while the pre-logic and post-logic
  // loaders overwrite them from the string table.
  pBlock->hmod = ztCommonModule();
  return insert(pBlock, hwndBook, hwndParent, hwndOwner, usStyle, usOrder, pszStatusText, pszTabText);
} catch (...) {
  return 0;
}

ZTEXPORT ULONG ztLoadPreLogicPage(PEDITORBLOCK pBlock, HWND hwndBook, HWND hwndParent, HWND hwndOwner, USHORT usStyle,
                                  USHORT usOrder, char* pszStatusText, char* pszTabText) try {
  if (!pBlock) return 0;
  pBlock->hmod = ztCommonModule();
  fillTexts(pBlock, IDS_PRE_LABEL, IDS_PRE_GROUP, IDS_PRE_FILTER, IDS_PRE_PICKER_TITLE);
  return insert(pBlock, hwndBook, hwndParent, hwndOwner, usStyle, usOrder, pszStatusText, pszTabText);
} catch (...) {
  return 0;
}

ZTEXPORT ULONG ztLoadPostLogicPage(PEDITORBLOCK pBlock, HWND hwndBook, HWND hwndParent, HWND hwndOwner, USHORT usStyle,
                                   USHORT usOrder, char* pszStatusText, char* pszTabText) try {
  if (!pBlock) return 0;
  pBlock->hmod = ztCommonModule();
  fillTexts(pBlock, IDS_POST_LABEL, IDS_POST_GROUP, IDS_POST_FILTER, IDS_POST_PICKER_TITLE);
  return insert(pBlock, hwndBook, hwndParent, hwndOwner, usStyle, usOrder, pszStatusText, pszTabText);
} catch (...) {
  return 0;
}
