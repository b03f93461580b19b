// Accelerator tables: a key pressed (going down) with exactly the listed
// Shift/Ctrl/Alt state becomes WM_COMMAND (source accelerator) to the frame
// the table is set on. Tables are loaded from resources or built from ACCEL
// arrays; a table set with frame 0 serves every frame of the thread.
#include <cctype>
#include <charconv>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "pm/resources.h"
#include "window/controls/control_support.h"

namespace {

// One mutex guards all the maps and the counter. The handles in byFrame and byThread are keys of
// tables: WinSetAccelTable refuses unknown handles, and WinDestroyAccelTable removes the bindings
// together with the table.
struct AccelRegistry {
  std::mutex mutex;
  std::map<HACCEL, std::vector<ACCEL>> tables;
  std::map<HWND, HACCEL> byFrame;
  std::map<std::thread::id, HACCEL> byThread;
  // Starts at 1 because handle 0 means "no table" throughout these functions.
  HACCEL next = 1;
};

// A function-local static is built on first use, and the language makes that first use
// thread-safe.
AccelRegistry& registry() {
  static AccelRegistry r;
  return r;
}

struct KeyName {
  const char* name;
  USHORT vkey;
};

constexpr KeyName kKeyNames[] = {
    {"VK_BACKSPACE", VK_BACKSPACE},
    {"VK_TAB", VK_TAB},
    {"VK_BACKTAB", VK_BACKTAB},
    {"VK_NEWLINE", VK_NEWLINE},
    {"VK_ESC", VK_ESC},
    {"VK_SPACE", VK_SPACE},
    {"VK_PAGEUP", VK_PAGEUP},
    {"VK_PAGEDOWN", VK_PAGEDOWN},
    {"VK_END", VK_END},
    {"VK_HOME", VK_HOME},
    {"VK_LEFT", VK_LEFT},
    {"VK_UP", VK_UP},
    {"VK_RIGHT", VK_RIGHT},
    {"VK_DOWN", VK_DOWN},
    {"VK_INSERT", VK_INSERT},
    {"VK_DELETE", VK_DELETE},
    {"VK_ENTER", VK_ENTER},
    {"VK_F1", VK_F1},
    {"VK_F2", VK_F2},
    {"VK_F3", VK_F3},
    {"VK_F4", VK_F4},
    {"VK_F5", VK_F5},
    {"VK_F6", VK_F6},
    {"VK_F7", VK_F7},
    {"VK_F8", VK_F8},
    {"VK_F9", VK_F9},
    {"VK_F10", VK_F10},
    {"VK_F11", VK_F11},
    {"VK_F12", VK_F12},
};

// Flags may be spelled with or without the AF_ prefix for the names listed both ways; the two
// spellings give the same bits.
constexpr pm::win::StyleName kAccelFlags[] = {
    {"AF_CHAR", AF_CHAR},
    {"AF_VIRTUALKEY", AF_VIRTUALKEY},
    {"AF_SCANCODE", AF_SCANCODE},
    {"AF_SHIFT", AF_SHIFT},
    {"AF_CONTROL", AF_CONTROL},
    {"AF_ALT", AF_ALT},
    {"AF_LONEKEY", AF_LONEKEY},
    {"AF_SYSCOMMAND", AF_SYSCOMMAND},
    {"AF_HELP", AF_HELP},
    {"CHAR", AF_CHAR},
    {"VIRTUALKEY", AF_VIRTUALKEY},
    {"SHIFT", AF_SHIFT},
    {"CONTROL", AF_CONTROL},
    {"ALT", AF_ALT},
    {"HELP", AF_HELP},
};

// Tries the key text as a VK_ name, then as a single character, then as a number; the order
// decides ambiguous text. "5" becomes the character '5' (code 53), not the number 5, while "0x41"
// becomes 65. An empty key reaches the number step and fails there.
bool parseKey(const pm::res::AccelEntry& entry, ACCEL& out) {
  out = ACCEL{0, 0, entry.command};
  for (const auto& flag : entry.flagNames)
    for (const auto& f : kAccelFlags)
      if (flag == f.name) out.fs = static_cast<USHORT>(out.fs | f.bits);
  const std::string& key = entry.key;
  for (const auto& k : kKeyNames)
    if (key == k.name) {
      // A named key implies AF_VIRTUALKEY, so the resource need not list the flag.
      out.fs |= AF_VIRTUALKEY;
      out.key = k.vkey;
      return true;
    }
  if (key.size() == 1) {
    out.key = static_cast<unsigned char>(key[0]);
    // A lone character counts as AF_CHAR unless the entry has already said how its key is to be
    // read.
    if (!(out.fs & (AF_VIRTUALKEY | AF_SCANCODE))) out.fs |= AF_CHAR;
    return true;
  }
  unsigned value = 0;
  const int base = key.rfind("0x", 0) == 0 ? 16 : 10;
  // std::from_chars does not accept a "0x" prefix, so it is stepped over by hand.
  const char* first = key.data() + (base == 16 ? 2 : 0);
  const auto [ptr, ec] = std::from_chars(first, key.data() + key.size(), value, base);
  // Comparing ptr with the end rejects trailing text such as "12ab", and the range test must
  // precede the narrowing to USHORT.
  if (ec != std::errc{} || ptr != key.data() + key.size() || value > 0xFFFF) return false;
  out.key = static_cast<USHORT>(value);
  return true;
}

bool matches(const ACCEL& a, USHORT fs, USHORT ch, USHORT vkey) {
  const USHORT wanted = static_cast<USHORT>((a.fs & AF_SHIFT ? KC_SHIFT : 0) | (a.fs & AF_CONTROL ? KC_CTRL : 0) |
                                            (a.fs & AF_ALT ? KC_ALT : 0));
  // The three modifiers must agree exactly, so an entry for Ctrl+S does not fire on Ctrl+Shift+S.
  // Other bits in fs play no part in this comparison.
  if ((fs & (KC_SHIFT | KC_CTRL | KC_ALT)) != wanted) return false;
  if (a.fs & AF_VIRTUALKEY) return (fs & KC_VIRTUALKEY) && vkey == a.key;
  // Ctrl is enough here, so that a Ctrl combination arriving without KC_CHAR can still match a
  // character entry.
  if (!(fs & KC_CHAR) && !(fs & KC_CTRL)) return false;
  // Characters match without regard to case, as a held Shift or Ctrl changes them.
  return std::tolower(ch & 0xFF) == std::tolower(a.key & 0xFF);
}

}  // namespace

HACCEL WinCreateAccelTable(HAB, const ACCEL* pAccel, ULONG cAccel) {
  // A null array is accepted only with a count of zero, which makes an empty table. Otherwise the
  // entries are copied, and the caller may free its array afterwards.
  if (!pAccel && cAccel) return 0;
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const HACCEL h = r.next++;
  r.tables[h] = std::vector<ACCEL>(pAccel, pAccel + cAccel);
  return h;
}

// All or nothing: one entry that parseKey rejects returns 0 before any table is registered. The
// lock is taken inside WinCreateAccelTable, so it must not be held here, as std::mutex is not
// recursive.
HACCEL WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable) {
  const auto entries = pm::res::loadAccelTable(hmod, idAccelTable);
  if (!entries) return 0;
  std::vector<ACCEL> table;
  for (const auto& e : *entries) {
    ACCEL a{};
    if (!parseKey(e, a)) return 0;
    table.push_back(a);
  }
  return WinCreateAccelTable(hab, table.data(), static_cast<ULONG>(table.size()));
}

BOOL WinDestroyAccelTable(HACCEL haccel) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  if (!r.tables.erase(haccel)) return FALSE;
  // Drops each binding to the destroyed table, so that queries do not hand out a dead handle.
  std::erase_if(r.byFrame, [haccel](const auto& kv) { return kv.second == haccel; });
  std::erase_if(r.byThread, [haccel](const auto& kv) { return kv.second == haccel; });
  return TRUE;
}

// Handle 0 removes the binding, and removing one that does not exist still succeeds. Binding
// another table to the same frame replaces the first.
BOOL WinSetAccelTable(HAB, HACCEL haccel, HWND hwndFrame) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  if (haccel && !r.tables.count(haccel)) return FALSE;
  if (hwndFrame) {
    if (haccel)
      r.byFrame[hwndFrame] = haccel;
    else
      r.byFrame.erase(hwndFrame);
  } else {
    // The key is the calling thread, so a thread-wide table must be set from the thread whose
    // frames it is to serve.
    if (haccel)
      r.byThread[std::this_thread::get_id()] = haccel;
    else
      r.byThread.erase(std::this_thread::get_id());
  }
  return TRUE;
}

HACCEL WinQueryAccelTable(HAB, HWND hwndFrame) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  if (hwndFrame) {
    const auto it = r.byFrame.find(hwndFrame);
    return it == r.byFrame.end() ? 0 : it->second;
  }
  const auto it = r.byThread.find(std::this_thread::get_id());
  return it == r.byThread.end() ? 0 : it->second;
}

// Rewrites the message in place on a hit; each FALSE return leaves it untouched.
BOOL WinTranslateAccel(HAB, HWND hwnd, HACCEL haccel, QMSG* pqmsg) {
  if (!pqmsg || pqmsg->msg != WM_CHAR) return FALSE;
  const USHORT fs = SHORT1FROMMP(pqmsg->mp1);
  if (fs & KC_KEYUP) return FALSE;
  const USHORT ch = SHORT1FROMMP(pqmsg->mp2), vkey = SHORT2FROMMP(pqmsg->mp2);
  // The entry is copied out so that it can be used after the lock is released, when another thread
  // may destroy the table.
  ACCEL hit{};
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.tables.find(haccel);
    if (it == r.tables.end()) return FALSE;
    bool found = false;
    for (const auto& a : it->second)
      if (matches(a, fs, ch, vkey)) {
        hit = a;
        found = true;
        // The first match wins, so the order of entries matters when two share a key and
        // modifiers.
        break;
      }
    if (!found) return FALSE;
  }
  pqmsg->hwnd = hwnd;
  // AF_SYSCOMMAND is tested first and therefore wins over AF_HELP when an entry has both.
  pqmsg->msg = (hit.fs & AF_SYSCOMMAND) ? WM_SYSCOMMAND : (hit.fs & AF_HELP) ? WM_HELP : WM_COMMAND;
  pqmsg->mp1 = MPFROMSHORT(hit.cmd);
  pqmsg->mp2 = MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE);
  return TRUE;
}

namespace pm::win {

// The thread's table is a fallback only for a frame without a table of its own. If the frame has
// one and no entry matches, the thread's table is not tried.
bool translateAccelerator(HWND hwndFrame, QMSG* pqmsg) {
  HACCEL haccel = WinQueryAccelTable(0, hwndFrame);
  if (!haccel) haccel = WinQueryAccelTable(0, 0);
  return haccel && WinTranslateAccel(0, hwndFrame, haccel, pqmsg);
}

}  // namespace pm::win
