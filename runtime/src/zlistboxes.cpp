/*
 * Two list boxes browse the process's current drive and directory. One offers the subdirectories
 * and drives, the other the files, and both collect their entries through the same search.
 * Choosing a directory or drive changes the process-wide current drive or directory, refills the
 * directory list and then sends a refill message to the windows under the same parent. The lists
 * share no pointers to each other: the current directory and that message are what connect them.
 */
#include "ztclass/zlistboxes.h"

#include <string>
#include <vector>

#include "pm/dos.h"
#include "pm/win.h"

namespace {

constexpr ULONG kRefillFileLists = 9210;

struct Found {
  std::string name;
  ULONG attributes;
};

// Every entry that matches `pattern`, in the order found. The search is
// closed whatever happens. ERROR_NO_MORE_FILES with nothing found when
// nothing matches.
APIRET search(const char* pattern, ULONG attributes, std::vector<Found>& found) {
  // The destructor closes the search on every exit, also when push_back throws. HDIR_CREATE
  // doubles as the mark for "nothing was opened".
  struct Search {
    HDIR handle = HDIR_CREATE;
    ~Search() {
      if (handle != HDIR_CREATE) DosFindClose(handle);
    }
  } open;
  FILEFINDBUF3 entry{};
  // One entry is asked for per call. The call writes the number found back into count, so it is
  // set to 1 again before each DosFindNext.
  ULONG count = 1;
  APIRET rc = DosFindFirst(pattern, &open.handle, attributes, &entry, sizeof entry, &count, FIL_STANDARD);
  while (rc == NO_ERROR && count == 1) {
    found.push_back({std::string(entry.achName, entry.cchName), entry.attrFile});
    count = 1;
    rc = DosFindNext(open.handle, &entry, sizeof entry, &count);
  }
  // Running out of files is how a good search ends, so it becomes NO_ERROR once something was
  // found. Any other error is returned even if `found` already holds entries.
  if (rc == ERROR_NO_MORE_FILES && !found.empty()) return NO_ERROR;
  return rc;
}

ULONG currentDrive() {
  // Drives count from 1, so A is 1 and C is 3; 0 remains if the query fails.
  ULONG drive = 0, present = 0;
  DosQueryCurrentDisk(&drive, &present);
  return drive;
}

// "[?:]": a bracket, one character, a colon, a bracket.
bool isDriveItem(const IString& text) {
  return text.length() == 4 && text.charAt(0) == '[' && text.charAt(2) == ':' && text.charAt(3) == ']';
}

}  // namespace

// ---------------------------------------------------------------------------

ZDirListBox::ZDirListBox(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle,
                         IListBox::Style style)
    : IListBox(id, parent, owner, rectangle, style) {
  // The destructor takes this handler off again while the list box base is still alive.
  ISelectHandler::handleEventsFor(this);
}

ZDirListBox::~ZDirListBox() { ISelectHandler::stopHandlingEventsFor(this); }

ZDirListBox& ZDirListBox::setSearchPattern(const char* pattern) {
  pattern_ = pattern;
  return *this;
}

ZDirListBox& ZDirListBox::setDirectoryWindow(IWindow* window) {
  directoryWindow_ = window;
  return *this;
}

// Returns false for a search error other than "no match"; the list is already empty by then, and
// enter() uses the result to go back to the earlier drive.
bool ZDirListBox::fill() {
  removeAll();
  std::vector<Found> found;
  const APIRET rc = search(pattern_, FILE_DIRECTORY, found);
  if (rc != NO_ERROR && rc != ERROR_NO_MORE_FILES) return false;
  // FILE_DIRECTORY adds directories to the search but does not shut out plain files, so each entry
  // is tested again. ".." stays in as the way up.
  for (const Found& entry : found)
    if ((entry.attributes & FILE_DIRECTORY) && entry.name != ".") addAsLast(entry.name.c_str());

  ULONG drive = 0, present = 0;
  DosQueryCurrentDisk(&drive, &present);
  // Bit d stands for drive 'A' + d: a map of binary 101 lists [A:] and [C:].
  for (int d = 0; d < 26; ++d)
    if (present & (ULONG{1} << d)) addAsLast((std::string("[") + static_cast<char>('A' + d) + ":]").c_str());

  // The directory comes back without drive or leading backslash, so both are put in front: drive 3
  // and "OS2\DLL" give "C:\OS2\DLL", and the root gives "C:\".
  if (directoryWindow_ && drive >= 1) {
    char directory[CCHMAXPATH] = "";
    ULONG size = sizeof directory;
    if (DosQueryCurrentDir(0, directory, &size) != NO_ERROR) directory[0] = '\0';
    directoryWindow_->setText((std::string(1, static_cast<char>('A' + drive - 1)) + ":\\" + directory).c_str());
  }
  return true;
}

bool ZDirListBox::enter(IControlEvent&) {
  const long chosen = selection();
  if (chosen == notFound) return false;
  const IString item = itemText(static_cast<unsigned long>(chosen));
  if (isDriveItem(item)) {
    const ULONG previous = currentDrive();
    ULONG letter = 0;
    // "[C:]" gives 'C' - 'A' + 1 = 3. Without a capital letter the result stays 0 and the earlier
    // drive is kept.
    for (std::size_t i = 0; i < item.length() && !letter; ++i)
      if (item.charAt(i) >= 'A' && item.charAt(i) <= 'Z') letter = static_cast<ULONG>(item.charAt(i) - 'A' + 1);
    if (!letter || DosSetDefaultDisk(letter) != NO_ERROR) DosSetDefaultDisk(previous);
    // A drive can be selected and still be unreadable, such as one with no disk in it. Then the
    // earlier drive is restored and listed again, so the list does not stay empty.
    if (!fill()) {
      DosSetDefaultDisk(previous);
      fill();
    }
  } else {
    DosSetCurrentDir(item);
    fill();
  }
  // Every child of the parent, this list among them: file lists refill.
  if (const HWND parentHandle = this->parentHandle()) {
    // WinSendMsg runs the receiver's code before it returns, so the handles are gathered and the
    // enumeration is ended first.
    std::vector<HWND> children;
    const HENUM henum = WinBeginEnumWindows(parentHandle);
    for (HWND child = WinGetNextWindow(henum); child != NULLHANDLE; child = WinGetNextWindow(henum))
      children.push_back(child);
    WinEndEnumWindows(henum);
    for (HWND child : children) WinSendMsg(child, kRefillFileLists, nullptr, nullptr);
  }
  return false;
}

// ---------------------------------------------------------------------------

ZFileListBox::ZFileListBox(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle,
                           IListBox::Style style)
    : IListBox(id, parent, owner, rectangle, style) {
  ZFileListHandler::handleEventsFor(this);
  ISelectHandler::handleEventsFor(this);
}

ZFileListBox::~ZFileListBox() {
  ISelectHandler::stopHandlingEventsFor(this);
  ZFileListHandler::stopHandlingEventsFor(this);
}

ZFileListBox& ZFileListBox::setSearchPattern(const char* pattern) {
  pattern_ = pattern;
  return *this;
}

ZFileListBox& ZFileListBox::setTextWindow(IWindow* window) {
  textWindow_ = window;
  return *this;
}

// A directory without matching files is a success with an empty list; only other search errors
// return false.
bool ZFileListBox::fill() {
  removeAll();
  std::vector<Found> found;
  const APIRET rc = search(pattern_, FILE_NORMAL, found);
  if (rc == ERROR_NO_MORE_FILES) return true;
  if (rc != NO_ERROR) return false;
  for (const Found& entry : found) addAsLast(entry.name.c_str());
  return true;
}

bool ZFileListBox::fillList(IEvent&) {
  fill();
  if (textWindow_) textWindow_->setText("");
  return true;
}
