// The components page and dialog (ztfnComponentsWndProc) and their loaders.
#include "pickers/components.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "messages/link_support.h"
#include "pages/dialog_support.h"
#include "pickers/filepicker.h"
#include "pm/text.h"
#include "pm/win_controls.h"
#include "records/records.h"
#include "zte.h"
#include "zts_objects.h"
#include "zts_pickers.h"

namespace {

// Lets the user choose a component by typing a name, searching for a file or running a designer,
// and returns its linkage, name, path and description. One window procedure serves both the
// notebook page and the modal dialog; the window keeps a pointer to its block. While the window is
// open the choice lives in its controls: a reference field holds the linkage letter, '#' and the
// path, and a mark field holds T or F. load fills the controls from the block on UM_PAGE_REFRESH,
// and query reads them back on UM_PAGE_QUERY or OK.
constexpr char kChanged[] = "T";
constexpr char kUnchanged[] = "F";

// Null until WM_INITDLG has stored the block and again after WM_DESTROY; the window procedure then
// leaves its messages to WinDefDlgProc.
PCOMPONENTSBLOCK blockOf(HWND hwnd) { return static_cast<PCOMPONENTSBLOCK>(WinQueryWindowPtr(hwnd, QWL_USER)); }

bool isDialog(const PCOMPONENTSBLOCK p) { return p->ulMode == COMPONENTS_MODE_DIALOG; }

std::string field(const char* pch, size_t cb) { return ztFieldString(pch, cb); }

// Returns at most cchMax characters; the extra byte is for the terminator. The buffer starts
// zeroed, so a control that yields nothing gives an empty string.
std::string dialogText(HWND hwnd, ULONG id, LONG cchMax = 300) {
  std::vector<char> text(static_cast<size_t>(cchMax) + 1, '\0');
  WinQueryDlgItemText(hwnd, id, cchMax + 1, text.data());
  return text.data();
}

// ".MNU" of the filter "*.MNU", and "MNU".
std::string defaultExtension(const PCOMPONENTSBLOCK p) {
  std::string filter = field(p->szFilter, sizeof p->szFilter);
  auto dot = filter.find('.');
  return dot == std::string::npos ? std::string() : filter.substr(dot);
}

std::string typeExtension(const PCOMPONENTSBLOCK p) {
  std::string ext = defaultExtension(p);
  // substr(1) on an empty string would throw, hence the check for a filter without a period.
  return ext.empty() ? ext : ext.substr(1);
}

// This text is also a marker: nameLeft and query compare the name field with it to tell an
// internal component from a typed file name. Whatever is shown for an internal component must
// therefore be built here.
std::string internalText(const PCOMPONENTSBLOCK p) {
  return ztFormatText(ztLoadText(p->hmod, IDS_COMP_INTERNAL), {typeExtension(p)});
}

USHORT edition(const PCOMPONENTSBLOCK p) {
  PZTSDLLINFO pDll = nullptr;
  USHORT usEdition = 0;
  // On success the service hands over a block that is freed here with DosFreeMem; on failure the
  // edition stays 0.
  if (ztsGetDllInfo(p->hwndWorkbench, &pDll) == 0) {
    usEdition = pDll->usEdition;
    DosFreeMem(pDll);
  }
  return usEdition;
}

void errorBox(HWND hwnd, const PCOMPONENTSBLOCK p, const std::string& text) {
  std::string caption = ztLoadText(p->hmod, ztErrorCaptionId(edition(p)));
  WinMessageBox(HWND_DESKTOP, hwnd, text.c_str(), caption.c_str(), 0, MB_OK | MB_CRITICAL | MB_MOVEABLE);
}

// The name completed with the default extension when its file name has no period.
std::string completed(const PCOMPONENTSBLOCK p, const std::string& name) {
  // Only the file name part is searched, so a period in a directory does not count: with "*.MNU",
  // C:\A.B\MAIN becomes C:\A.B\MAIN.MNU. A name that already has an extension keeps it, unlike in
  // withDefaultExtension.
  return ztFileNamePart(name).find('.') == std::string::npos ? name + defaultExtension(p) : name;
}

// The description of the object file into 1603; an object file that cannot
// be opened is reported and shows none.
void showDescription(HWND hwnd, const PCOMPONENTSBLOCK p, const std::string& path) {
  std::string description;
  if (!ztReadObjectDescription(path, &description)) zteShowError(0, ztLoadText(p->hmod, IDS_COMP_OPEN_ERROR).c_str());
  WinSetDlgItemText(hwnd, IDT_COMP_DESCRIPTION, description.c_str());
}

void setMark(HWND hwnd, const char* pszMark) { WinSetDlgItemText(hwnd, IDE_COMP_CHANGED, pszMark); }

// Reset comes here too, so what was typed since the last load is replaced by the block's contents.
// For an external component the path is searched again and the block's szPath overwritten; an
// internal one keeps its stored path.
void load(HWND hwnd, PCOMPONENTSBLOCK p) {
  std::string name = field(p->szName, sizeof p->szName);
  if (name.empty()) {
    WinEnableControl(hwnd, IDB_COMP_EDIT, FALSE);
    for (ULONG id : {IDE_COMP_REFERENCE, IDE_COMP_NAME, IDT_COMP_DESCRIPTION}) WinSetDlgItemText(hwnd, id, "");
  } else {
    char cLinkage = static_cast<char>(p->usLinkage);
    if (cLinkage == ZT_CONTAINMENT_EXTERNAL) {
      WinSetDlgItemText(hwnd, IDE_COMP_NAME, name.c_str());
      std::string type = typeExtension(p);
      char szFound[256] = {};
      // Without an extension in the filter the search gets a null type. A failed search empties
      // the buffer, so the path and the description end up blank while the name stays visible.
      if (ztsFindTypedFile(name.c_str(), type.empty() ? nullptr : type.c_str(), szFound, sizeof szFound) != 0)
        szFound[0] = '\0';
      ztSetField(p->szPath, szFound);
    } else {
      WinSetDlgItemText(hwnd, IDE_COMP_NAME, internalText(p).c_str());
    }
    std::string path = field(p->szPath, sizeof p->szPath);
    if (!path.empty()) {
      showDescription(hwnd, p, path);
    } else {
      WinSetDlgItemText(hwnd, IDT_COMP_DESCRIPTION, "");
    }
    // External C:\APP\MAIN.MNU is kept as "E#C:\APP\MAIN.MNU". startDesigner and query take the
    // linkage and the path apart again from this form.
    WinSetDlgItemText(hwnd, IDE_COMP_REFERENCE, (std::string(1, cLinkage) + "#" + path).c_str());
    WinEnableControl(hwnd, IDB_COMP_EDIT, TRUE);
  }
  // The mark is set last because a change notice from the name field, raised while it is being
  // filled, runs nameChanged and sets T.
  setMark(hwnd, kUnchanged);
}

void nameChanged(HWND hwnd) {
  bool filled = WinQueryDlgItemTextLength(hwnd, IDE_COMP_NAME) > 0;
  WinEnableControl(hwnd, IDB_COMP_EDIT, filled);
  // Edit becomes the default button as soon as there is a name, Create when the field is empty.
  WinSendDlgItemMsg(hwnd, filled ? IDB_COMP_EDIT : IDB_COMP_CREATE, BM_SETDEFAULT, MPFROMLONG(TRUE), nullptr);
  setMark(hwnd, kChanged);
}

bool validName(const std::string& name) {
  LONG rc = ztsAnalyzePath(name.c_str());
  // A bare file name and a fully qualified one are accepted; every other result of the path
  // analysis is refused.
  return rc == ZTS_PATH_BARE || rc == ZTS_PATH_QUALIFIED;
}

// The name is refused; a page turns its notebook back to itself. The turn
// and the focus are posted, so that a turn to another page that made the
// name field lose the focus ends first.
void refuseName(HWND hwnd, const PCOMPONENTSBLOCK p) {
  errorBox(hwnd, p, ztLoadText(p->hmod, IDS_COMP_BAD_NAME));
  if (isDialog(p)) {
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDE_COMP_NAME));
    return;
  }
  WinPostMsg(p->hwndNotebook, BKM_TURNTOPAGE, MPFROMLONG(p->ulPageId), nullptr);
  WinPostMsg(hwnd, UM_COMPONENT_REFOCUS, nullptr, nullptr);
}

void nameLeft(HWND hwnd, const PCOMPONENTSBLOCK p) {
  // OK checks the name itself: one box for one fault.
  if (isDialog(p) && WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(hwnd, IDB_COMP_OK)) return;
  std::string name = dialogText(hwnd, IDE_COMP_NAME);
  // An empty field means no component, and the internal text is not a file name, so neither goes
  // through the path check.
  if (!name.empty() && name != internalText(p) && !validName(name)) refuseName(hwnd, p);
}

void find(HWND hwnd, const PCOMPONENTSBLOCK p) {
  FilePickerRequest request{};
  FilePickerResult result{};
  request.hwndOwner = hwnd;
  ztSetField(request.szTitle, field(p->szFindTitle, sizeof p->szFindTitle));
  ztSetField(request.szFilter, field(p->szFilter, sizeof p->szFilter));
  request.fObjectFiles = 1;
  // Any result other than 1 leaves the controls as they were.
  if (xvInvokePicker(&request, &result) != 1) return;
  std::string name = field(result.szFileName, sizeof result.szFileName);
  // The directory and the name are joined without a separator, so szDirectory has to end with its
  // own backslash.
  std::string path = field(result.szDirectory, sizeof result.szDirectory) + name;
  WinSetDlgItemText(hwnd, IDE_COMP_NAME, name.c_str());
  WinSetDlgItemText(hwnd, IDE_COMP_REFERENCE, ("E#" + path).c_str());
  WinEnableControl(hwnd, IDB_COMP_EDIT, TRUE);
  showDescription(hwnd, p, path);
  // Comes after the name field has been set, for the same reason as in load: a file taken from the
  // picker counts as unchanged.
  setMark(hwnd, kUnchanged);
}

// The located file of a typed name for Edit; false (after the box) when it is not found.
bool locate(HWND hwnd, const PCOMPONENTSBLOCK p, const std::string& typed, std::string* pPath) {
  // The search uses the completed name, and so does the error box: typing MAIN with the filter
  // "*.MNU" reports MAIN.MNU. pPath is written only when the file is found.
  std::string name = completed(p, typed);
  std::string type = typeExtension(p);
  char szFound[260] = {};
  if (ztsFindTypedFile(name.c_str(), type.empty() ? nullptr : type.c_str(), szFound, sizeof szFound) == 0) {
    *pPath = szFound;
    return true;
  }
  errorBox(hwnd, p, ztFormatText(ztLoadText(p->hmod, IDS_COMP_NOT_FOUND), {name}));
  return false;
}

// Linkage and file depend on the button. Create passes on the current reference if there is one,
// otherwise internal linkage and no file. Edit takes an internal component's path from the
// reference, but searches an external one afresh by the name in the field, because typing there
// does not update the reference. A name without any reference is treated as external.
void startDesigner(HWND hwnd, PCOMPONENTSBLOCK p, bool fEdit) {
  std::string reference = dialogText(hwnd, IDE_COMP_REFERENCE, COMPONENTS_REFERENCE_MAX);
  PZTSSYSINFO pSysInfo = p->pSysInfo.get();
  LONG index = ztsClassIndexByExtension(typeExtension(p).c_str());
  // Nothing is started when the extension belongs to no class or the designer of that class is not
  // available.
  if (index < 0 || !ztsDesignerAvailable(index, pSysInfo)) return;
  char cLinkage = ZT_CONTAINMENT_INTERNAL;
  std::string file;
  // For "I#C:\APP\MAIN.MNU" this gives C:\APP\MAIN.MNU, and an empty string when there is no '#'.
  auto behindMark = [&reference] {
    auto mark = reference.find('#');
    return mark == std::string::npos ? std::string() : reference.substr(mark + 1);
  };
  std::string typed = dialogText(hwnd, IDE_COMP_NAME);
  if (!fEdit) {
    if (!reference.empty()) {
      cLinkage = reference[0];
      file = behindMark();
    }
  } else if (!reference.empty()) {
    cLinkage = reference[0];
    if (cLinkage == ZT_CONTAINMENT_INTERNAL) {
      file = behindMark();
    } else if (!locate(hwnd, p, typed, &file)) {
      return;
    }
  } else if (!typed.empty()) {
    cLinkage = ZT_CONTAINMENT_EXTERNAL;
    if (!locate(hwnd, p, typed, &file)) return;
  }
  // The launch data is a member of the component block, so it outlives this call. It is cleared
  // first so that nothing from an earlier launch remains.
  DesignerLaunch& b = p->launch;
  std::memset(&b, 0, sizeof b);
  b.hwndNotify = hwnd;
  b.ulCloseValue = WinQueryWindow(p->hwndNotebook, QW_PARENT);
  b.hwndWorkbench = p->hwndWorkbench;
  b.hab = p->hab;
  b.cLinkage = cLinkage;
  b.ulOpenMode = fEdit ? 1 : 0;
  ztSetField(b.szFileName, file);
  b.sClassIndex = static_cast<SHORT>(index);
  ztStartDesigner(index, &b, pSysInfo);
}

void designerEnded(HWND hwnd, const PCOMPONENTSBLOCK p, ATOM atom) {
  char cLinkage = 0;
  std::string path;
  // The atom carries the linkage and the path of the finished object; if it cannot be taken, the
  // controls stay unchanged.
  if (!ztTakeCompletionAtom(atom, &cLinkage, &path)) return;
  bool external = cLinkage == ZT_CONTAINMENT_EXTERNAL;
  WinSetDlgItemText(hwnd, IDE_COMP_NAME, external ? ztFileNamePart(path).c_str() : internalText(p).c_str());
  // Each internal component shows the same text, so the name field may look the same although the
  // path behind it is new. The mark is therefore set here instead of being left to the field's
  // change notice.
  if (!external) setMark(hwnd, kChanged);
  WinSetDlgItemText(hwnd, IDE_COMP_REFERENCE, (std::string(1, cLinkage) + "#" + path).c_str());
  WinEnableControl(hwnd, IDB_COMP_EDIT, TRUE);
  showDescription(hwnd, p, path);
}

// The name given the default extension: added when the file name has no
// period, replacing a different extension otherwise.
std::string withDefaultExtension(const PCOMPONENTSBLOCK p, const std::string& name) {
  std::string ext = defaultExtension(p);
  std::string fileName = ztFileNamePart(name);
  auto dot = fileName.find_last_of('.');
  if (dot == std::string::npos) return name + ext;
  // The length up to the last period of the file name is kept. C:\APP\MAIN.TXT has 15 characters,
  // its file name 8 and the period is at 4, so 15 - 8 + 4 = 11 characters remain: C:\APP\MAIN,
  // then .MNU is added.
  return name.substr(0, name.size() - fileName.size() + dot) + ext;
}

// pOut may be p itself, as it is on OK, so the controls are read into local strings before the
// output fields are cleared. With an empty name, szName and szPath come back empty and usLinkage
// keeps its value.
void query(HWND hwnd, const PCOMPONENTSBLOCK p, PCOMPONENTSBLOCK pOut) {
  pOut->usChanged = dialogText(hwnd, IDE_COMP_CHANGED).starts_with(kChanged) ? 1 : 0;
  std::string name = dialogText(hwnd, IDE_COMP_NAME, COMPONENTS_NAME_MAX);
  std::string reference = dialogText(hwnd, IDE_COMP_REFERENCE, COMPONENTS_REFERENCE_MAX);
  ztSetField(pOut->szName, std::string());
  ztSetField(pOut->szPath, std::string());
  if (name.empty()) {
    // nothing chosen
  } else if (name != internalText(p)) {
    pOut->usLinkage = ZT_CONTAINMENT_EXTERNAL;
    // With the filter "*.MNU", "main" becomes MAIN.MNU, whose path is then made by
    // ztsMakeObjectPath. "c:\app\main" has a backslash, so it is itself the path C:\APP\MAIN.MNU
    // and MAIN.MNU is the name.
    name = withDefaultExtension(p, pm::text::upper(name));
    if (name.find('\\') != std::string::npos) {
      ztSetField(pOut->szPath, name);
      ztSetField(pOut->szName, ztFileNamePart(name));
    } else {
      ztSetField(pOut->szName, name);
      char szPath[256] = {};
      ztsMakeObjectPath(name.c_str(), typeExtension(p).c_str(), szPath, sizeof szPath);
      ztSetField(pOut->szPath, szPath);
    }
  } else if (reference.starts_with("I#")) {
    pOut->usLinkage = ZT_CONTAINMENT_INTERNAL;
    std::string path = reference.substr(2);
    ztSetField(pOut->szPath, path);
    ztSetField(pOut->szName, ztFileNamePart(path));
  }
  // The limit leaves room for the terminator in szDescription; a longer text is cut.
  ztSetField(pOut->szDescription, dialogText(hwnd, IDT_COMP_DESCRIPTION, sizeof pOut->szDescription - 1));
}

void initDialog(HWND hwnd, PCOMPONENTSBLOCK p) {
  WinSetWindowPtr(hwnd, QWL_USER, p);
  // Without a block the window stays open but unfilled, and later messages get the default
  // handling.
  if (!p) return;
  WinSetDlgItemText(hwnd, IDG_COMP_GROUP, field(p->szGroupText, sizeof p->szGroupText).c_str());
  WinSetDlgItemText(hwnd, IDT_COMP_NAME_LABEL, field(p->szNameLabel, sizeof p->szNameLabel).c_str());
  WinSetDlgItemText(hwnd, IDT_COMP_DESC_LABEL, field(p->szDescLabel, sizeof p->szDescLabel).c_str());
  WinSetDlgItemText(hwnd, IDT_COMP_PAGE_TEXT, field(p->szPageText, sizeof p->szPageText).c_str());
  WinSendDlgItemMsg(hwnd, IDE_COMP_NAME, EM_SETTEXTLIMIT, MPFROMSHORT(COMPONENTS_NAME_MAX), nullptr);
  WinSendDlgItemMsg(hwnd, IDE_COMP_REFERENCE, EM_SETTEXTLIMIT, MPFROMSHORT(COMPONENTS_REFERENCE_MAX), nullptr);
  if (p->flHide & COMPONENTS_HIDE_CREATE) WinShowWindow(WinWindowFromID(hwnd, IDB_COMP_CREATE), FALSE);
  if (p->flHide & COMPONENTS_HIDE_EDIT) WinShowWindow(WinWindowFromID(hwnd, IDB_COMP_EDIT), FALSE);
  if (p->flHide & COMPONENTS_HIDE_FIND) WinShowWindow(WinWindowFromID(hwnd, IDB_COMP_FIND), FALSE);
  if (isDialog(p)) {
    WinSetWindowText(hwnd, field(p->szTitle, sizeof p->szTitle).c_str());
    ztsPositionDialog(hwnd);
    // Posted, so the dialog is filled after WM_INITDLG has finished. A page does not post it to
    // itself; it is filled when UM_PAGE_REFRESH reaches it.
    WinPostMsg(hwnd, UM_PAGE_REFRESH, nullptr, nullptr);
  }
}

MRESULT command(HWND hwnd, PCOMPONENTSBLOCK p, USHORT id) {
  switch (id) {
    case IDB_COMP_CREATE:
      startDesigner(hwnd, p, false);
      break;
    case IDB_COMP_EDIT:
      startDesigner(hwnd, p, true);
      break;
    case IDB_COMP_FIND:
      find(hwnd, p);
      break;
    case IDB_COMP_RESET:
      load(hwnd, p);
      break;
    case IDB_COMP_DEFAULT:
      // Only the controls are cleared. The block keeps its component until the next query, so
      // Reset can still bring it back.
      for (ULONG control : {IDT_COMP_DESCRIPTION, IDE_COMP_NAME, IDE_COMP_REFERENCE})
        WinSetDlgItemText(hwnd, control, "");
      WinEnableControl(hwnd, IDB_COMP_EDIT, FALSE);
      break;
    case IDB_COMP_OK:
    case DID_OK: {
      if (!isDialog(p)) break;
      // The dialog's block is the private copy made by ztLoadGenGetObjDlg, so a name refused below
      // leaves the caller's block without the new choice. The check sees the file name after the
      // extension has been applied.
      query(hwnd, p, p);
      std::string name = field(p->szName, sizeof p->szName);
      // No component at all is a choice too.
      if (!name.empty() && !validName(name)) {
        refuseName(hwnd, p);
        break;
      }
      // The result 1 makes ztLoadGenGetObjDlg copy the choice back; Cancel and closing the window
      // end with 0.
      WinDismissDlg(hwnd, 1);
      break;
    }
    case IDB_COMP_CANCEL:
    case DID_CANCEL:
      if (isDialog(p)) WinDismissDlg(hwnd, 0);
      break;
  }
  return nullptr;
}

}  // namespace

// The handler at the end keeps a C++ exception from leaving through the system's window dispatch;
// the message is then answered with 0.
ZTEXPORT MRESULT ztfnComponentsWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  if (msg == WM_INITDLG) {
    initDialog(hwnd, static_cast<PCOMPONENTSBLOCK>(PVOIDFROMMP(mp2)));
    return MRFROMLONG(TRUE);
  }
  PCOMPONENTSBLOCK p = blockOf(hwnd);
  if (!p) return WinDefDlgProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case UM_PAGE_REFRESH:
      load(hwnd, p);
      return nullptr;
    case UM_PAGE_QUERY:
      if (auto* pOut = static_cast<PCOMPONENTSBLOCK>(PVOIDFROMMP(mp1))) query(hwnd, p, pOut);
      // The answer is 1 even when no output block was passed.
      return MRFROMLONG(1);
    case UM_DESIGNER_END:
      designerEnded(hwnd, p, LONGFROMMP(mp1));
      return nullptr;
    case UM_COMPONENT_SAVED:
      setMark(hwnd, kUnchanged);
      return nullptr;
    case UM_COMPONENT_REFOCUS:
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDE_COMP_NAME));
      return nullptr;
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == IDE_COMP_NAME) {
        if (SHORT2FROMMP(mp1) == EN_CHANGE) nameChanged(hwnd);
        if (SHORT2FROMMP(mp1) == EN_KILLFOCUS) nameLeft(hwnd, p);
      }
      return nullptr;
    case WM_COMMAND:
      return command(hwnd, p, SHORT1FROMMP(mp1));
    case WM_HELP:
      // Without a help instance the request falls through to the default dialog procedure.
      if (p->hwndHelp) {
        WinSendMsg(p->hwndHelp, HM_DISPLAY_HELP, MPFROMLONG(p->ulHelpPanel), MPFROMSHORT(HM_RESOURCEID));
        return nullptr;
      }
      break;
    case WM_CLOSE:
      if (isDialog(p)) {
        WinDismissDlg(hwnd, 0);
        return nullptr;
      }
      break;
    case WM_DESTROY:
      // The caller's block may go with the page: nothing reads it any more.
      WinSetWindowPtr(hwnd, QWL_USER, nullptr);
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
} catch (...) {
  return nullptr;
}

ZTEXPORT ULONG ztLoadGenGetObjPage(PCOMPONENTSBLOCK pBlock, HWND hwndBook, HWND hwndParent, HWND hwndOwner,
                                   USHORT usStyle, USHORT usOrder, char* pszStatusText, char* pszTabText) try {
  if (!pBlock) return 0;
  pBlock->hmod = ztCommonModule();
  // The mode is set before the page is created, because initDialog already decides by it. The page
  // works directly on pBlock, so the block must stay valid until the page is destroyed.
  pBlock->ulMode = COMPONENTS_MODE_PAGE;
  HWND hwndPage = NULLHANDLE;  // the block's field is not aligned for the service's write
  pBlock->ulPageId =
      ztsInsertPageEx(hwndBook, hwndParent, hwndOwner, ztfnComponentsWndProc, pBlock->hmod, DLG_COMPONENTS_PAGE, pBlock,
                      usStyle, usOrder, pszStatusText, pszTabText, &hwndPage);
  pBlock->hwndPage = hwndPage;
  return pBlock->ulPageId;
} catch (...) {
  return 0;
}

ZTEXPORT ULONG ztLoadGenGetObjDlg(PCOMPONENTSBLOCK pBlock, HWND hwndOwner) try {
  if (!pBlock) return 0;
  pBlock->hmod = ztCommonModule();
  // The dialog edits a copy, so cancelling it discards the changes made to the fields while it was
  // open.
  ComponentsBlock copy = *pBlock;
  copy.ulMode = COMPONENTS_MODE_DIALOG;
  ULONG rc = WinDlgBox(HWND_DESKTOP, hwndOwner, ztfnComponentsWndProc, copy.hmod, DLG_COMPONENTS, &copy);
  // A dialog that could not be created returns 0, the same as Cancel; this test must precede the
  // copy back, since DID_ERROR is not 0.
  if (rc == DID_ERROR) return 0;
  if (rc != 0) *pBlock = copy;
  return rc;
} catch (...) {
  return 0;
}
