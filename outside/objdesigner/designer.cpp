// The object-designer window: one object per window, edited in a work file
// of the record store and copied to the object's file by Save.
//
// Entry 1 copies the launch block and returns at once; the window runs on a
// thread that holds a load of the designer's module. When the window ends,
// UM_DESIGNER_END goes to the window to notify with the completion atom (the
// linkage letter, "#" and the saved file's full path) or 0.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbl.h"
#include "objdesigner.h"
#include "objdesigner_ids.h"
#include "pages/closeprompt.h"
#include "pages/profile.h"
#include "pickers/filepicker.h"
#include "pm/dos.h"
#include "pm/memory.h"
#include "pm/modules.h"
#include "pm/resources.h"
#include "pm/text.h"
#include "pm/win.h"
#include "pm/win_controls.h"
#include "zte.h"
#include "zts.h"
#include "ztsn.h"

namespace {

// Runs one designer window from launch to completion report. The start step turns the launch block
// into a Designer with a private work file, whose content becomes both the first display and the
// snapshot. Edits live in the controls and in the structure list; a save gathers them into a
// Content, writes that to the work file, closes it and copies it over the object's file. Comparing
// a fresh Content with the snapshot tells whether closing must ask. The dialog result and the atom
// then travel back to the thread, which frees the instance before it notifies.
struct Content {
  std::string description;
  std::string text;
  std::vector<objdsn::Structure> structures;
  bool operator==(const Content&) const = default;
};

// The designer's instance: everything one window needs.
struct Designer {
  // The linkage here is the settled one. The menu ticks may differ from it while a window started
  // from a parent is open, and closing brings the two together.
  DesignerLaunch launch{};
  objdsn::ModuleKind kind{};
  HMODULE hmod = NULLHANDLE;
  HWND hwndDlg = NULLHANDLE;
  PZTSSYSINFO sysInfo = nullptr;
  PZTSDLLINFO dllInfo = nullptr;
  std::string className;
  std::string extension;
  bool standAlone = false;
  bool dataObject = false;
  bool untitled = true;
  bool renamed = false;  // Save as picked a new name: new creation time
  char linkage = ZT_CONTAINMENT_EXTERNAL;
  std::string workFile;
  std::string externalFile;  // empty while untitled
  std::vector<objdsn::Structure> structures;
  Content snapshot;
  ATOM atom = 0;

  // Runs on failed starts too, so each resource is tested first: a start that stops before the
  // temporary name is made has no work file to delete. Both info blocks belong to this instance.
  ~Designer() {
    if (!workFile.empty()) DosDelete(workFile.c_str());
    if (sysInfo) DosFreeMem(sysInfo);
    if (dllInfo) DosFreeMem(dllInfo);
  }
};

// Null until WM_INITDLG has stored the pointer, so the window procedure must test the result. The
// window does not own the instance; runDesigner does.
Designer* designerOf(HWND hwnd) { return static_cast<Designer*>(WinQueryWindowPtr(hwnd, QWL_USER)); }

// A string missing from the module's resources comes back empty, so callers need no error path.
std::string loadText(const Designer& d, ULONG id) { return pm::res::loadString(d.hmod, id).value_or(""); }

// String id with its %s places filled from args, in order.
std::string formatText(const Designer& d, ULONG id, std::initializer_list<std::string> args) {
  std::string pattern = loadText(d, id);
  std::string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      if (arg != args.end()) out += *arg++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// The owner is passed separately because start reports errors before the designer's own window
// exists.
void showMessage(const Designer& d, HWND owner, const std::string& text) {
  std::string caption = formatText(d, IDS_DSN_ERROR_TITLE, {d.className});
  WinMessageBox(HWND_DESKTOP, owner, text.c_str(), caption.c_str(), 0, MB_OK | MB_WARNING | MB_MOVEABLE);
}

// The text after the last backslash or drive colon.
std::string fileNamePart(const std::string& path) {
  auto cut = path.find_last_of("\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string windowText(HWND hwnd) {
  LONG length = WinQueryWindowTextLength(hwnd);
  // One extra character makes room for the terminating zero. An empty control still gets a
  // one-byte buffer, and the later resize drops the terminator and whatever was not filled.
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
  LONG got = WinQueryWindowText(hwnd, static_cast<LONG>(text.size()), text.data());
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

bool sameName(std::string_view a, std::string_view b) { return pm::text::equalsNoCase(a, b); }

// ---------------------------------------------------------------------------
// The object file.

using objdsn::OpenObject;

// Nothing is returned when the file cannot be opened or has no readable header. Objects other than
// data objects keep an empty structure list, so comparing contents works the same for both.
std::optional<Content> readContent(const Designer& d) {
  OpenObject file(d.workFile, DBL_MODE_READONLY);
  ObjHead head{};
  if (!file.handle() || !dblReadHeader(&head, sizeof head, file.handle())) return std::nullopt;
  Content content;
  content.description = ztFieldText(head.szDescription);
  content.text = objdsn::readText(head, d.kind.textType);
  if (d.dataObject) content.structures = objdsn::readStructures(head);
  return content;
}

// Builds the smallest file the rest of the code can work with: the module's schema and an
// otherwise zeroed object header with a type and a new record id. readContent then loads it like
// an existing object, giving empty fields.
bool createWorkFile(const Designer& d) {
  OpenObject file(d.workFile, DBL_MODE_CREATE);
  if (!file.handle() || dblAttachSchema(d.hmod, file.handle()) != 0) {
    zteShowError(NULLHANDLE, "Error dblOpen");
    return false;
  }
  ObjHead head{};
  head.nType = ZT_TYPE_OBJHEAD;
  head.lRecID = static_cast<LONG>(ztsNewRecordId());
  if (!dblWriteHeader(file.handle(), &head, sizeof head)) {
    zteShowError(NULLHANDLE, "Error writing structure to data file");
    return false;
  }
  // The result of closing counts as well, since the commit happens there.
  return file.close();
}

// The label of the saved object: the file name up to its first ".", or
// "Internal (EXT)".
std::string objectLabel(const Designer& d) {
  if (d.linkage == ZT_CONTAINMENT_EXTERNAL && !d.externalFile.empty()) {
    std::string name = fileNamePart(d.externalFile);
    // A name such as "MAIN.OLD.DOB" gives "MAIN". Without a dot, find returns npos and the whole
    // name is kept.
    return name.substr(0, name.find('.'));
  }
  return formatText(d, IDS_DSN_INTERNAL_LABEL, {d.extension});
}

// Writes the content into the work file.
bool writeWorkFile(Designer& d, const Content& content) {
  OpenObject file(d.workFile, DBL_MODE_EXISTING);
  ObjHead head{};
  if (!file.handle() || dblAttachSchema(d.hmod, file.handle()) != 0 ||
      !dblReadHeader(&head, sizeof head, file.handle())) {
    zteShowError(NULLHANDLE, "Error dblOpen");
    return false;
  }
  // The lists are changed before the header is written, because their list fields are part of that
  // header. After a failed step the later list and header writes are skipped.
  bool written = objdsn::writeText(head, d.kind.textType, content.text);
  if (d.dataObject) written = written && objdsn::writeStructures(head, content.structures);
  ztSetField(head.szDescription, std::string_view(content.description));
  std::string label = objectLabel(d);
  ztSetField(head.szLabel, std::string_view(label));
  ztSetField(head.szObjectName, std::string_view(label));
  // An object saved under a new name starts its own history: a fresh creation time and a blank
  // modification time. A plain save leaves both as read.
  if (d.renamed) {
    ztSetObjHeadCreateTime(head.szCreationTime);
    std::memset(head.szModificationTime, 0, sizeof head.szModificationTime);
  }
  written = written && dblWriteHeader(file.handle(), &head, sizeof head) != 0;
  // Closing comes first in the expression so that it also happens after a failed write; with the
  // operands swapped it would be skipped.
  written = file.close() && written;
  if (!written) zteShowError(NULLHANDLE, "dblWrite error");
  return written;
}

// Internal and unnamed objects have no file to announce. After a successful post the atom travels
// with the message; if the post fails nobody will receive it, so it is deleted here.
void postFileSaved(const Designer& d) {
  if (d.linkage != ZT_CONTAINMENT_EXTERNAL || d.externalFile.empty()) return;
  ATOM atom = WinAddAtom(WinQuerySystemAtomTable(), d.externalFile.c_str());
  if (atom && !WinPostMsg(d.launch.hwndWorkbench, UM_FILE_SAVED, MPFROMLONG(atom), nullptr))
    WinDeleteAtom(WinQuerySystemAtomTable(), atom);
}

// ---------------------------------------------------------------------------
// The window's controls.

HWND menuOf(const Designer& d) { return WinWindowFromID(d.hwndDlg, FID_MENU); }

// A stand-alone window has lost its linkage submenu in initDialog, so there is no tick to query
// and the settled linkage answers instead.
bool internalChecked(const Designer& d) {
  if (d.standAlone) return d.linkage == ZT_CONTAINMENT_INTERNAL;
  return WinSendMsg(menuOf(d), MM_QUERYITEMATTR, MPFROM2SHORT(IDM_DSN_INTERNAL, TRUE), MPFROMSHORT(MIA_CHECKED)) !=
         nullptr;
}

// Sets both items, so one is ticked and the other is not. The settled linkage is left alone.
void checkLinkage(const Designer& d, bool internal) {
  HWND menu = menuOf(d);
  WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(IDM_DSN_INTERNAL, TRUE),
             MPFROM2SHORT(MIA_CHECKED, internal ? MIA_CHECKED : 0));
  WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(IDM_DSN_EXTERNAL, TRUE),
             MPFROM2SHORT(MIA_CHECKED, internal ? 0 : MIA_CHECKED));
}

// Follows the menu tick, not the settled linkage, so the title shows a new choice at once. A file
// name appears when the choice is external and the object already has a name.
void updateTitle(const Designer& d) {
  std::string shown;
  if (internalChecked(d))
    shown = loadText(d, IDS_DSN_INTERNAL_OBJECT);
  else if (d.untitled || d.externalFile.empty())
    shown = loadText(d, IDS_DSN_UNTITLED);
  else
    shown = fileNamePart(d.externalFile);
  WinSetWindowText(d.hwndDlg, formatText(d, IDS_DSN_TITLE, {d.className, shown}).c_str());
}

std::string memberLine(const objdsn::Structure& s, const objdsn::Member& m) {
  return s.name + "." + m.name + (m.numeric ? " (numeric)" : "");
}

// Rebuilds the list in the order of d.structures, one line per member. removeMember depends on
// this order to turn a line number back into a structure and a member. A structure without members
// has no line.
void fillMembers(const Designer& d) {
  WinSendDlgItemMsg(d.hwndDlg, IDL_DSN_MEMBERS, LM_DELETEALL, nullptr, nullptr);
  for (const auto& s : d.structures)
    for (const auto& m : s.members)
      WinSendDlgItemMsg(d.hwndDlg, IDL_DSN_MEMBERS, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
                        MPFROMP(memberLine(s, m).c_str()));
}

// The two texts now live in their controls, but the structures live in d.structures, with the list
// box as a mere view of them. shownContent collects from the same places.
void showContent(Designer& d, const Content& content) {
  WinSetDlgItemText(d.hwndDlg, IDE_DSN_DESCRIPTION, content.description.c_str());
  WinSetDlgItemText(d.hwndDlg, IDM_DSN_TEXT, content.text.c_str());
  d.structures = content.structures;
  fillMembers(d);
}

Content shownContent(const Designer& d) {
  Content content;
  content.description = windowText(WinWindowFromID(d.hwndDlg, IDE_DSN_DESCRIPTION));
  content.text = windowText(WinWindowFromID(d.hwndDlg, IDM_DSN_TEXT));
  content.structures = d.structures;
  return content;
}

// Compares values and keeps no dirty flag: adding a member and removing it again leaves the object
// unchanged, even if the structure was new.
bool changed(const Designer& d) { return shownContent(d) != d.snapshot; }

std::string fieldText(const Designer& d, USHORT id) {
  return std::string(pm::text::trim(windowText(WinWindowFromID(d.hwndDlg, id)), pm::text::kWhiteSpace));
}

// The dot is refused because it separates structure and member in the list lines. Callers trim
// first, so blanks at the ends are accepted and dropped, while inner ones are refused.
bool validName(const std::string& name) { return name.find_first_of(" \t.") == std::string::npos; }

// Names are matched without regard to case: with "Order.Id" present, "ORDER" and "ID" are reported
// as a duplicate, while "ORDER" and "Date" add to the existing "Order" and keep its spelling.
void addMember(Designer& d) {
  std::string structure = fieldText(d, IDE_DSN_STRUCTURE);
  std::string member = fieldText(d, IDE_DSN_MEMBER);
  if (structure.empty() || member.empty()) return showMessage(d, d.hwndDlg, loadText(d, IDS_DSN_NO_NAMES));
  if (!validName(structure) || !validName(member)) return showMessage(d, d.hwndDlg, loadText(d, IDS_DSN_BAD_NAME));
  auto owner = std::find_if(d.structures.begin(), d.structures.end(),
                            [&](const objdsn::Structure& s) { return sameName(s.name, structure); });
  // A structure is created by its first member. A new one is empty, so the duplicate check below
  // cannot stop it and leave it behind without members.
  if (owner == d.structures.end()) owner = d.structures.insert(d.structures.end(), {structure, {}});
  for (const auto& m : owner->members)
    if (sameName(m.name, member)) return showMessage(d, d.hwndDlg, loadText(d, IDS_DSN_DUPLICATE));
  bool numeric = SHORT1FROMMR(WinSendDlgItemMsg(d.hwndDlg, IDC_DSN_NUMERIC, BM_QUERYCHECK, nullptr, nullptr)) == 1;
  owner->members.push_back({member, numeric});
  fillMembers(d);
  // The structure name stays in its field and the focus returns to the member name, ready for a
  // further member of the same structure.
  WinSetDlgItemText(d.hwndDlg, IDE_DSN_MEMBER, "");
  WinSendDlgItemMsg(d.hwndDlg, IDC_DSN_NUMERIC, BM_SETCHECK, MPFROMSHORT(0), nullptr);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(d.hwndDlg, IDE_DSN_MEMBER));
}

void removeMember(Designer& d) {
  // The reply carries an unsigned 16-bit value. Converting it to SHORT makes LIT_NONE negative,
  // which the next test needs.
  LONG selected = static_cast<SHORT>(SHORT1FROMMR(WinSendDlgItemMsg(
      d.hwndDlg, IDL_DSN_MEMBERS, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)));
  if (selected < 0) return showMessage(d, d.hwndDlg, loadText(d, IDS_DSN_NO_SELECTION));
  for (auto s = d.structures.begin(); s != d.structures.end(); ++s) {
    if (selected < static_cast<LONG>(s->members.size())) {
      s->members.erase(s->members.begin() + selected);
      // A structure goes with its last member, because it would have no line left to select. The
      // break that follows is needed, as the erase invalidates the iterator.
      if (s->members.empty()) d.structures.erase(s);
      break;
    }
    selected -= static_cast<LONG>(s->members.size());
  }
  fillMembers(d);
}

// ---------------------------------------------------------------------------
// Save and Save as.

bool saveAs(Designer& d);

// Saves the object to its file; an untitled object is saved as.
bool save(Designer& d) {
  if (d.untitled || d.externalFile.empty()) return saveAs(d);
  Content content = shownContent(d);
  if (!writeWorkFile(d, content)) return false;
  d.renamed = false;
  // The target comes first and the source second; zero means success. On failure the snapshot
  // stays old, so the object still counts as changed.
  if (dblCopyFile(d.externalFile.c_str(), d.workFile.c_str()) != 0) {
    showMessage(d, d.hwndDlg, formatText(d, IDS_DSN_CANNOT_SAVE, {d.externalFile}));
    return false;
  }
  postFileSaved(d);
  // An internal object edited from a parent stays modified until the end.
  if (d.standAlone || d.linkage == ZT_CONTAINMENT_EXTERNAL) d.snapshot = content;
  return true;
}

bool saveAs(Designer& d) {
  FilePickerRequest request{};
  request.hwndOwner = d.hwndDlg;
  ztSetField(request.szTitle, std::string_view(formatText(d, IDS_DSN_PICKER_TITLE, {d.className})));
  ztSetField(request.szFilter, std::string_view("*." + d.extension));
  if (!d.untitled) ztSetField(request.szInitialPath, std::string_view(d.externalFile));
  request.fObjectFiles = 1;
  request.bMode = PICKER_MODE_SAVEAS;
  FilePickerResult result{};
  // Leaving the picker without a choice changes nothing in the instance, so the caller can carry
  // on with the old name and linkage.
  if (xvInvokePicker(&request, &result) == 0 || result.usResult != 1) return false;
  // The two parts are joined as they come, with no separator added between them.
  std::string path = std::string(ztFieldText(result.szDirectory)) + std::string(ztFieldText(result.szFileName));

  // These fields must be set before save is called: save hands an untitled or unnamed object back
  // to saveAs, and would open the picker again.
  d.linkage = ZT_CONTAINMENT_EXTERNAL;
  d.externalFile = path;
  d.untitled = false;
  d.renamed = true;
  if (!d.standAlone) checkLinkage(d, false);
  bool saved = save(d);
  updateTitle(d);
  return saved;
}

// ---------------------------------------------------------------------------
// Closing.

void buildAtom(Designer& d) {
  std::string text(1, d.linkage);
  text += '#';
  if (auto full = pm::dos::qualify(d.externalFile); full && !d.externalFile.empty()) text += *full;
  d.atom = WinAddAtom(WinQuerySystemAtomTable(), text.c_str());
}

// The prompt gets the window named by the launch block when a parent started the designer, and the
// designer's own window when that value is zero or the designer stands alone.
USHORT askClose(const Designer& d, ULONG flags) {
  CloseBlock block{};
  block.flClose = flags;
  block.hwndObject = d.standAlone ? d.hwndDlg : static_cast<HWND>(d.launch.ulCloseValue);
  if (!block.hwndObject) block.hwndObject = d.hwndDlg;
  ztSetField(block.szTitle, std::string_view(windowText(d.hwndDlg)));
  return ztCommonCloseFunction(d.hwndDlg, &block);
}

// The final end (after the close prompt) reports what was saved, unless the
// changes were discarded; the quick end (nothing to ask) reports nothing.
// Both tell the workbench of a named external file.
void endDesigner(Designer& d, bool finalEnd, bool discarded) {
  if (finalEnd && !discarded) buildAtom(d);
  if (!finalEnd || !discarded) postFileSaved(d);
  WinShowWindow(d.hwndDlg, FALSE);
  WinDismissDlg(d.hwndDlg, finalEnd ? 1 : 0);
}

// Stand-alone: save, discard or keep editing.
void closeStandAlone(Designer& d) {
  if (!changed(d)) return endDesigner(d, false, false);
  ULONG flags = CLOSE_SAVE_QUESTION | CLOSE_DATA_CHANGED | (d.untitled ? CLOSE_UNTITLED : CLOSE_NAMED);
  USHORT answer = askClose(d, flags);
  switch (answer) {
    case CLOSE_ANSWER_SAVE:
      d.linkage = ZT_CONTAINMENT_EXTERNAL;
      save(d);
      break;
    case CLOSE_ANSWER_SAVEAS:
      d.linkage = ZT_CONTAINMENT_EXTERNAL;
      saveAs(d);
      break;
    case CLOSE_ANSWER_DISCARD:
      return endDesigner(d, true, true);
    default:
      return;
  }
  // The results of save and saveAs are not looked at above, because this test covers them: a
  // successful save renews the snapshot, while a failed or cancelled one leaves the difference,
  // and the window stays open.
  if (changed(d)) return;
  endDesigner(d, true, false);
}

// Started from another object: the linkage chosen in the menu is settled too.
void closeFromParent(Designer& d) {
  bool toInternal = internalChecked(d);
  char chosen = toInternal ? ZT_CONTAINMENT_INTERNAL : ZT_CONTAINMENT_EXTERNAL;
  bool dataChanged = changed(d);
  if (!dataChanged && chosen == d.linkage) return endDesigner(d, false, false);
  ULONG flags = (toInternal ? CLOSE_TO_INTERNAL : CLOSE_TO_EXTERNAL) | (dataChanged ? CLOSE_DATA_CHANGED : 0) |
                (chosen != d.linkage ? CLOSE_LINKAGE_CHANGED : 0);
  USHORT answer = askClose(d, flags);
  switch (answer) {
    // The internal form is stored in a newly named temporary file, whose path is reported in the
    // atom. Linkage and name are set before saving, so the label becomes the internal one and save
    // goes straight to that file without a picker.
    case CLOSE_ANSWER_INTERNALIZE: {
      char path[CCHMAXPATH] = {};
      std::string dotExtension = "." + d.extension;
      if (ztsMakeTempFileName(path, dotExtension.c_str(), 0, d.dllInfo) != 0) {
        zteShowError(NULLHANDLE, "dblOpen error");
        return;
      }
      d.linkage = ZT_CONTAINMENT_INTERNAL;
      d.externalFile = path;
      d.untitled = false;
      if (!save(d)) return;
      return endDesigner(d, true, false);
    }
    case CLOSE_ANSWER_EXTERNALIZE: {
      // The file of an internal object is not a name the user chose, so going external has to ask
      // for one.
      if (d.linkage == ZT_CONTAINMENT_INTERNAL) d.untitled = true;
      if (d.untitled) {
        char held = d.linkage;
        d.linkage = ZT_CONTAINMENT_EXTERNAL;
        // saveAs clears the untitled flag once a file has been picked. If it is still set the
        // picker was left without a choice, so the former linkage is put back and the window stays
        // open.
        if (!saveAs(d) && d.untitled) {
          d.linkage = held;
          return;
        }
      } else if (dataChanged && !save(d)) {
        return;
      }
      d.linkage = ZT_CONTAINMENT_EXTERNAL;
      return endDesigner(d, true, false);
    }
    case CLOSE_ANSWER_DISCARD:
      return endDesigner(d, true, true);
    default:
      return;
  }
}

// Records a wish, which closeFromParent settles later. An internal object switched to external
// loses its claim to a name, so the title shows it as untitled.
void linkageCommand(Designer& d, bool internal) {
  checkLinkage(d, internal);
  if (!internal && d.linkage == ZT_CONTAINMENT_INTERNAL) d.untitled = true;
  updateTitle(d);
}

// ---------------------------------------------------------------------------
// The window procedure.

void initDialog(HWND hwnd, Designer* d) {
  WinSetWindowPtr(hwnd, QWL_USER, d);
  if (!d) return;
  d->hwndDlg = hwnd;
  HWND menu = WinLoadMenu(hwnd, d->hmod, MENU_OBJDESIGNER);
  if (d->standAlone)
    WinSendMsg(menu, MM_DELETEITEM, MPFROM2SHORT(IDM_DSN_LINKAGE, TRUE), nullptr);
  else
    checkLinkage(*d, d->linkage == ZT_CONTAINMENT_INTERNAL);
  // 63 characters and a terminator fill the 64-byte name fields of the structure and member
  // records.
  for (USHORT id : {IDE_DSN_DESCRIPTION, IDE_DSN_STRUCTURE, IDE_DSN_MEMBER})
    WinSendDlgItemMsg(hwnd, id, EM_SETTEXTLIMIT, MPFROMSHORT(63), nullptr);
  // The controls from IDT_DSN_STRUCTURE to IDT_DSN_MEMBERS are hidden as one run of consecutive
  // ids, so a new control for data objects must get an id in that range. Ids without a window are
  // skipped.
  if (!d->dataObject)
    for (USHORT id = IDT_DSN_STRUCTURE; id <= IDT_DSN_MEMBERS; ++id)
      if (HWND item = WinWindowFromID(hwnd, id)) WinShowWindow(item, FALSE);
  showContent(*d, d->snapshot);
  updateTitle(*d);
}

// Messages that arrive before the instance is attached go to the default procedure. Exceptions end
// here, because they must not pass through the window system's calling code.
MRESULT DesignerWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) try {
  Designer* d = designerOf(hwnd);
  switch (msg) {
    case WM_INITDLG:
      initDialog(hwnd, static_cast<Designer*>(PVOIDFROMMP(mp2)));
      return MRFROMLONG(FALSE);
    case WM_COMMAND:
      if (!d) break;
      switch (SHORT1FROMMP(mp1)) {
        case IDM_DSN_SAVE:
          save(*d);
          return nullptr;
        case IDM_DSN_SAVEAS:
          saveAs(*d);
          return nullptr;
        case IDM_DSN_INTERNAL:
          linkageCommand(*d, true);
          return nullptr;
        case IDM_DSN_EXTERNAL:
          linkageCommand(*d, false);
          return nullptr;
        case IDB_DSN_ADD:
          addMember(*d);
          return nullptr;
        case IDB_DSN_REMOVE:
          removeMember(*d);
          return nullptr;
        case IDM_DSN_CLOSE:
        case DID_CANCEL:
          WinSendMsg(hwnd, WM_CLOSE, nullptr, nullptr);
          return nullptr;
      }
      // Unknown commands stop here too: the default dialog procedure would dismiss the dialog on
      // WM_COMMAND and bypass the close prompt.
      return nullptr;
    // Both close commands come through here. The window goes away when one of the close functions
    // reaches endDesigner; otherwise returning keeps it open.
    case WM_CLOSE:
      if (!d) break;
      if (d->standAlone)
        closeStandAlone(*d);
      else
        closeFromParent(*d);
      return nullptr;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
} catch (...) {
  return nullptr;
}

// ---------------------------------------------------------------------------
// Start and end.

// Takes the class, the shared blocks and the work file; loads the object or
// makes a new one. False when the designer cannot start.
bool start(Designer& d) {
  HWND key = d.launch.hwndWorkbench ? d.launch.hwndWorkbench : 1;
  if (ztsGetSystemInfo(key, &d.sysInfo) != 0) d.sysInfo = nullptr;
  if (ztsGetDllInfo(key, &d.dllInfo) != 0) d.dllInfo = nullptr;
  if (!d.sysInfo || !d.dllInfo) return false;
  LONG index = d.launch.sClassIndex;
  // The index comes from the launch block and is used to address the class table, so it is checked
  // against the table's count first.
  if (index < 0 || index >= d.sysInfo->cClasses) return false;
  const ZtsClassEntry& entry = d.sysInfo->pClassTable.get()[index];
  d.className = ztFieldText(entry.szClassName);
  d.extension = ztFieldText(entry.szExtension);
  d.dataObject = sameName(d.extension, "DOB");
  // With no separate parent to notify, the window to notify is the workbench itself, and that
  // equality selects the stand-alone behaviour.
  d.standAlone = d.launch.hwndNotify == d.launch.hwndWorkbench;
  d.linkage = d.launch.cLinkage == ZT_CONTAINMENT_INTERNAL ? ZT_CONTAINMENT_INTERNAL : ZT_CONTAINMENT_EXTERNAL;

  char work[CCHMAXPATH] = {};
  std::string dotExtension = "." + d.extension;
  if (ztsMakeTempFileName(work, dotExtension.c_str(), 0, d.dllInfo) != 0) {
    zteShowError(NULLHANDLE, "Error dblOpen");
    return false;
  }
  // Stored before anything is written, so the destructor also removes the file when a later step
  // fails.
  d.workFile = work;

  if (d.launch.ulOpenMode == ZTSN_OPEN_FILE) {
    std::string file(ztFieldText(d.launch.szFileName));
    if (dblCheckFile(file.c_str()) != DBL_CHECK_VALID || dblCopyFile(d.workFile.c_str(), file.c_str()) != 0) {
      showMessage(d, d.launch.hwndNotify, formatText(d, IDS_DSN_CANNOT_READ, {file}));
      return false;
    }
    // An external object keeps its file as the save target. An internal one is loaded from the
    // file but stays untitled, so Save asks for a name.
    d.untitled = d.linkage != ZT_CONTAINMENT_EXTERNAL;
    if (!d.untitled) d.externalFile = file;
  } else {
    d.untitled = true;
    if (!createWorkFile(d)) return false;
  }
  auto content = readContent(d);
  if (!content) {
    zteShowError(NULLHANDLE, "Error dblOpen");
    return false;
  }
  d.snapshot = *content;
  return true;
}

// Owns the instance for the whole life of the thread. The window gets a plain pointer to it, which
// stays valid because WinDlgBox returns after the dialog has ended.
void runDesigner(void* p) try {
  std::unique_ptr<Designer> d(static_cast<Designer*>(p));
  HAB hab = d->launch.hab;
  bool ownAnchor = hab == NULLHANDLE;
  // An anchor block passed in by the launcher is left alone at the end; one created here is also
  // terminated here.
  if (ownAnchor) hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  if (!hmq) {
    if (ownAnchor) WinTerminate(hab);
    return;
  }
  ATOM atom = 0;
  if (start(*d)) {
    LONG index = d->launch.sClassIndex;
    // The class is marked in use just while the dialog runs, and both calls use the same index, so
    // the two marks pair up.
    ztsMarkDesignerInUse(index, d->sysInfo, 1);
    ULONG rc = WinDlgBox(HWND_DESKTOP, d->launch.hwndNotify, DesignerWndProc, d->hmod, DLG_OBJDESIGNER, d.get());
    ztsMarkDesignerInUse(index, d->sysInfo, 0);
    // An atom is handed over with result 1 and then left to the receiver. With any other result it
    // is deleted, since the message will carry 0.
    if (rc == 1)
      atom = d->atom;
    else if (d->atom)
      WinDeleteAtom(WinQuerySystemAtomTable(), d->atom);
  }
  HWND notify = d->launch.hwndNotify;
  // The instance goes before the message is sent, so the work file is already deleted when the
  // receiver acts on it. That is why the window handle and the atom are copied out first. The
  // queue must outlive the send.
  d.reset();
  WinSendMsg(notify, UM_DESIGNER_END, MPFROMLONG(atom), nullptr);
  WinDestroyMsgQueue(hmq);
  if (ownAnchor) WinTerminate(hab);
} catch (...) {
  // Nothing may leave the thread; its window and queue are gone with it.
}

}  // namespace

void objdsn::invokeDesigner(const void* pLaunchBlock, const ModuleKind& kind) try {
  if (!pLaunchBlock) return;
  auto d = std::make_unique<Designer>();
  // The thread works on this copy, so the caller need not keep its block once the call has
  // returned.
  std::memcpy(&d->launch, pLaunchBlock, sizeof d->launch);
  d->kind = kind;
  d->hmod = d->launch.hmod;
  if (!d->hmod) DosQueryModuleHandle(kind.moduleName, &d->hmod);
  // Read before the thread starts, because from then on the thread owns the instance and may
  // already have deleted it.
  HWND notify = d->launch.hwndNotify;
  if (ztsnStartModuleThread(kind.moduleName, runDesigner, d.get()) != 0) {
    // The thread is running and frees the instance itself, so ownership is given up here without
    // deleting.
    d.release();
    return;
  }
  // Reached when no thread was started. The instance is freed on return, and the launcher still
  // gets its end message, with 0 for nothing saved.
  WinSendMsg(notify, UM_DESIGNER_END, nullptr, nullptr);
} catch (...) {
  // No memory for the instance: the designer does not start, as when its
  // thread cannot be made, and nothing is reported.
}
