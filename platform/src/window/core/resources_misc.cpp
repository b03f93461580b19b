// Message boxes, alarms, strings, pointers, bitmaps and the atom tables.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "pm/dos.h"
#include "pm/driver.h"
#include "pm/gpi.h"
#include "pm/images.h"
#include "pm/resources.h"
#include "pm/win_images.h"
#include "window/core/state.h"

namespace pm::win::core {

namespace {

// Guards the map in boxes(). It isn't recursive, and msgBoxProc takes it through messageBoxView on
// the thread that runs the box, so WinMessageBox must not hold it while the modal loop runs.
std::mutex boxMutex;
std::map<HWND, pm::driver::MessageBoxView>& boxes() {
  static std::map<HWND, pm::driver::MessageBoxView> b;
  return b;
}

// Window procedure of the message box class. It turns keystrokes into a WinDismissDlg call, and
// the id passed there is what runModalLoop hands back to WinMessageBox.
MRESULT msgBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_QUERYDLGCODE:
      return MRFROMLONG(0);
    case WM_CHAR: {
      const USHORT fs = SHORT1FROMMP(mp1);
      // Only the press of a virtual key counts; releases and plain characters are reported as not
      // handled.
      if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY)) return MRFROMLONG(FALSE);
      auto view = messageBoxView(hwnd);
      // The view is entered after createWindow returns and erased before the window is destroyed,
      // so a key outside that span finds none and is ignored.
      if (!view) return MRFROMLONG(FALSE);
      const auto buttons = messageBoxButtons(view->style);
      const USHORT vk = SHORT2FROMMP(mp2);
      if (vk == VK_ENTER || vk == VK_NEWLINE) {
        WinDismissDlg(hwnd, defaultMessageBoxAnswer(view->style));
        return MRFROMLONG(TRUE);
      }
      // Escape answers only a box that offers Cancel: MB_YESNOCANCEL yields MBID_CANCEL, while
      // MB_YESNO ignores the key and stays up.
      if (vk == VK_ESC && std::find(buttons.begin(), buttons.end(), MBID_CANCEL) != buttons.end()) {
        WinDismissDlg(hwnd, MBID_CANCEL);
        return MRFROMLONG(TRUE);
      }
      return MRFROMLONG(FALSE);
    }
    // Swallowed without reaching WinDefWindowProc, so a close request leaves the box waiting for
    // an answer.
    case WM_CLOSE:
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

// Button ids in the order that the MB_DEFBUTTON flags count them. The list is never empty, which
// defaultMessageBoxAnswer needs for its size() - 1; unlisted styles fall back to a single OK.
std::vector<ULONG> messageBoxButtons(ULONG style) {
  std::vector<ULONG> b;
  switch (style & MB_BUTTONMASK) {
    case MB_OKCANCEL:
      b = {MBID_OK, MBID_CANCEL};
      break;
    case MB_RETRYCANCEL:
      b = {MBID_RETRY, MBID_CANCEL};
      break;
    case MB_ABORTRETRYIGNORE:
      b = {MBID_ABORT, MBID_RETRY, MBID_IGNORE};
      break;
    case MB_YESNO:
      b = {MBID_YES, MBID_NO};
      break;
    case MB_YESNOCANCEL:
      b = {MBID_YES, MBID_NO, MBID_CANCEL};
      break;
    case MB_CANCEL:
      b = {MBID_CANCEL};
      break;
    case MB_ENTER:
      b = {MBID_ENTER};
      break;
    case MB_ENTERCANCEL:
      b = {MBID_ENTER, MBID_CANCEL};
      break;
    default:
      b = {MBID_OK};
      break;
  }
  return b;
}

ULONG defaultMessageBoxAnswer(ULONG style) {
  auto b = messageBoxButtons(style);
  // The index is clamped to the last button. MB_YESNO with MB_DEFBUTTON3 gives index 2, cut to 1,
  // so the answer is MBID_NO.
  std::size_t idx = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
  return b[std::min(idx, b.size() - 1)];
}

// Returns a copy made under the lock, so the caller can keep using it after the box has gone.
std::optional<pm::driver::MessageBoxView> messageBoxView(HWND hwnd) {
  std::lock_guard lock(boxMutex);
  auto it = boxes().find(hwnd);
  if (it == boxes().end()) return std::nullopt;
  return it->second;
}

void registerMessageBoxClass() { WinRegisterClass(0, WC_MSGBOX, msgBoxProc, 0, sizeof(PVOID)); }

}  // namespace pm::win::core

using namespace pm::win::core;

// Shows a box and blocks in runModalLoop until it is dismissed. Without a driver session or a
// message queue on this thread, no window is made and the default answer is returned at once.
// Every way out journals the box with the answer it returns, failures included.
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle) {
  ensureStarted();
  std::string text = pszText ? pszText : "";
  std::string caption = pszCaption ? pszCaption : "Error";
  // A stale owner handle is treated as no owner instead of failing the call.
  if (hwndOwner && !WinIsWindow(0, hwndOwner)) hwndOwner = 0;
  if (!pm::driver::sessionActive() || !thread().queue) {
    // Nobody can answer: take the default button, as a person pressing Enter would.
    ULONG answer = defaultMessageBoxAnswer(flStyle);
    journalMessageBox(hwndOwner, text, caption, idWindow, flStyle, answer);
    return answer;
  }
  std::shared_ptr<const WindowClass> cls;
  {
    // findClass must run under the table lock; the shared_ptr keeps the class alive once the lock
    // is released.
    std::lock_guard lock(Table::get().mutex());
    cls = Table::get().findClass(WC_MSGBOX);
  }
  HWND box = createWindow(hwndParent ? hwndParent : HWND_DESKTOP, cls, text.c_str(), WS_VISIBLE, 100, 100, 300, 120,
                          hwndOwner, HWND_TOP, idWindow, nullptr, nullptr);
  if (!box) {
    journalMessageBox(hwndOwner, text, caption, idWindow, flStyle, MBID_ERROR);
    return MBID_ERROR;
  }
  {
    std::lock_guard lock(boxMutex);
    boxes()[box] = pm::driver::MessageBoxView{box, hwndOwner, text, caption, idWindow, flStyle};
  }
  WinSetFocus(HWND_DESKTOP, box);
  ULONG answer = runModalLoop(box);
  // The loop reports failure with the dialog code; callers of a message box are given MBID_ERROR.
  if (answer == DID_ERROR) answer = MBID_ERROR;
  {
    std::lock_guard lock(boxMutex);
    boxes().erase(box);
  }
  journalMessageBox(hwndOwner, text, caption, idWindow, flStyle, answer);
  WinDestroyWindow(box);
  return answer;
}

BOOL WinAlarm(HWND, ULONG rgfType) {
  journalAlarm(rgfType);
  return TRUE;
}

APIRET DosBeep(ULONG frequency, ULONG duration) {
  // Both limits are accepted: 37 and 32767 pass, while 36 and 32768 return the error and journal
  // nothing.
  if (frequency < 0x25 || frequency > 0x7FFF) return pm::win::core::kErrorInvalidFrequency;
  journalBeep(frequency, duration);
  return NO_ERROR;
}

LONG WinLoadString(HAB, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer) {
  // A non-positive size must be refused here, because the later cast to size_t would turn a
  // negative one into a huge buffer length.
  if (!pchBuffer || cchMax <= 0) return 0;
  // Emptied before the lookup so that a missing string leaves the caller with a valid empty one.
  pchBuffer[0] = 0;
  auto s = pm::res::loadString(hmod, id);
  if (!s) {
    setError(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  return static_cast<LONG>(pm::dos::copyTerminated(*s, pchBuffer, static_cast<std::size_t>(cchMax)));
}

LONG WinLoadMessage(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer) {
  return WinLoadString(hab, hmod, id, cchMax, pchBuffer);
}

// ---------------------------------------------------------------------------
// Pointers and bitmaps.

namespace {

// Guards both image maps, their handle counters and currentPointer.
std::mutex imageMutex;
std::map<HPOINTER, pm::win::PointerInfo>& pointers() {
  static std::map<HPOINTER, pm::win::PointerInfo> p;
  return p;
}
std::map<HBITMAP, pm::win::BitmapInfo>& bitmaps() {
  static std::map<HBITMAP, pm::win::BitmapInfo> b;
  return b;
}
HPOINTER nextPointer = 0x100;  // 1..SPTR_CPTR stand for the shared system pointers
HBITMAP nextBitmap = 0x100;
HPOINTER currentPointer = SPTR_ARROW;

bool systemPointerId(LONG id) { return id >= 1 && id <= SPTR_CPTR; }

// Takes imageMutex itself, so callers must not hold it.
HPOINTER addPointer(pm::win::PointerInfo info) {
  std::lock_guard lock(imageMutex);
  HPOINTER h = nextPointer++;
  pointers()[h] = std::move(info);
  return h;
}

}  // namespace

HPOINTER WinQuerySysPointer(HWND, LONG iptr, BOOL fCopy) {
  if (!systemPointerId(iptr)) {
    setError(PMERR_INVALID_PARAMETER);
    return 0;
  }
  // A shared pointer's handle is simply its id, with no table entry. A copy gets its own handle
  // and stays in the table until WinDestroyPointer.
  if (!fCopy) return static_cast<HPOINTER>(iptr);
  return addPointer({pm::win::PointerKind::SystemCopy, iptr, 0, 0, false, {}});
}

HPOINTER WinLoadPointer(HWND, HMODULE hmod, ULONG idPointer) {
  bool icon = false;
  // A pointer resource wins over an icon with the same id; the icon flag records which type was
  // used.
  auto data = pm::res::loadData(hmod, RT_POINTER, idPointer);
  if (!data) {
    data = pm::res::loadData(hmod, RT_ICON, idPointer);
    icon = true;
  }
  if (!data) {
    setError(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  // Only an icon or pointer image makes a pointer; damaged bytes are refused.
  auto kind = pm::img::imageKind(*data);
  if (!kind || *kind == pm::img::Kind::Bitmap) {
    setError(PMERR_INV_BITMAP_DATA);
    return 0;
  }
  return addPointer(
      {pm::win::PointerKind::Loaded, 0, hmod, idPointer, icon, std::vector<std::byte>(data->begin(), data->end())});
}

BOOL WinDestroyPointer(HPOINTER hptr) {
  if (systemPointerId(static_cast<LONG>(hptr))) return TRUE;  // shared: stays
  std::lock_guard lock(imageMutex);
  if (!pointers().erase(hptr)) {
    setError(PMERR_INVALID_HPTR);
    return FALSE;
  }
  return TRUE;
}

BOOL WinSetPointer(HWND, HPOINTER hptr) {
  {
    std::lock_guard lock(imageMutex);
    // Zero and the shared ids are accepted without a lookup; other handles must be in the table.
    if (hptr && !systemPointerId(static_cast<LONG>(hptr)) && !pointers().count(hptr)) {
      setError(PMERR_INVALID_HPTR);
      return FALSE;
    }
    currentPointer = hptr;
  }
  journalPointer(hptr);
  return TRUE;
}

HPOINTER WinQueryPointer(HWND) {
  std::lock_guard lock(imageMutex);
  return currentPointer;
}

HBITMAP WinGetSysBitmap(HWND, ULONG idBitmap) {
  if (idBitmap < 1 || idBitmap > static_cast<ULONG>(SBMP_MAXID)) {
    setError(PMERR_INVALID_PARAMETER);
    return 0;
  }
  pm::win::BitmapInfo info;
  info.width = 16 + idBitmap % 8;
  info.height = 16;
  info.bitCount = 4;
  info.systemId = idBitmap;
  info.bits.assign(info.width * info.height / 2, static_cast<std::byte>(idBitmap));
  return pm::win::createBitmap(std::move(info));
}

namespace pm::win {

// Only emptiness is checked; other bytes are stored as given, in a copy owned by the table.
HPOINTER createPointer(std::span<const std::byte> image, bool icon) {
  if (image.empty()) return 0;
  return addPointer({PointerKind::Created, 0, 0, 0, icon, std::vector<std::byte>(image.begin(), image.end())});
}

std::optional<PointerInfo> pointerInfo(HPOINTER hptr) {
  // Shared pointers have no table entry, so their description is made up on the spot without the
  // lock.
  if (systemPointerId(static_cast<LONG>(hptr)))
    return PointerInfo{PointerKind::System, static_cast<LONG>(hptr), 0, 0, false, {}};
  std::lock_guard lock(imageMutex);
  auto it = pointers().find(hptr);
  if (it == pointers().end()) return std::nullopt;
  return it->second;
}

HBITMAP createBitmap(BitmapInfo info) {
  std::lock_guard lock(imageMutex);
  HBITMAP h = nextBitmap++;
  bitmaps()[h] = std::move(info);
  return h;
}

// Returns a copy, bits included, so changing it doesn't alter the stored bitmap.
std::optional<BitmapInfo> bitmapInfo(HBITMAP hbm) {
  std::lock_guard lock(imageMutex);
  auto it = bitmaps().find(hbm);
  if (it == bitmaps().end()) return std::nullopt;
  return it->second;
}

bool deleteBitmap(HBITMAP hbm) {
  std::lock_guard lock(imageMutex);
  return bitmaps().erase(hbm) > 0;
}

std::size_t liveBitmaps() {
  std::lock_guard lock(imageMutex);
  return bitmaps().size();
}

// Shared system pointers are not counted, but copies of them are.
std::size_t livePointers() {
  std::lock_guard lock(imageMutex);
  return pointers().size();
}

}  // namespace pm::win

// ---------------------------------------------------------------------------
// Atom tables.

namespace {

// String atoms run from here to 0xFFFF, 16384 in all; lower non-zero values are integer atoms.
constexpr ATOM kFirstStringAtom = 0xC000;
constexpr std::size_t kMaxAtomName = 255;

struct AtomEntry {
  std::string name;
  ULONG uses = 0;
};

// The two maps mirror each other and must change together. `next` is where the search for a free
// number starts, not necessarily a free number itself.
struct AtomTable {
  std::map<ATOM, AtomEntry> atoms;
  std::map<std::string, ATOM> byName;
  ATOM next = kFirstStringAtom;
};

std::mutex atomMutex;
// Table 1, the system table, exists from the start, which is why nextAtomTable begins at 2.
std::map<HATOMTBL, AtomTable>& atomTables() {
  static std::map<HATOMTBL, AtomTable> t{{1, AtomTable{}}};
  return t;
}
HATOMTBL nextAtomTable = 2;

// "#123" names the integer atom 123.
std::optional<ATOM> integerAtom(std::string_view name) {
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  ULONG v = 0;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<ULONG>(c - '0');
    // Checking after every digit also keeps v from overflowing on long input. "#49151" is accepted
    // and "#49152" is not.
    if (v >= kFirstStringAtom) return std::nullopt;
  }
  // Zero is the failure value of the atom calls, so "#0" can't name an atom.
  if (v == 0) return std::nullopt;
  return v;
}

// Call with atomMutex held, and drop the pointer before releasing it: WinDestroyAtomTable may
// erase the table afterwards.
AtomTable* tableOf(HATOMTBL h) {
  auto it = atomTables().find(h);
  return it == atomTables().end() ? nullptr : &it->second;
}

}  // namespace

HATOMTBL WinQuerySystemAtomTable() { return 1; }

HATOMTBL WinCreateAtomTable(ULONG, ULONG) {
  std::lock_guard lock(atomMutex);
  HATOMTBL h = nextAtomTable++;
  // Indexing the map inserts the empty table, and that is what makes the handle known to tableOf.
  atomTables()[h];
  return h;
}

// Zero means success; getting the handle back means the table was not destroyed.
HATOMTBL WinDestroyAtomTable(HATOMTBL hatomtbl) {
  if (hatomtbl == 1) return hatomtbl;  // the system table stays
  std::lock_guard lock(atomMutex);
  return atomTables().erase(hatomtbl) ? 0 : hatomtbl;
}

ATOM WinAddAtom(HATOMTBL hatomtbl, PCSZ pszAtomName) {
  if (!pszAtomName || !*pszAtomName) {
    setError(PMERR_INVALID_ATOM_NAME);
    return 0;
  }
  std::string_view name(pszAtomName);
  // Integer atoms are answered before the table is looked up, so the table handle plays no part
  // for them.
  if (auto i = integerAtom(name)) return *i;
  // A leading '#' here means integerAtom has already turned the name down, as with "#abc" or
  // "#49152".
  if (name[0] == '#' || name.size() > kMaxAtomName) {
    setError(PMERR_INVALID_ATOM_NAME);
    return 0;
  }
  std::lock_guard lock(atomMutex);
  AtomTable* t = tableOf(hatomtbl);
  if (!t) {
    setError(PMERR_INVALID_PARAMETER);
    return 0;
  }
  // Adding a known name returns the same atom and raises its count, so it takes as many deletes as
  // adds to remove it. Names are compared case-sensitively.
  if (auto it = t->byName.find(std::string(name)); it != t->byName.end()) {
    ++t->atoms[it->second].uses;
    return it->second;
  }
  // The next free number, wrapping round the string-atom range.
  const ULONG range = 0x10000 - kFirstStringAtom;
  // This check guarantees a free number, without which the search loop below would never end.
  if (t->atoms.size() >= range) {
    setError(PMERR_INVALID_ATOM);
    return 0;
  }
  ATOM atom = t->next;
  while (t->atoms.count(atom)) atom = kFirstStringAtom + (atom + 1 - kFirstStringAtom) % range;
  // After 0xFFFF the offset is 0x4000 % 0x4000 = 0, so the search resumes at 0xC000.
  t->next = kFirstStringAtom + (atom + 1 - kFirstStringAtom) % range;
  t->atoms[atom] = AtomEntry{std::string(name), 1};
  t->byName[std::string(name)] = atom;
  return atom;
}

ATOM WinFindAtom(HATOMTBL hatomtbl, PCSZ pszAtomName) {
  if (!pszAtomName || !*pszAtomName) return 0;
  if (auto i = integerAtom(pszAtomName)) return *i;
  std::lock_guard lock(atomMutex);
  AtomTable* t = tableOf(hatomtbl);
  if (!t) return 0;
  auto it = t->byName.find(pszAtomName);
  return it == t->byName.end() ? 0 : it->second;
}

// Returns 0 on success and the atom itself on failure.
ATOM WinDeleteAtom(HATOMTBL hatomtbl, ATOM atom) {
  if (atom > 0 && atom < kFirstStringAtom) return 0;  // integer atoms are never stored
  std::lock_guard lock(atomMutex);
  AtomTable* t = tableOf(hatomtbl);
  if (!t) return atom;
  auto it = t->atoms.find(atom);
  if (it == t->atoms.end()) {
    setError(PMERR_INVALID_ATOM);
    return atom;
  }
  if (--it->second.uses == 0) {
    // The name belongs to the entry, so byName has to be cleared before the entry is erased.
    t->byName.erase(it->second.name);
    t->atoms.erase(it);
  }
  return 0;
}

ULONG WinQueryAtomUsage(HATOMTBL hatomtbl, ATOM atom) {
  // Integer atoms carry no count, so a fixed value is reported.
  if (atom > 0 && atom < kFirstStringAtom) return 0xFFFF;
  std::lock_guard lock(atomMutex);
  AtomTable* t = tableOf(hatomtbl);
  if (!t) return 0;
  auto it = t->atoms.find(atom);
  return it == t->atoms.end() ? 0 : it->second.uses;
}

namespace {
// The reverse of integerAtom for small values: 123 becomes "#123". It takes atomMutex itself and
// returns a copy of the name.
std::optional<std::string> atomName(HATOMTBL hatomtbl, ATOM atom) {
  if (atom > 0 && atom < kFirstStringAtom) return "#" + std::to_string(atom);
  std::lock_guard lock(atomMutex);
  AtomTable* t = tableOf(hatomtbl);
  if (!t) return std::nullopt;
  auto it = t->atoms.find(atom);
  if (it == t->atoms.end()) return std::nullopt;
  return it->second.name;
}
}  // namespace

// The terminating zero is not included: atom 123 gives 4, for "#123".
ULONG WinQueryAtomLength(HATOMTBL hatomtbl, ATOM atom) {
  auto n = atomName(hatomtbl, atom);
  return n ? static_cast<ULONG>(n->size()) : 0;
}

ULONG WinQueryAtomName(HATOMTBL hatomtbl, ATOM atom, PSZ pchBuffer, ULONG cchBufferMax) {
  if (!pchBuffer || cchBufferMax == 0) return 0;
  pchBuffer[0] = 0;
  auto n = atomName(hatomtbl, atom);
  if (!n) {
    setError(PMERR_INVALID_ATOM);
    return 0;
  }
  return static_cast<ULONG>(pm::dos::copyTerminated(*n, pchBuffer, cchBufferMax));
}
