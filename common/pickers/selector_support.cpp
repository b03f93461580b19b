// Pieces the file selector, the get-file page and the directory dialogs share.
#include "pickers/selector_support.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "pages/dialog_support.h"
#include "pickers/filepicker.h"
#include "pickers/selectors.h"
#include "pm/dos.h"
#include "pm/memory.h"
#include "pm/text.h"
#include "pm/win_controls.h"
#include "records/records.h"

namespace {

constexpr std::size_t kFilterMax = sizeof(FilePickerRequest{}.szFilter) - 1;
constexpr ULONG kTypeListBytesPerKind = 8;

// Stops at three characters so that a root keeps its backslash: "C:\" stays, "C:\OS2\" becomes
// "C:\OS2". ztListKindFiles relies on this one form when it compares directories.
std::string withoutFinalBackslash(std::string s) {
  if (s.size() > 3 && s.back() == '\\') s.pop_back();
  return s;
}

// The directory must not be empty, because its last character is read; ztListKindFiles sees to
// that. A directory that cannot be searched adds nothing and shows no message.
void listDirectory(HWND hwnd, ULONG idList, const std::string& directory, const std::string& spec) {
  std::string dir = directory;
  if (dir.back() != '\\') dir += '\\';
  std::string pattern = dir + spec;
  // Asks DosFindFirst for a new search handle. If the value is still there after the loop, no
  // search was opened and there is nothing to close.
  HDIR hdir = HDIR_CREATE;
  FILEFINDBUF3 found{};
  ULONG count = 1;
  APIRET rc =
      DosFindFirst(pattern.c_str(), &hdir, FILE_NORMAL | FILE_READONLY, &found, sizeof found, &count, FIL_STANDARD);
  while (rc == NO_ERROR && count == 1) {
    std::string path = dir + std::string(found.achName, found.cchName);
    WinSendDlgItemMsg(hwnd, idList, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(path.c_str()));
    // count goes in as the number of entries wanted and comes back as the number found, so it is
    // set again before each call.
    count = 1;
    rc = DosFindNext(hdir, &found, sizeof found, &count);
  }
  if (hdir != HDIR_CREATE) DosFindClose(hdir);
}

}  // namespace

// The text behind the last semicolon counts too, so a list needs no closing one: "A;;B" and "A;B;"
// both give A and B.
std::vector<std::string> ztSplitList(std::string_view list) {
  std::vector<std::string> entries;
  while (!list.empty()) {
    auto semi = list.find(';');
    std::string_view entry = list.substr(0, semi);
    if (!entry.empty()) entries.emplace_back(entry);
    if (semi == std::string_view::npos) break;
    list.remove_prefix(semi + 1);
  }
  return entries;
}

// "*.*" yields "*", not an empty string; only a kind that does not start with "*." or has nothing
// behind it yields "".
std::string ztKindExtension(std::string_view kind) {
  return kind.starts_with("*.") ? std::string(kind.substr(2)) : std::string();
}

std::vector<std::string> ztListItems(HWND hwnd, ULONG id) {
  std::vector<std::string> items;
  LONG count = LONGFROMMR(WinSendDlgItemMsg(hwnd, id, LM_QUERYITEMCOUNT, nullptr, nullptr));
  for (LONG i = 0; i < count; ++i) items.push_back(ztListItemText(hwnd, id, i));
  return items;
}

std::string ztListItemText(HWND hwnd, ULONG id, LONG index) {
  // Zeroed so that a query which copies nothing gives an empty string.
  char text[CCHMAXPATH + 8] = {};
  WinSendDlgItemMsg(hwnd, id, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof text), MPFROMP(text));
  return text;
}

std::vector<LONG> ztListSelections(HWND hwnd, ULONG id) {
  std::vector<LONG> selected;
  // Each index found is the start of the next search, which looks behind it; a negative answer
  // ends the loop.
  SHORT at = LIT_FIRST;
  while (true) {
    at = SHORT1FROMMR(WinSendDlgItemMsg(hwnd, id, LM_QUERYSELECTION, MPFROMSHORT(at), nullptr));
    if (at < 0) break;
    selected.push_back(at);
  }
  return selected;
}

std::string ztDialogText(HWND hwnd, ULONG id, LONG cchMax) {
  std::vector<char> text(static_cast<std::size_t>(cchMax) + 1, '\0');
  WinQueryDlgItemText(hwnd, id, cchMax + 1, text.data());
  return text.data();
}

// Positions in the vector of ztListItems are list box indexes, so the result can go straight into
// list messages.
LONG ztListFind(HWND hwnd, ULONG id, std::string_view text, bool noCase) {
  auto items = ztListItems(hwnd, id);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (noCase ? pm::text::equalsNoCase(items[i], text) : items[i] == text) return static_cast<LONG>(i);
  return -1;
}

void ztSetDefaultButton(HWND hwnd, ULONG id, std::initializer_list<ULONG> buttons) {
  // id must be among the buttons itself: only those get the message, and with a foreign id each of
  // them loses the default state.
  for (ULONG button : buttons) WinSendDlgItemMsg(hwnd, button, BM_SETDEFAULT, MPFROMLONG(button == id), nullptr);
}

bool ztEnterOnList(HWND hwnd, MPARAM mp1, MPARAM mp2, std::initializer_list<ULONG> lists) {
  USHORT fs = SHORT1FROMMP(mp1);
  USHORT vkey = SHORT2FROMMP(mp2);
  if (!(fs & KC_VIRTUALKEY) || (vkey != VK_NEWLINE && vkey != VK_ENTER)) return false;
  HWND focus = WinQueryFocus(HWND_DESKTOP);
  // Without the test of focus, no focus at all would match a list the dialog does not have, as
  // both handles are null.
  for (ULONG id : lists)
    if (focus && focus == WinWindowFromID(hwnd, id)) return true;
  return false;
}

void ztShowCallerHelp(HWND hwndHelp, ULONG ulPanel) {
  if (hwndHelp) WinSendMsg(hwndHelp, HM_DISPLAY_HELP, MPFROMLONG(ulPanel), MPFROMSHORT(HM_RESOURCEID));
}

std::vector<ZtKindType> ztKindTypes() {
  std::vector<ZtKindType> types;
  PZTSSYSINFO pSysInfo = nullptr;
  if (ztsGetSystemInfo(1, &pSysInfo) != 0 || !pSysInfo) return types;
  // A row with an empty class name ends the table. The strings are copied into each ZtKindType, so
  // the rows outlive the block freed below.
  for (const ZtsClassEntry* e = pSysInfo->pClassTable.get(); e && e->szClassName[0]; ++e) {
    ZtKindType t;
    t.extension = ztFieldString(e->szExtension, sizeof e->szExtension);
    t.directories = e->pDirList ? std::string(e->pDirList.get()) : std::string();
    t.openAction = e->fOpenAction != 0;
    t.dataSource = e->fDataSource != 0;
    t.selectable = e->fSelectable != 0;
    t.listed = e->fListed != 0;
    t.getFile = e->fGetFile != 0;
    types.push_back(std::move(t));
  }
  DosFreeMem(pSysInfo);
  return types;
}

// The result points into types and is valid only while that vector lives unchanged. An empty
// extension matches nothing, even if a row has an empty one.
const ZtKindType* ztFindKindType(const std::vector<ZtKindType>& types, std::string_view extension) {
  if (extension.empty()) return nullptr;
  for (const auto& t : types)
    if (pm::text::equalsNoCase(t.extension, extension)) return &t;
  return nullptr;
}

void ztListKindFiles(HWND hwnd, ULONG idList, const std::string& spec, std::string_view directories,
                     const ZtsDllInfo* pDllInfo) {
  std::string working =
      pDllInfo ? withoutFinalBackslash(ztFieldString(pDllInfo->szWorkingDir, sizeof pDllInfo->szWorkingDir)) : "";
  std::vector<std::string> searched;
  for (const auto& entry : ztSplitList(directories)) {
    std::string dir = withoutFinalBackslash(entry);
    // Compared without case and final backslash, so "C:\A;c:\a\" is searched once and its files do
    // not appear twice.
    if (std::any_of(searched.begin(), searched.end(), [&](const auto& s) { return pm::text::equalsNoCase(s, dir); }))
      continue;
    searched.push_back(dir);
    listDirectory(hwnd, idList, dir, spec);
  }
  bool workingListed =
      std::any_of(searched.begin(), searched.end(), [&](const auto& s) { return pm::text::equalsNoCase(s, working); });
  // The working directory is empty without DLL information; listDirectory must not be called with
  // it then.
  if (!working.empty() && !workingListed) listDirectory(hwnd, idList, working, spec);
}

void ztShowEditionError(HWND hwnd, HMODULE hmod, const ZtsDllInfo* pDllInfo, ULONG idText) {
  std::string caption = ztLoadText(hmod, ztErrorCaptionId(pDllInfo ? pDllInfo->usEdition : 0));
  std::string text = ztLoadText(hmod, idText);
  WinMessageBox(HWND_DESKTOP, hwnd, text.c_str(), caption.c_str(), 0, MB_OK | MB_CRITICAL | MB_MOVEABLE);
}

void ztShowNoMemory(HWND hwnd, HMODULE hmod, const ZtsDllInfo* pDllInfo) {
  ztShowEditionError(hwnd, hmod, pDllInfo, IDS_NO_MEMORY);
}

LONG ztRunKindFind(HWND hwnd, HMODULE hmod, const ZtsDllInfo* pDllInfo, const std::string& title,
                   const std::string& firstKind, const std::string& shownKind, const std::vector<std::string>& kinds,
                   std::string* pPath) {
  FilePickerRequest request{};
  FilePickerResult result{};
  request.hwndOwner = hwnd;
  ztSetField(request.szTitle, title);
  std::string ext = ztKindExtension(firstKind);
  request.fObjectFiles = !ext.empty() && ztsClassIndexByExtension(ext.c_str()) >= 0 ? 1 : 0;
  std::string allFiles = ztLoadText(hmod, IDS_ALL_FILES);
  auto fits = [](const std::string& kind) { return !kind.empty() && kind.size() <= kFilterMax; };
  std::string filter = allFiles;
  PVOID pTypes = nullptr;
  if (shownKind != allFiles) {
    if (fits(shownKind)) filter = shownKind;
  } else if (kinds.size() > 1) {
    // With the kinds "*.*", "*.CNR" and "*.MDL", cb is 2 * 8 + 1 = 17; the list "*.CNR;*.MDL;"
    // takes 12 bytes and its terminator one more.
    ULONG cb = static_cast<ULONG>((kinds.size() - 1) * kTypeListBytesPerKind + 1);
    if (DosAllocMem(&pTypes, cb, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) {
      ztShowNoMemory(hwnd, hmod, pDllInfo);
      return -1;
    }
    std::string list;
    // Only kinds of up to six characters pass, seven with the semicolon. That keeps the list
    // within the 8 bytes reserved per kind; longer kinds are left out.
    for (std::size_t i = 1; i < kinds.size(); ++i)
      if (kinds[i].size() + 1 < kTypeListBytesPerKind) list += kinds[i] + ";";
    std::memcpy(pTypes, list.c_str(), list.size() + 1);
    request.pszTypes = static_cast<PCSZ>(pTypes);
    if (fits(kinds[1])) filter = kinds[1];
  }
  ztSetField(request.szFilter, filter);
  ULONG accepted = xvInvokePicker(&request, &result);
  // The request points to the type list while the picker runs, so it is freed only afterwards,
  // whether a file was accepted or not.
  if (pTypes) DosFreeMem(pTypes);
  // *pPath is left as it was when nothing was accepted. Otherwise directory and name are joined as
  // they stand, with no backslash added.
  if (accepted != 1) return 0;
  *pPath = ztFieldString(result.szDirectory, sizeof result.szDirectory) +
           ztFieldString(result.szFileName, sizeof result.szFileName);
  return 1;
}

namespace {

// Window procedure put in front of the field's own, which it finds in QWL_USER. A typed blank is
// answered with TRUE and never reaches the field; the rest is passed on.
MRESULT blankFreeFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto previous = reinterpret_cast<PFNWP>(WinQueryWindowPtr(hwnd, QWL_USER));
  if (msg == WM_CHAR) {
    USHORT fs = SHORT1FROMMP(mp1);
    bool blank =
        ((fs & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_SPACE) || ((fs & KC_CHAR) && SHORT1FROMMP(mp2) == ' ');
    if (blank) return MRFROMLONG(TRUE);
  }
  // Pasted or set text is first taken by the field, then read back and stripped: "A B" becomes
  // "AB". WinSetWindowText brings WM_SETWINDOWPARAMS here again; that pass finds no blanks, so the
  // comparison below ends the recursion.
  if (msg == WM_SETWINDOWPARAMS || msg == EM_PASTE) {
    MRESULT rc = previous ? previous(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
    char text[CCHMAXPATH + 1] = {};
    WinQueryWindowText(hwnd, sizeof text, text);
    std::string kept;
    for (const char* c = text; *c; ++c)
      if (*c != ' ') kept += *c;
    if (kept != text) WinSetWindowText(hwnd, kept.c_str());
    return rc;
  }
  return previous ? previous(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// Call it once per field, and leave the field's QWL_USER alone afterwards. A second call would
// store blankFreeFieldProc as its own predecessor, and it would call itself without end.
void ztRefuseBlanks(HWND hwndField) {
  if (!hwndField) return;
  PFNWP previous = WinSubclassWindow(hwndField, blankFreeFieldProc);
  WinSetWindowPtr(hwndField, QWL_USER, reinterpret_cast<PVOID>(previous));
}
