// The file picker's dialog: xvInvokePicker, its dialog procedure
// FilePickerMsgProc, the name field's subclass FilenameEntryFieldProc and
// xvFillFileListBox. The rules it works by are in filepicker_rules.cpp.
#include "pickers/filepicker.h"
#include "pickers/filepicker_rules.h"
#include "pickers/filepicker_work.h"
#include "pages/dialog_help.h"
#include "pages/dialog_support.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dbl.h"
#include "pm/dos.h"
#include "pm/memory.h"
#include "pm/modules.h"
#include "pm/text.h"
#include "pm/win_controls.h"
#include "records/records.h"
#include "zts_pickers.h"

namespace {

// Asks the user for a file to open or save and returns its directory, name and filter.
// xvInvokePicker puts request, result and dialog state into one work block, which the dialog
// procedure and the name field's subclass reach through QWL_USER. The process's current drive and
// directory are shared state: files are searched and opened by bare name, so a directory must be
// made current before its files are listed, and xvInvokePicker restores both at the end. The flag
// fSuppress mutes most control notifications while the dialog is being filled and after messages.
// accept makes its checks in order and dismisses the dialog once they pass.
constexpr ULONG kTextMax = 300;  // directory and name texts read from the dialog
// The longest filter that fits szFilter together with its final null.
constexpr size_t kFilterMax = sizeof(FilePickerRequest{}.szFilter) - 1;
constexpr size_t kDescriptionColumn = 15;

using ztpick::CheckedName;
using ztpick::filterExtension;
using ztpick::hasWildcards;
using ztpick::InitialPath;
using ztpick::NameCheck;
using ztpick::PathCheck;
using ztpick::splitList;
using ztpick::withoutFinalBackslash;

// Null until WM_INITDLG has stored the block, so callers that can run earlier must test it.
PFILEPICKERWORK workOf(HWND hwndDlg) { return static_cast<PFILEPICKERWORK>(WinQueryWindowPtr(hwndDlg, QWL_USER)); }

std::string filterOf(PFILEPICKERWORK w) { return ztFieldString(w->req.szFilter, sizeof w->req.szFilter); }

// Puts a name into the name field; cut = the name is shown without its
// extension, which the accept gives back.
void showName(HWND hwnd, PFILEPICKERWORK w, const std::string& name, bool cut) {
  // An empty szShownName says that the name in the field is complete and needs no extension
  // restored.
  ztSetField(w->szShownName, cut ? name : std::string());
  WinSetDlgItemText(hwnd, IDE_PICK_NAME, name.c_str());
}

std::string loadString(PFILEPICKERWORK w, ULONG id) { return ztLoadText(w->hmod, id); }

// Text beyond cchMax characters is cut off; the buffer has one more byte for the final null.
std::string dialogText(HWND hwnd, ULONG id, LONG cchMax = kTextMax) {
  std::vector<char> text(static_cast<size_t>(cchMax) + 1, '\0');
  WinQueryDlgItemText(hwnd, id, cchMax + 1, text.data());
  return text.data();
}

USHORT edition(PFILEPICKERWORK w) { return w->pDllInfo ? w->pDllInfo->usEdition : 0; }

// An edition without a case of its own, including the 0 that stands for missing information, gets
// the default text.
ULONG environmentTextId(USHORT usEdition) {
  switch (usEdition) {
    case 1:
      return IDS_PICK_ENV_COBOL;
    case 2:
      return IDS_PICK_ENV_LUM;
    case 4:
      return IDS_PICK_ENV_MODYL;
    case 5:
      return IDS_PICK_ENV_CPP;
    default:
      return IDS_PICK_ENV_DYL;
  }
}

// Fills the message buffer from a template of the string table: each "%s",
// "%c" or "%d" takes the next argument as text, so an argument is never
// read as a format.
PCSZ formatMessage(PFILEPICKERWORK w, ULONG idTemplate, std::initializer_list<std::string> args = {}) {
  WinLoadString(NULLHANDLE, w->hmod, idTemplate, sizeof w->szTemplate, w->szTemplate);
  ztSetField(w->szMessage, ztFormatText(w->szTemplate, args));
  // The pointer leads into the work block: it is good until the next message is formatted or the
  // block is freed.
  return w->szMessage;
}

// Shows a message of the picker with the edition's caption; every message
// sets the suppression flag.
ULONG showMessage(HWND hwnd, PFILEPICKERWORK w, ULONG flStyle, ULONG idTemplate,
                  std::initializer_list<std::string> args = {}) {
  formatMessage(w, idTemplate, args);
  std::string caption = loadString(w, ztProductCaptionId(edition(w)));
  ULONG answer = WinMessageBox(HWND_DESKTOP, hwnd, w->szMessage, caption.c_str(), 0, flStyle | MB_MOVEABLE);
  // Set after the box has closed, not before: when the focus leaves the name field for the box,
  // EN_KILLFOCUS clears the flag.
  w->fSuppress = 1;
  return answer;
}

// ---------------------------------------------------------------------------
// The environment of the request, from the information blocks.
std::string environmentList(PFILEPICKERWORK w) {
  return ztpick::environmentList(w->req, w->pSysInfo, w->pDllInfo, pm::dos::qualify("."));
}

bool inEnvironment(PFILEPICKERWORK w, const std::string& directory) {
  return ztpick::inEnvironment(environmentList(w), directory);
}

// ---------------------------------------------------------------------------
// Directory change.
constexpr LONG kDirectoryChanged = 0;
// For the first two failures changeDirectory has already shown a message; an empty text fails
// silently.
constexpr LONG kNoSuchDrive = -1;
constexpr LONG kNoSuchDirectory = -2;
constexpr LONG kNoDirectoryText = -3;

// Makes a directory current, together with its drive if the text names one. "d:\work" selects disk
// 4 and then enters "\work". A text without a drive is taken relative to the current drive and
// directory.
LONG changeDirectory(HWND hwnd, PFILEPICKERWORK w, std::string text) {
  if (text.empty()) return kNoDirectoryText;
  if (text.size() >= 2 && text[1] == ':') {
    char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (drive < 'A' || drive > 'Z' || DosSetDefaultDisk(static_cast<ULONG>(drive - 'A' + 1)) != NO_ERROR) {
      showMessage(hwnd, w, MB_WARNING | MB_OK, IDS_PICK_NO_DRIVE, {std::string(1, drive)});
      return kNoSuchDrive;
    }
    // A bare "D:" means the root here; without the backslash nothing would be left after the drive
    // to change to.
    if (text.size() == 2) text += '\\';
    // When this fails the new drive stays the default one, so a caller that wants to stay where it
    // was must set the old drive again.
    if (DosSetCurrentDir(text.c_str() + 2) != NO_ERROR) {
      showMessage(hwnd, w, MB_WARNING | MB_OK, IDS_PICK_NO_DIR, {text});
      return kNoSuchDirectory;
    }
    return kDirectoryChanged;
  }
  if (DosSetCurrentDir(text.c_str()) != NO_ERROR) {
    showMessage(hwnd, w, MB_WARNING | MB_OK, IDS_PICK_NO_DIR, {text});
    return kNoSuchDirectory;
  }
  return kDirectoryChanged;
}

// Empty when the current directory cannot be determined.
std::string currentDirectory() { return withoutFinalBackslash(pm::dos::qualify(".").value_or("")); }

// Matches the whole entry, including its case. A negative index means no match, and the selection
// then stays as it is.
void selectListText(HWND hwnd, ULONG idList, const std::string& text) {
  SHORT index = SHORT1FROMMR(WinSendDlgItemMsg(hwnd, idList, LM_SEARCHSTRING,
                                               MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST), MPFROMP(text.c_str())));
  if (index >= 0) WinSendDlgItemMsg(hwnd, idList, LM_SELECTITEM, MPFROMSHORT(index), MPFROMLONG(TRUE));
}

void fillEnvironmentDirs(HWND hwnd, PFILEPICKERWORK w) {
  WinSendDlgItemMsg(hwnd, IDL_PICK_DIRS, LM_DELETEALL, nullptr, nullptr);
  std::vector<std::string> shown = ztpick::environmentDirectories(environmentList(w), w->pDllInfo);
  for (const auto& dir : shown)
    WinSendDlgItemMsg(hwnd, IDL_PICK_DIRS, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(dir.c_str()));
  // The first directory that can be entered becomes the current one and is shown as the location.
  // Each one that fails before it brings up its own message; if all fail, location and current
  // directory stay unchanged.
  for (const auto& dir : shown) {
    if (changeDirectory(hwnd, w, dir) != kDirectoryChanged) continue;
    WinSetDlgItemText(hwnd, IDE_PICK_LOCATION, dir.c_str());
    selectListText(hwnd, IDL_PICK_DIRS, dir);
    return;
  }
}

void fillDirectories(HWND hwnd, PFILEPICKERWORK w) {
  if (w->req.fFreeBrowse)
    ztsFillDirList(hwnd, IDL_PICK_DIRS, IDE_PICK_LOCATION, IDL_PICK_SCRATCH);
  else
    fillEnvironmentDirs(hwnd, w);
}

// ---------------------------------------------------------------------------
// File lists.
std::string displayName(std::string name, bool cut) {
  if (cut)
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// Gives an empty text whenever the file is no valid object file or cannot be opened or read, so
// that one bad file does not stop the listing. The file is opened for reading only and is closed
// whether or not its header could be read.
std::string objectDescription(const std::string& file) {
  if (dblCheckFile(file.c_str()) != DBL_CHECK_VALID) return {};
  DBLHANDLE hdbl = dblOpen(file.c_str(), DBL_MODE_READONLY, 0);
  if (!hdbl) return {};
  ObjHead head{};
  std::string description;
  // dblReadHeader gives the bytes read, 0 when it fails.
  if (dblReadHeader(&head, sizeof head, hdbl) != 0)
    description = ztFieldString(head.szDescription, sizeof head.szDescription);
  dblClose(hdbl);
  return description;
}

// Returns 0 when the list was filled, -1 without a specification, or the error code of the search,
// in which case the list is already empty. A pattern takes the place of the specification in the
// search; the specification then just decides how names are shown.
LONG fillList(HWND hwndDlg, PCSZ pszSpec, USHORT idList, PCSZ pszPattern, bool withDescriptions) {
  if (!pszSpec || !*pszSpec) return -1;
  WinSendDlgItemMsg(hwndDlg, idList, LM_DELETEALL, nullptr, nullptr);
  // Under "*.*" files of different types can stand together, so their extensions stay visible.
  bool cut = std::strcmp(pszSpec, "*.*") != 0;
  HDIR hdir = HDIR_CREATE;
  FILEFINDBUF3 found{};
  ULONG count = 1;
  // These attributes leave directories, hidden files and system files out of the result.
  APIRET rc = DosFindFirst(pszPattern ? pszPattern : pszSpec, &hdir, FILE_NORMAL | FILE_READONLY, &found, sizeof found,
                           &count, FIL_STANDARD);
  if (rc != NO_ERROR) return static_cast<LONG>(rc);
  while (rc == NO_ERROR && count == 1) {
    std::string name(found.achName, found.cchName);
    std::string line = displayName(name, cut);
    if (withDescriptions) {
      // The name has no path, so this works because the directory being searched is the current
      // one.
      std::string description = objectDescription(name);
      if (!description.empty()) {
        // Descriptions line up at column 15, with at least one blank after a longer name: a name
        // of 5 characters is padded to 15, one of 20 to 21. fileSelected relies on that blank to
        // find the end of the name.
        line.resize(std::max(line.size() + 1, kDescriptionColumn), ' ');
        line += description;
      }
    }
    WinSendDlgItemMsg(hwndDlg, idList, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(line.c_str()));
    // DosFindNext takes the number wanted and gives back the number found in the same variable, so
    // it is set again for every call.
    count = 1;
    rc = DosFindNext(hdir, &found, sizeof found, &count);
  }
  DosFindClose(hdir);
  return 0;
}

// Lists the files of the current directory under the wait pointer, because with descriptions each
// file found has to be examined.
void listFiles(HWND hwnd, PFILEPICKERWORK w, const std::string& spec, const char* pattern) {
  WinSetPointer(HWND_DESKTOP, w->hptrWait);
  bool descriptions = w->req.fObjectFiles && w->fDescriptions;
  // Must follow the same test as fillList: fileSelected later uses the flag to tell whether the
  // name it takes from the list has lost its extension.
  w->fNamesCut = spec != "*.*";
  fillList(hwnd, spec.c_str(), IDL_PICK_FILES, pattern, descriptions);
  WinSetPointer(HWND_DESKTOP, w->hptrArrow);
}

// After a change of directory, drive, mode or descriptions.
void refreshFiles(HWND hwnd, PFILEPICKERWORK w) {
  std::string name = dialogText(hwnd, IDE_PICK_NAME);
  // A pattern still standing in the name field stays in force after the change; otherwise the
  // chosen type decides.
  if (hasWildcards(name))
    listFiles(hwnd, w, "*.*", name.c_str());
  else
    listFiles(hwnd, w, filterOf(w), nullptr);
}

// ---------------------------------------------------------------------------
// Initialisation.
void setFonts(HWND hwnd, PFILEPICKERWORK w) {
  std::string font = loadString(w, IDS_PICK_FONT);
  // The length passed with a font name includes its final null.
  for (ULONG id : {IDE_PICK_NAME, IDE_PICK_LOCATION, IDL_PICK_FILES, IDL_PICK_DIRS})
    WinSetPresParam(WinWindowFromID(hwnd, id), PP_FONTNAMESIZE, static_cast<ULONG>(font.size() + 1), font.data());
}

ULONG acceptTextId(BYTE bMode) {
  switch (bMode) {
    case PICKER_MODE_OPEN:
      return IDS_PICK_OPEN;
    case PICKER_MODE_SAVE:
      return IDS_PICK_SAVE;
    case PICKER_MODE_SAVEAS:
      return IDS_PICK_SAVEAS;
    default:
      return IDS_PICK_OK;
  }
}

// The type list: entries that do not fit szFilter (more than five
// characters) are left out.
void fillTypes(HWND hwnd, PFILEPICKERWORK w) {
  // Without a type list the request's own filter is shown and stays in use.
  if (!w->req.pszTypes) {
    WinSetDlgItemText(hwnd, IDL_PICK_TYPES, filterOf(w).c_str());
    return;
  }
  std::string first;
  for (const auto& entry : splitList(w->req.pszTypes)) {
    if (entry.size() > kFilterMax) continue;
    WinSendDlgItemMsg(hwnd, IDL_PICK_TYPES, LM_INSERTITEM, MPFROMSHORT(LIT_SORTASCENDING), MPFROMP(entry.c_str()));
    // The first entry in the caller's order becomes the filter, although the box shows the entries
    // sorted.
    if (first.empty()) first = entry;
  }
  if (first.empty()) {
    WinSetDlgItemText(hwnd, IDL_PICK_TYPES, filterOf(w).c_str());
    return;
  }
  selectListText(hwnd, IDL_PICK_TYPES, first);
  WinSetDlgItemText(hwnd, IDL_PICK_TYPES, first.c_str());
  ztSetField(w->req.szFilter, first);
}

InitialPath parseInitialPath(PFILEPICKERWORK w) {
  return ztpick::parseInitialPath(ztFieldString(w->req.szInitialPath, sizeof w->req.szInitialPath));
}

// Free mode: descend from the root of the initial drive through every
// component of the initial directory.
void walkInitialDirectory(HWND hwnd, const InitialPath& initial) {
  if (DosSetCurrentDir("\\") != NO_ERROR) return;
  ztsFillDirList(hwnd, IDL_PICK_DIRS, IDE_PICK_LOCATION, IDL_PICK_SCRATCH);
  // Skips the drive and root, so "C:\OS2\DLL" leaves "OS2\DLL" and then the components "OS2" and
  // "DLL".
  std::string_view rest = initial.directory.size() > 3 ? std::string_view(initial.directory).substr(3) : "";
  size_t depth = 0;
  std::vector<std::string> components;
  while (!rest.empty()) {
    auto slash = rest.find('\\');
    // A doubled backslash gives an empty component, which is passed over.
    if (slash != 0) components.emplace_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  for (const auto& component : components) {
    LONG count = LONGFROMMR(WinSendDlgItemMsg(hwnd, IDL_PICK_DIRS, LM_QUERYITEMCOUNT, nullptr, nullptr));
    LONG found = -1;
    // The search starts below the directories already walked: from index 1 for the first
    // component, from index 2 for the next. An entry above with the same name is therefore not
    // taken again.
    for (LONG i = static_cast<LONG>(depth) + 1; i < count && found < 0; ++i) {
      char text[CCHMAXPATH] = {};
      WinSendDlgItemMsg(hwnd, IDL_PICK_DIRS, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
      if (pm::text::equalsNoCase(pm::text::trimLeft(text), component)) found = i;
    }
    // A component that is not in the list ends the walk quietly, and the deepest directory reached
    // stays the current one.
    if (found < 0) return;
    WinSendDlgItemMsg(hwnd, IDL_PICK_DIRS, LM_SELECTITEM, MPFROMSHORT(found), MPFROMLONG(TRUE));
    if (ztsDirListDescend(hwnd, IDL_PICK_DIRS, IDE_PICK_LOCATION, IDL_PICK_SCRATCH) != 0) return;
    ++depth;
  }
}

// The drive is chosen before the directory list is filled, because the fill starts from the
// current drive. An initial path without a drive leaves the process's own drive and directory as
// the starting point.
void initFreeMode(HWND hwnd, const InitialPath& initial) {
  if (initial.hasDrive && !initial.directory.empty()) {
    char prefix[3] = {static_cast<char>(std::toupper(static_cast<unsigned char>(initial.directory[0]))), ':', '\0'};
    // A prefix search finds the drive by letter and colon, whatever text follows them in the
    // entry.
    SHORT index = SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDL_PICK_DRIVES, LM_SEARCHSTRING,
                                                 MPFROM2SHORT(LSS_PREFIX, LIT_FIRST), MPFROMP(prefix)));
    if (index >= 0) WinSendDlgItemMsg(hwnd, IDL_PICK_DRIVES, LM_SELECTITEM, MPFROMSHORT(index), MPFROMLONG(TRUE));
    DosSetDefaultDisk(static_cast<ULONG>(prefix[0] - 'A' + 1));
  }
  ztsFillDirList(hwnd, IDL_PICK_DIRS, IDE_PICK_LOCATION, IDL_PICK_SCRATCH);
  if (initial.hasDrive && !initial.directory.empty()) walkInitialDirectory(hwnd, initial);
}

void initEnvironmentMode(HWND hwnd, PFILEPICKERWORK w, const InitialPath& initial) {
  // Enters a directory of the environment first, so that there is a valid place to stay if the
  // initial directory cannot be entered.
  fillEnvironmentDirs(hwnd, w);
  if (!initial.hasDrive || initial.directory.empty()) return;
  std::string dir = initial.directory.size() == 2 ? initial.directory + "\\" : initial.directory;
  char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(dir[0])));
  ULONG previousDisk = 0, logical = 0;
  // The drive must be switched before the directory can be tried, so the old one is noted here to
  // go back to if the directory is missing.
  DosQueryCurrentDisk(&previousDisk, &logical);
  if (DosSetDefaultDisk(static_cast<ULONG>(drive - 'A' + 1)) != NO_ERROR) return;
  if (DosSetCurrentDir(dir.c_str() + 2) != NO_ERROR) {
    // The environment's folder stays the one listed, shown and accepted into.
    DosSetDefaultDisk(previousDisk);
    return;
  }
  SHORT index =
      SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDL_PICK_DIRS, LM_SEARCHSTRING, MPFROM2SHORT(LSS_CASESENSITIVE, LIT_FIRST),
                                     MPFROMP(initial.directory.c_str())));
  if (index >= 0) {
    WinSendDlgItemMsg(hwnd, IDL_PICK_DIRS, LM_SELECTITEM, MPFROMSHORT(index), MPFROMLONG(TRUE));
    WinSetDlgItemText(hwnd, IDE_PICK_LOCATION, initial.directory.c_str());
    return;
  }
  // A directory outside the list is still the one the files are listed
  // from and accepted into: the location shows it.
  WinSetDlgItemText(hwnd, IDE_PICK_LOCATION, currentDirectory().c_str());
}

void setDefaultButton(HWND hwnd, ULONG id) {
  // Both buttons are told, so that setting one as the default also takes the mark from the other.
  for (ULONG button : {IDB_PICK_OK, IDB_PICK_CANCEL})
    WinSendDlgItemMsg(hwnd, button, BM_SETDEFAULT, MPFROMLONG(button == id), nullptr);
}

void initDialog(HWND hwnd, PFILEPICKERWORK w) {
  WinSetWindowPtr(hwnd, QWL_USER, w);
  // Set before the controls are filled: the notifications this causes must not act as if the user
  // had typed or chosen something.
  w->fSuppress = 1;
  if (w->hwndHelp) WinAssociateHelpInstance(w->hwndHelp, hwnd);
  w->hptrArrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
  w->hptrWait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);

  setFonts(hwnd, w);
  WinSetWindowText(hwnd, ztFieldString(w->req.szTitle, sizeof w->req.szTitle).c_str());
  WinSetDlgItemText(hwnd, IDB_PICK_OK, loadString(w, acceptTextId(w->req.bMode)).c_str());
  WinSendDlgItemMsg(hwnd, IDE_PICK_LOCATION, EM_SETTEXTLIMIT, MPFROMSHORT(256), nullptr);
  HWND hwndName = WinWindowFromID(hwnd, IDE_PICK_NAME);
  // The field's former procedure is kept in the block, because the subclass passes on to it
  // whatever it does not handle itself.
  w->pfnOldNameProc = WinSubclassWindow(hwndName, FilenameEntryFieldProc);

  // Has to come before the files are listed, since it may replace the filter in the request.
  fillTypes(hwnd, w);
  WinSendDlgItemMsg(hwnd, IDC_PICK_DESCRIPTIONS, BM_SETCHECK, MPFROMSHORT(w->fDescriptions ? 1 : 0), nullptr);
  WinEnableControl(hwnd, IDC_PICK_DESCRIPTIONS, w->req.fObjectFiles ? TRUE : FALSE);
  ztsFillDriveList(hwnd, IDL_PICK_DRIVES);

  InitialPath initial = parseInitialPath(w);
  if (initial.hasDrive && !w->req.fFreeBrowse && !initial.directory.empty() && inEnvironment(w, initial.directory))
    w->req.fFreeBrowse = 1;

  USHORT usEdition = edition(w);
  // Edition 2 offers no choice of environment or drive, so those controls are hidden instead of
  // being set.
  if (usEdition == 2) {
    for (ULONG id : {IDC_PICK_ENVIRONMENT, IDT_PICK_DRIVE, IDL_PICK_DRIVES})
      WinShowWindow(WinWindowFromID(hwnd, id), FALSE);
  } else {
    WinSendDlgItemMsg(hwnd, IDC_PICK_ENVIRONMENT, BM_SETCHECK, MPFROMSHORT(w->req.fFreeBrowse ? 0 : 1), nullptr);
  }
  WinSetDlgItemText(hwnd, IDC_PICK_ENVIRONMENT, loadString(w, environmentTextId(usEdition)).c_str());
  // The drive box is usable in free mode alone; in environment mode the directory list itself
  // decides the drive.
  WinEnableControl(hwnd, IDT_PICK_DRIVE, w->req.fFreeBrowse ? TRUE : FALSE);
  WinEnableControl(hwnd, IDL_PICK_DRIVES, w->req.fFreeBrowse ? TRUE : FALSE);

  // Both branches settle the current directory, from which listFiles then reads.
  if (w->req.fFreeBrowse)
    initFreeMode(hwnd, initial);
  else
    initEnvironmentMode(hwnd, w, initial);

  listFiles(hwnd, w, filterOf(w), nullptr);

  // The buttons are set by hand, since the suppression keeps nameChanged from running. Save As
  // starts with the proposed name selected, ready to be typed over; otherwise there is no name
  // yet, so OK is off and Cancel is the default.
  if (w->req.bMode == PICKER_MODE_SAVEAS && !initial.name.empty()) {
    showName(hwnd, w, displayName(initial.name, true), true);
    WinSendDlgItemMsg(hwnd, IDE_PICK_NAME, EM_SETSEL, MPFROM2SHORT(0, kTextMax), nullptr);
    setDefaultButton(hwnd, IDB_PICK_OK);
  } else {
    WinEnableControl(hwnd, IDB_PICK_OK, FALSE);
    setDefaultButton(hwnd, IDB_PICK_CANCEL);
  }
  ztsPositionDialog(hwnd);
  WinShowWindow(hwnd, TRUE);
  WinSetFocus(HWND_DESKTOP, hwndName);
  w->fClosing = 0;
}

// ---------------------------------------------------------------------------
// Accept. -> 1 when the dialog was dismissed.
std::string withDefaultExtension(PFILEPICKERWORK w, const std::string& name) {
  return ztpick::withDefaultExtension(filterOf(w), name, ztFieldString(w->szShownName, sizeof w->szShownName));
}

// The common end of a refused accept: the user is back in the name field, and the 0 tells callers
// that the dialog is still running.
LONG keepOpen(HWND hwnd, PFILEPICKERWORK w) {
  w->fSuppress = 1;
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDE_PICK_NAME));
  return 0;
}

LONG quit(HWND hwnd, PFILEPICKERWORK w) {
  // accept may already have written a directory and a name into the result, so usResult alone
  // tells whether they count.
  w->res.usResult = 0;
  WinDismissDlg(hwnd, 0);
  return 1;
}

LONG accept(HWND hwnd, PFILEPICKERWORK w) {
  // An Enter on the file list stores this function's result in fClosing, so a further accept that
  // arrives after the dismissal does nothing.
  if (w->fClosing == 1) return 0;
  std::string directory = dialogText(hwnd, IDE_PICK_LOCATION);
  // The directory ends in a backslash from here on, so that the name can be appended directly. An
  // empty location becomes "\", the root of the current drive.
  if (directory.empty() || directory.back() != '\\') directory += '\\';
  std::string name = dialogText(hwnd, IDE_PICK_NAME);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // Comes after the trailing blanks are removed, or an added extension would follow the blanks.
  name = withDefaultExtension(w, name);

  CheckedName checked = ztpick::checkName(name, w->req.bMode);
  switch (checked.check) {
    case NameCheck::Valid:
      break;
    case NameCheck::LeadingPeriod:
      showMessage(hwnd, w, MB_QUERY | MB_ENTER, IDS_PICK_PERIOD, {name});
      return keepOpen(hwnd, w);
    case NameCheck::Unsupported:
      showMessage(hwnd, w, MB_QUERY | MB_ENTER, IDS_PICK_UNSUPPORTED, {name});
      return keepOpen(hwnd, w);
    case NameCheck::Convertible:
      // The answer No goes on with the converted name; any other answer leads back to the name
      // field.
      if (showMessage(hwnd, w, MB_QUERY | MB_YESNO, IDS_PICK_CONVERTED, {name, checked.converted}) != MBID_NO)
        return keepOpen(hwnd, w);
      name = checked.converted;
      break;
  }

  // The result is given in upper case, and the checks below use the same spelling.
  directory = pm::text::upper(directory);
  name = pm::text::upper(name);
  std::string full = directory + name;
  ztSetField(w->res.szDirectory, directory);
  ztSetField(w->res.szFileName, name);
  // From here the result fields hold the candidate, even if a check below refuses it; usResult
  // stays 0 until all have passed.
  PathCheck path = ztpick::checkPath(full);
  if (path == PathCheck::Invalid) {
    // Cancel leaves the picker without a file, and OK goes back to correct the name.
    if (showMessage(hwnd, w, MB_QUERY | MB_OKCANCEL, IDS_PICK_BAD_NAME, {full}) == MBID_CANCEL) return quit(hwnd, w);
    return keepOpen(hwnd, w);
  }

  BYTE bMode = w->req.bMode;
  bool exists = path == PathCheck::Exists;
  if (ztpick::isOpenMode(bMode) && !exists) {
    // Here the answers work the other way round from the message above: OK leaves the picker
    // without a file, and Cancel goes back to the name field.
    if (showMessage(hwnd, w, MB_QUERY | MB_OKCANCEL, IDS_PICK_NO_FILE, {full}) == MBID_OK) return quit(hwnd, w);
    return keepOpen(hwnd, w);
  }
  // An existing file needs an explicit Yes before a save may take its name.
  if (ztpick::isSaveMode(bMode) && exists) {
    if (showMessage(hwnd, w, MB_QUERY | MB_YESNO, IDS_PICK_OVERWRITE, {full}) != MBID_YES) return keepOpen(hwnd, w);
  }
  // An object file has to be valid before it is accepted for opening, so the caller does not get a
  // name that fails this check. The code of the check goes into the message arguments.
  if (w->req.fObjectFiles && ztpick::isOpenMode(bMode)) {
    LONG check = dblCheckFile(full.c_str());
    if (check != DBL_CHECK_VALID) {
      showMessage(hwnd, w, MB_QUERY | MB_OK, check == DBL_CHECK_NOT_DBL ? IDS_PICK_NOT_DBL : IDS_PICK_NO_ACCESS,
                  {full, std::to_string(check)});
      return keepOpen(hwnd, w);
    }
  }

  w->res.usResult = 1;
  ztSetField(w->res.szFilter, filterOf(w));
  // In free mode the user may end up outside the environment; the workbench's main window, if
  // there is one, is then told the directory and the filter.
  if (w->req.fFreeBrowse) {
    std::string accepted = withoutFinalBackslash(directory);
    if (!inEnvironment(w, accepted)) {
      if (HWND hwndMain = ztsQueryMainWindow())
        WinSendMsg(hwndMain, UM_NEW_DIRECTORY, MPFROMP(w->res.szFilter), MPFROMP(accepted.c_str()));
    }
  }
  WinDismissDlg(hwnd, 1);
  return 1;
}

// ---------------------------------------------------------------------------
// Control handlers.
void nameTyped(HWND hwnd, PFILEPICKERWORK w) {
  std::string name = dialogText(hwnd, IDE_PICK_NAME);
  if (hasWildcards(name)) {
    if (w->req.fObjectFiles) {
      // For object files the typed extension gives way to the filter's: "AB*.TXT" keeps "AB*" and
      // takes the extension of the current type.
      std::string pattern = name.substr(0, name.find('.')) + filterExtension(filterOf(w));
      listFiles(hwnd, w, filterOf(w), pattern.c_str());
    } else {
      listFiles(hwnd, w, "*.*", name.c_str());
    }
    return;
  }
  // Posted, so that the button's work, which may dismiss the dialog, starts after the key has been
  // dealt with.
  WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(name.empty() ? IDB_PICK_CANCEL : IDB_PICK_OK),
             MPFROM2SHORT(CMDSRC_OTHER, FALSE));
}

// A pattern is no file name, so OK stays off for it; Enter in the field still lists the matching
// files through nameTyped.
void nameChanged(HWND hwnd) {
  std::string name = dialogText(hwnd, IDE_PICK_NAME);
  bool acceptable = !name.empty() && !hasWildcards(name);
  WinEnableControl(hwnd, IDB_PICK_OK, acceptable ? TRUE : FALSE);
  setDefaultButton(hwnd, acceptable ? IDB_PICK_OK : IDB_PICK_CANCEL);
}

void fileSelected(HWND hwnd, PFILEPICKERWORK w) {
  SHORT index =
      SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDL_PICK_FILES, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
  if (index < 0) return;
  char line[CCHMAXPATH + 80] = {};
  WinSendDlgItemMsg(hwnd, IDL_PICK_FILES, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof line), MPFROMP(line));
  std::string_view text = line;
  // The name ends at the first blank: the line "ORDER", padded to column 15 and followed by a
  // description, gives "ORDER". A line without a blank is taken whole.
  text = text.substr(0, text.find(' '));
  showName(hwnd, w, std::string(text), w->fNamesCut != 0);
}

void directoryEntered(HWND hwnd, PFILEPICKERWORK w) {
  if (w->req.fFreeBrowse) {
    char target[CCHMAXPATH] = {};
    // Fetched before the descent, while the entry is still selected, so that the message can name
    // the directory that could not be entered.
    if (ztsDirListSelectedPath(hwnd, IDL_PICK_DIRS, target, sizeof target) != 0) return;
    if (ztsDirListDescend(hwnd, IDL_PICK_DIRS, IDE_PICK_LOCATION, IDL_PICK_SCRATCH) == -2) {
      showMessage(hwnd, w, MB_WARNING | MB_OK, IDS_PICK_NO_DIR, {target});
      return;
    }
  } else {
    SHORT index =
        SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDL_PICK_DIRS, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
    if (index < 0) return;
    char text[CCHMAXPATH] = {};
    WinSendDlgItemMsg(hwnd, IDL_PICK_DIRS, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof text), MPFROMP(text));
    if (changeDirectory(hwnd, w, text) != kDirectoryChanged) {
      // Back to the directory shown, so that the list, the location and the
      // current directory agree again.
      std::string previous = dialogText(hwnd, IDE_PICK_LOCATION);
      if (previous.size() >= 3 && previous[1] == ':') {
        DosSetDefaultDisk(static_cast<ULONG>(std::toupper(static_cast<unsigned char>(previous[0])) - 'A' + 1));
        DosSetCurrentDir(previous.c_str() + 2);
      }
      selectListText(hwnd, IDL_PICK_DIRS, previous);
      // Lifts the suppression the message has set; otherwise a double click on another directory
      // would be ignored until a key was pressed.
      w->fSuppress = 0;
      return;
    }
    // The location changes after the directory has been entered, so on a failure it still holds
    // the one to return to.
    WinSetDlgItemText(hwnd, IDE_PICK_LOCATION, text);
  }
  refreshFiles(hwnd, w);
  // Posted: an Enter that entered the directory goes on to the dialog after
  // this notification, and must still find the focus on the list.
  WinPostMsg(hwnd, UM_PICKER_FOCUSNAME, nullptr, nullptr);
}

void driveEntered(HWND hwnd, PFILEPICKERWORK w) {
  SHORT index =
      SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDL_PICK_DRIVES, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
  if (index < 0) return;
  char text[8] = {};
  WinSendDlgItemMsg(hwnd, IDL_PICK_DRIVES, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof text), MPFROMP(text));
  char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  // Just the letter of the entry counts: 'C' selects disk 3. Anything but a letter, or a drive
  // that cannot be selected, is reported and the drive list filled again.
  if (drive < 'A' || drive > 'Z' || DosSetDefaultDisk(static_cast<ULONG>(drive - 'A' + 1)) != NO_ERROR) {
    showMessage(hwnd, w, MB_WARNING | MB_OK, IDS_PICK_NO_DRIVE, {std::string(1, drive)});
    ztsFillDriveList(hwnd, IDL_PICK_DRIVES);
    return;
  }
  // Directories come first: filling them settles the current directory from which the files are
  // then listed.
  fillDirectories(hwnd, w);
  refreshFiles(hwnd, w);
}

void typeEntered(HWND hwnd, PFILEPICKERWORK w) {
  SHORT index =
      SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDL_PICK_TYPES, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr));
  if (index < 0) return;
  // The buffer is larger than a filter may be, so an entry that is too long is noticed and ignored
  // instead of being cut to a wrong filter.
  char text[10] = {};
  WinSendDlgItemMsg(hwnd, IDL_PICK_TYPES, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof text), MPFROMP(text));
  if (std::strlen(text) > kFilterMax) return;
  ztSetField(w->req.szFilter, text);
  // A pattern in the name field is not used here: the newly chosen type decides what is listed.
  listFiles(hwnd, w, filterOf(w), nullptr);
}

void environmentClicked(HWND hwnd, PFILEPICKERWORK w) {
  bool checked = SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDC_PICK_ENVIRONMENT, BM_QUERYCHECK, nullptr, nullptr)) == 1;
  // The box stands for the environment, so free browsing is its opposite.
  w->req.fFreeBrowse = checked ? 0 : 1;
  WinEnableControl(hwnd, IDT_PICK_DRIVE, w->req.fFreeBrowse ? TRUE : FALSE);
  WinEnableControl(hwnd, IDL_PICK_DRIVES, w->req.fFreeBrowse ? TRUE : FALSE);
  if (w->req.fFreeBrowse) ztsFillDriveList(hwnd, IDL_PICK_DRIVES);
  // Directories before files again, since the change of mode can also change the current
  // directory.
  fillDirectories(hwnd, w);
  refreshFiles(hwnd, w);
}

void descriptionsClicked(HWND hwnd, PFILEPICKERWORK w) {
  // The flag in the block is the true state, and the box is set to match it.
  w->fDescriptions = !w->fDescriptions;
  WinSendDlgItemMsg(hwnd, IDC_PICK_DESCRIPTIONS, BM_SETCHECK, MPFROMSHORT(w->fDescriptions ? 1 : 0), nullptr);
  refreshFiles(hwnd, w);
}

// Two notifications get through the suppression: the name field losing the focus, which ends it,
// and a click on the environment box. All others are dropped while the flag is set.
MRESULT control(HWND hwnd, PFILEPICKERWORK w, USHORT id, USHORT code) {
  if (id == IDE_PICK_NAME && code == EN_KILLFOCUS) {
    w->fSuppress = 0;
    return nullptr;
  }
  if (id == IDC_PICK_ENVIRONMENT && code == BN_CLICKED) {
    environmentClicked(hwnd, w);
    return nullptr;
  }
  if (w->fSuppress) return nullptr;
  switch (id) {
    case IDE_PICK_NAME:
      if (code == EN_CHANGE) nameChanged(hwnd);
      break;
    case IDL_PICK_FILES:
      if (code == LN_SELECT) fileSelected(hwnd, w);
      // The result is kept, so that a dismissed dialog is not accepted a second time.
      if (code == LN_ENTER) w->fClosing = accept(hwnd, w);
      break;
    case IDL_PICK_DIRS:
      if (code == LN_ENTER) directoryEntered(hwnd, w);
      break;
    case IDL_PICK_DRIVES:
      if (code == CBN_ENTER) driveEntered(hwnd, w);
      break;
    case IDL_PICK_TYPES:
      if (code == CBN_ENTER) typeEntered(hwnd, w);
      break;
    case IDC_PICK_DESCRIPTIONS:
      if (code == BN_CLICKED) descriptionsClicked(hwnd, w);
      break;
  }
  return nullptr;
}

// Covers both Enter keys. The key code is meaningful just when KC_VIRTUALKEY is set, so that is
// tested first.
bool isEnterKey(MPARAM mp1, MPARAM mp2) {
  USHORT fs = SHORT1FROMMP(mp1);
  USHORT vkey = SHORT2FROMMP(mp2);
  return (fs & KC_VIRTUALKEY) && (vkey == VK_ENTER || vkey == VK_NEWLINE);
}

// The focus of a combo box can lie in its entry field, which is a child window, so children count
// as well.
bool focusIn(HWND hwnd, ULONG id, HWND focus) {
  HWND control = WinWindowFromID(hwnd, id);
  return control && focus && (focus == control || WinIsChild(focus, control));
}

// -> true when the key was taken.
bool key(HWND hwnd, PFILEPICKERWORK w, MPARAM mp1, MPARAM mp2) {
  USHORT fs = SHORT1FROMMP(mp1);
  HWND focus = WinQueryFocus(HWND_DESKTOP);
  if (isEnterKey(mp1, mp2)) {
    // The list has already reported this Enter as LN_ENTER; taking the key here keeps it from also
    // pressing the default button.
    if (focus == WinWindowFromID(hwnd, IDL_PICK_DIRS)) return true;
    // Enter on a closed drive or type box takes the entry it shows (the
    // arrow keys chose it) instead of pressing the dialog's default button.
    for (ULONG id : {IDL_PICK_DRIVES, IDL_PICK_TYPES}) {
      if (!focusIn(hwnd, id, focus)) continue;
      // The press does the work; the release is taken too, but without doing it a second time.
      if (!(fs & KC_KEYUP)) {
        w->fSuppress = 0;
        if (id == IDL_PICK_DRIVES)
          driveEntered(hwnd, w);
        else
          typeEntered(hwnd, w);
      }
      return true;
    }
    if (focus == WinWindowFromID(hwnd, IDE_PICK_NAME)) {
      if (!(fs & KC_KEYUP)) {
        // While the suppression is set (from the opening, a message or a
        // failed directory change) an Enter is passed over and only clears
        // it: the next Enter takes effect.
        if (!w->fSuppress) WinSendMsg(hwnd, UM_PICKER_TYPED, nullptr, nullptr);
        w->fSuppress = 0;
      }
      return true;
    }
    return false;
  }
  // Any other key pressed shows that the user is working in the dialog again, so notifications
  // count from now on.
  if (!(fs & KC_KEYUP)) w->fSuppress = 0;
  return false;
}

}  // namespace

// Gives the results of fillList and never shows descriptions; an exception becomes -1, so that
// none crosses the exported boundary.
ZTEXPORT LONG xvFillFileListBox(HWND hwndDlg, char* pszSpec, USHORT idList, char* pszPattern) try {
  return fillList(hwndDlg, pszSpec, idList, pszPattern, false);
} catch (...) {
  return -1;
}

ZTEXPORT MRESULT FilenameEntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  // The entry field's owner is the dialog, whose window word holds the block.
  PFILEPICKERWORK w = workOf(WinQueryWindow(hwnd, QW_OWNER));
  if (msg == WM_CHAR) {
    USHORT fs = SHORT1FROMMP(mp1);
    // Blanks are swallowed on press and release, so none can be typed into a name. Enter is left
    // out of the clearing below, because key must still see the flag to pass over the first Enter.
    bool space =
        ((fs & KC_VIRTUALKEY) && SHORT2FROMMP(mp2) == VK_SPACE) || ((fs & KC_CHAR) && SHORT1FROMMP(mp2) == ' ');
    if (space) return MRFROMLONG(TRUE);
    // A key typed into the name field is a keystroke of the dialog: it ends
    // the suppression that a message or a failed directory change began.
    if (w && !(fs & KC_KEYUP) && !isEnterKey(mp1, mp2)) w->fSuppress = 0;
  }
  if (w && w->pfnOldNameProc) return w->pfnOldNameProc(hwnd, msg, mp1, mp2);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
} catch (...) {
  return nullptr;
}

ZTEXPORT MRESULT FilePickerMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  PFILEPICKERWORK w = workOf(hwnd);
  switch (msg) {
    case WM_INITDLG:
      initDialog(hwnd, static_cast<PFILEPICKERWORK>(PVOIDFROMMP(mp2)));
      // TRUE keeps the focus on the name field, where initDialog has put it.
      return MRFROMLONG(TRUE);
    case WM_CONTROL:
      if (!w) break;
      return control(hwnd, w, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
    case WM_CHAR:
      if (w && key(hwnd, w, mp1, mp2)) return MRFROMLONG(TRUE);
      break;
    case UM_PICKER_TYPED:
      if (w && !w->fSuppress) nameTyped(hwnd, w);
      return nullptr;
    case UM_PICKER_FOCUSNAME:
      // The message was posted, so the dialog may be hidden by the time it arrives; the focus must
      // not be moved then.
      if (WinIsWindowVisible(hwnd)) WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, IDE_PICK_NAME));
      return nullptr;
    case WM_COMMAND:
      if (!w) break;
      switch (SHORT1FROMMP(mp1)) {
        case IDB_PICK_OK:
          return MRFROMLONG(accept(hwnd, w));
        case IDB_PICK_CANCEL:
        case DID_CANCEL:
          quit(hwnd, w);
          return nullptr;
      }
      return nullptr;
    case WM_CLOSE:
      // Closing the window takes the same way as Cancel, so the result is cleared in one place.
      WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDB_PICK_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
      return nullptr;
    case WM_DESTROY:
      // Detaches the help instance from the window that is going away; xvInvokePicker destroys the
      // instance itself afterwards.
      if (w && w->hwndHelp) WinAssociateHelpInstance(w->hwndHelp, NULLHANDLE);
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
} catch (...) {
  return nullptr;
}

ZTEXPORT ULONG xvInvokePicker(PFILEPICKERREQUEST pRequest, PFILEPICKERRESULT pResult) try {
  if (!pRequest || !pResult) return 0;
  PVOID pv = nullptr;
  if (DosAllocMem(&pv, sizeof(FilePickerWork), PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) return 0;
  auto* w = static_cast<PFILEPICKERWORK>(pv);
  // Cleared, so that the pointers and flags tested later start as null and 0.
  std::memset(w, 0, sizeof *w);

  // Browsing changes the drive and directory of the whole process, so both are noted for the
  // return.
  ULONG disk = 0, logical = 0;
  DosQueryCurrentDisk(&disk, &logical);
  char szDir[CCHMAXPATH] = {};
  ULONG cbDir = sizeof szDir;
  DosQueryCurrentDir(0, szDir, &cbDir);

  w->hmod = ztCommonModule();
  HWND hwndOwner = pRequest->hwndOwner;
  PCSZ pszFailure = nullptr;
  ULONG idFailure = 0;
  // The second block is requested after the first has been obtained, so a failure there leaves the
  // first to be freed below.
  if (ztsGetSystemInfo(hwndOwner, &w->pSysInfo) != 0) {
    w->pSysInfo = nullptr;
    idFailure = IDS_PICK_NO_SYSINFO;
  } else if (ztsGetDllInfo(hwndOwner, &w->pDllInfo) != 0) {
    w->pDllInfo = nullptr;
    idFailure = IDS_PICK_NO_DLLINFO;
  }
  if (idFailure) {
    // The text lies in the work block, so the message must be shown before the block is freed. The
    // caption uses edition 0, since no edition is known yet.
    pszFailure = formatMessage(w, idFailure);
    std::string caption = loadString(w, ztProductCaptionId(0));
    WinMessageBox(HWND_DESKTOP, hwndOwner, pszFailure, caption.c_str(), 0, MB_OK | MB_ERROR | MB_MOVEABLE);
    if (w->pSysInfo) DosFreeMem(w->pSysInfo);
    DosFreeMem(w);
    return 0;
  }

  // The dialog works on copies, so a changed filter or browse mode does not reach the caller's
  // request.
  w->req = *pRequest;
  w->res = *pResult;
  // Until a file is accepted the answer is "none": a dialog that cannot run
  // never hands back the caller's earlier answer.
  w->res.usResult = 0;
  w->fDescriptions = 0;

  std::string helpTitle = loadString(w, IDS_PICK_HELP_TITLE);
  w->hwndHelp = ztCreateDialogHelp(hwndOwner, w->hmod, HLP_PICKER_TABLE, helpTitle.c_str(), w->szHelpLibrary,
                                   sizeof w->szHelpLibrary);

  WinDlgBox(HWND_DESKTOP, hwndOwner, FilePickerMsgProc, w->hmod, DLG_FILEPICKER, w);

  // The dialog has ended by now, so no window uses the help instance any more.
  if (w->hwndHelp) WinDestroyHelpInstance(w->hwndHelp);
  *pResult = w->res;
  DosFreeMem(w->pSysInfo);
  DosFreeMem(w->pDllInfo);

  // Skipped when the drive could not be determined and disk is still 0.
  if (disk >= 1 && disk <= 26) {
    DosSetDefaultDisk(disk);
    // DosQueryCurrentDir leaves out the drive and the leading backslash: "WORK\SRC" becomes
    // "\WORK\SRC", and the root, given as an empty text, becomes "\".
    std::string dir = std::string("\\") + szDir;
    DosSetCurrentDir(dir.c_str());
  }
  // Read before the block that holds it is freed.
  ULONG usResult = w->res.usResult;
  DosFreeMem(w);
  return usResult;
} catch (...) {
  return 0;
}
