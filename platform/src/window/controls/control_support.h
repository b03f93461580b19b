// Helpers shared by the control procedures: per-window state, text transfer
// through WNDPARAMS, and the style word.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "pm/win.h"
#include "pm/win_controls.h"

namespace pm::controls {

// The state of every window of one control class, created at WM_CREATE and
// released at WM_DESTROY. Windows of a class may live on several threads, so
// the table is locked; a window's state is only used on the window's thread.
// A procedure creates the state on WM_CREATE ahead of its message switch,
// then looks it up once and gives a message to a window without state (one
// already past WM_DESTROY) to WinDefWindowProc.
template <typename State>
class StateStore {
 public:
  template <typename... Args>
  State& create(HWND hwnd, Args&&... args) {
    std::lock_guard lock(mutex_);
    auto& slot = states_[hwnd];
    slot = std::make_unique<State>(std::forward<Args>(args)...);
    return *slot;
  }
  State* find(HWND hwnd) {
    std::lock_guard lock(mutex_);
    auto it = states_.find(hwnd);
    return it == states_.end() ? nullptr : it->second.get();
  }
  void destroy(HWND hwnd) {
    std::unique_ptr<State> dying;
    {
      std::lock_guard lock(mutex_);
      auto it = states_.find(hwnd);
      if (it == states_.end()) return;
      dying = std::move(it->second);
      states_.erase(it);
    }
  }

 private:
  std::mutex mutex_;
  std::unordered_map<HWND, std::unique_ptr<State>> states_;
};

inline ULONG windowStyle(HWND hwnd) { return WinQueryWindowULong(hwnd, QWL_STYLE); }
inline USHORT windowId(HWND hwnd) { return WinQueryWindowUShort(hwnd, QWS_ID); }

// Copies at most cchMax - 1 characters and a zero; -> characters copied.
ULONG copyOut(std::string_view text, ULONG cchMax, char* buffer);

// The text a WM_SETWINDOWPARAMS block carries, if it carries one.
bool textFromParams(MPARAM mp1, std::string& text);
// Answers a WM_QUERYWINDOWPARAMS for a control that keeps its own text.
MRESULT answerTextQuery(MPARAM mp1, std::string_view text);

// WM_MATCHMNEMONIC: whether the window's text marks `ch` with a tilde.
bool hasMnemonic(HWND hwnd, MPARAM mp1);

// The text of a WM_CREATE's CREATESTRUCT (empty when none).
std::string createText(MPARAM mp2);

// Key fields of a WM_CHAR.
struct KeyEvent {
  USHORT fs;
  USHORT ch;
  USHORT vkey;
  bool up() const { return (fs & KC_KEYUP) != 0; }
  bool virtualKey(USHORT vk) const { return (fs & KC_VIRTUALKEY) && vkey == vk; }
  bool shift() const { return (fs & KC_SHIFT) != 0; }
  // A character a text control takes: printable, without Ctrl or Alt.
  bool printable() const {
    return (fs & KC_CHAR) && !(fs & (KC_CTRL | KC_ALT)) && ch >= 0x20 && ch < 0x100 && ch != 0x7F;
  }
};
inline KeyEvent keyEvent(MPARAM mp1, MPARAM mp2) {
  return KeyEvent{SHORT1FROMMP(mp1), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)};
}

// Signed 16-bit parameter halves.
inline SHORT sshort1(MPARAM mp) { return static_cast<SHORT>(SHORT1FROMMP(mp)); }
inline SHORT sshort2(MPARAM mp) { return static_cast<SHORT>(SHORT2FROMMP(mp)); }
inline MRESULT mrLong(LONG v) { return MRFROMLONG(static_cast<std::uintptr_t>(static_cast<ULONG>(v))); }
inline MRESULT mrBool(bool v) { return MRFROMLONG(v ? 1 : 0); }

// Fault injection for tests: after `skip` more calls of fire() that answer
// false, the next `count` answer true.
struct Fault {
  std::atomic<std::uint32_t> skip{0};
  std::atomic<std::uint32_t> count{0};
  void arm(std::uint32_t skipFirst, std::uint32_t failures) {
    skip = skipFirst;
    count = failures;
  }
  bool fire() {
    if (count.load() == 0) return false;
    if (skip.load() > 0) {
      --skip;
      return false;
    }
    --count;
    return true;
  }
};

}  // namespace pm::controls
