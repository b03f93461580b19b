// The spin button control: numeric or array values, limits that wrap,
// typing with a text limit, and master/servant spinning.
#include "window/spinbutton/spinbutton.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "window/controls/control_support.h"

namespace pm::spinbutton {

namespace {

using pm::controls::mrBool;
using pm::controls::windowStyle;

// Typing and WM_SETWINDOWPARAMS change `text` alone, so it can differ from `value` until a spin or
// an SPBQ_UPDATEIFVALID query reads it back through parse. An empty `array` means numeric mode,
// where `value` is the number itself; otherwise it is an index. Master and servants know each
// other by window handle, which is looked up or tested again before use.
struct State {
  HWND hwnd = 0;
  LONG lower = 0;
  LONG upper = 0;
  LONG value = 0;                  // numeric: the value; array: the index
  bool limited = false;            // numeric: limits were set
  bool wholeTextSelected = false;  // after gaining the focus: typing replaces the text
  std::vector<std::string> array;  // empty: numeric
  std::string text;                // what the entry part shows (typed or set)
  std::size_t textLimit = 11;
  HWND master = 0;  // servants: their master
  HWND active = 0;  // masters: the spin button their arrows turn
};

pm::controls::StateStore<State> states;

// There is no separate mode flag: filling or clearing `array` is what switches the mode.
bool numeric(const State& s) { return s.array.empty(); }

// An index outside the array gives an empty text instead of reading past its end.
std::string formatted(const State& s) {
  if (!numeric(s))
    return s.value >= 0 && static_cast<std::size_t>(s.value) < s.array.size()
               ? s.array[static_cast<std::size_t>(s.value)]
               : std::string();
  std::string t = std::to_string(s.value);
  // The text limit is also the padding width: value 42 with a limit of 5 becomes "00042". Negative
  // values stay unpadded, since zeros put in front would land before the minus sign.
  if ((windowStyle(s.hwnd) & SPBS_PADWITHZEROS) && t.size() < s.textLimit && s.value >= 0)
    t.insert(0, s.textLimit - t.size(), '0');
  return t;
}

// Shows the current value; SPBN_CHANGE when the text shown changes.
void show(State& s) {
  std::string t = formatted(s);
  if (t == s.text) return;
  // The text is stored before the owner is told, so an owner that queries the control from within
  // SPBN_CHANGE gets the new text.
  s.text = std::move(t);
  pm::win::notifyOwner(s.hwnd, SPBN_CHANGE);
}

// The number or array index the text stands for.
bool parse(const State& s, LONG& out) {
  // Limits are not checked here; spinBy clamps what it gets from this.
  if (numeric(s)) {
    std::string_view t = s.text;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (t.empty()) return false;
    // std::from_chars accepts a leading minus but no plus, so the plus is removed first.
    if (t.front() == '+') t.remove_prefix(1);
    LONG v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text has to be a number that fits a LONG: "12a" stops early and a number too large
    // sets `ec`, and both count as invalid. `out` is left untouched then.
    if (ec != std::errc() || p != t.data() + t.size()) return false;
    out = v;
    return true;
  }
  // Array texts must match exactly, and with duplicates the first index wins.
  for (std::size_t i = 0; i < s.array.size(); ++i)
    if (s.array[i] == s.text) {
      out = static_cast<LONG>(i);
      return true;
    }
  return false;
}

// Turns the value by `steps`, which may be negative, and shows the result. With limits or an array
// the value wraps; a numeric control without limits stops at the ends of the 32-bit range.
void spinBy(State& s, LONG steps) {
  LONG current = s.value;
  LONG typed = 0;
  if (parse(s, typed)) current = typed;  // a person's typing counts as the starting point
  if (numeric(s) && !s.limited) {
    // The sum is formed in 64 bits so that it cannot overflow before it is clamped.
    s.value = static_cast<LONG>(std::clamp<long long>(static_cast<long long>(current) + steps, INT32_MIN, INT32_MAX));
    show(s);
    return;
  }
  const LONG lo = numeric(s) ? s.lower : 0;
  const LONG hi = numeric(s) ? s.upper : static_cast<LONG>(s.array.size()) - 1;
  if (hi < lo) return;
  const long long span = static_cast<long long>(hi) - lo + 1;
  // The start is pulled into the range first and then made relative to `lo`. With limits 1 to 5, a
  // typed 99 counts as 5, and one step up gives 4 + 1 = 5 here.
  long long v = std::clamp<long long>(current, lo, hi) - lo + steps;
  // Adding `span` before the second remainder handles negative results, because % keeps the sign
  // in C++. With limits 1 to 5, a step down from 1 gives -1, then 4, which is the value 5; a step
  // up from 5 gives 0, which is the value 1.
  v = ((v % span) + span) % span;
  s.value = static_cast<LONG>(v + lo);
  show(s);
}

// A master without a living active servant turns itself. The window test is needed because a
// servant's WM_DESTROY does not clear `active` in its master.
HWND target(State& s) {
  if (!(windowStyle(s.hwnd) & SPBS_MASTER)) return s.hwnd;
  return s.active && WinIsWindow(0, s.active) ? s.active : s.hwnd;
}

// The arrows of `s` turn its own value or, for a master, its active servant's.
void arrow(State& s, bool up) {
  const HWND h = target(s);
  if (h == s.hwnd) {
    spinBy(s, up ? 1 : -1);
    pm::win::notifyOwner(s.hwnd, up ? SPBN_UPARROW : SPBN_DOWNARROW);
    return;
  }
  // The servant does the spin itself, so its own limits, array and typed text apply, not the
  // master's.
  WinSendMsg(h, up ? SPBM_SPINUP : SPBM_SPINDOWN, MPFROMLONG(1), nullptr);
  pm::win::notifyOwner(h, up ? SPBN_UPARROW : SPBN_DOWNARROW);
}

// Goes through target like arrow does, so the end is reported for the same control that was
// turned, as long as the active servant has not changed in between.
void endSpin(State& s) { pm::win::notifyOwner(target(s), SPBN_ENDSPIN); }

// Returns whether the text is valid and, when `mp1` is given, stores the value or the array text
// there. An invalid text is answered with the last good value.
MRESULT queryValue(State& s, MPARAM mp1, MPARAM mp2) {
  const USHORT cb = SHORT1FROMMP(mp2);
  const USHORT mode = SHORT2FROMMP(mp2);
  LONG v = s.value;
  const bool valid = parse(s, v);
  // This is where typed text becomes the stored value without a spin.
  if (valid && mode == SPBQ_UPDATEIFVALID) s.value = v;
  if (!valid && mode == SPBQ_ALWAYSUPDATE) {
    v = s.value;
    // Puts the last good value back in place of the invalid text.
    show(s);
  }
  if (!valid) v = s.value;
  if (mp1) {
    // An array control with a buffer length of 0 answers with the index as a LONG, so `mp1` must
    // then point to a LONG and not to characters.
    if (numeric(s) || cb == 0) {
      *static_cast<LONG*>(PVOIDFROMMP(mp1)) = v;
    } else {
      const std::string t = valid ? s.text : formatted(s);
      pm::controls::copyOut(t, cb, static_cast<char*>(PVOIDFROMMP(mp1)));
    }
  }
  return mrBool(valid);
}

bool acceptChar(const State& s, char c) {
  if (windowStyle(s.hwnd) & SPBS_READONLY) return false;
  // A full text still takes a character while it is selected as a whole, because that character
  // replaces it.
  if (s.text.size() >= s.textLimit && !s.wholeTextSelected) return false;
  if (windowStyle(s.hwnd) & SPBS_NUMERICONLY) return (c >= '0' && c <= '9') || (c == '-' && s.text.empty());
  return true;
}

MRESULT onChar(State& s, MPARAM mp1, MPARAM mp2) {
  const auto k = pm::controls::keyEvent(mp1, mp2);
  // The arrow keys are tested before the general key-up exit below, since their release has to
  // send SPBN_ENDSPIN.
  if (k.virtualKey(VK_UP) || k.virtualKey(VK_DOWN)) {
    if (k.up())
      endSpin(s);
    else
      arrow(s, k.virtualKey(VK_UP));
    return mrBool(true);
  }
  if (k.up()) return WinDefWindowProc(s.hwnd, WM_CHAR, mp1, mp2);
  if (k.virtualKey(VK_BACKSPACE)) {
    if (!(windowStyle(s.hwnd) & SPBS_READONLY) && !s.text.empty()) {
      if (s.wholeTextSelected)
        s.text.clear();
      else
        s.text.pop_back();
      s.wholeTextSelected = false;
      pm::win::notifyOwner(s.hwnd, SPBN_CHANGE);
    }
    return mrBool(true);
  }
  if (k.printable() && !k.virtualKey(VK_SPACE)) {
    const char c = static_cast<char>(k.ch);
    if (acceptChar(s, c)) {
      if (s.wholeTextSelected) s.text.clear();
      s.wholeTextSelected = false;
      s.text.push_back(c);
      pm::win::notifyOwner(s.hwnd, SPBN_CHANGE);
    } else {
      WinAlarm(HWND_DESKTOP, WA_WARNING);
    }
    return mrBool(true);
  }
  return WinDefWindowProc(s.hwnd, WM_CHAR, mp1, mp2);
}

// The arrows fill a strip at the right edge. Window coordinates count y from the bottom, so the
// upper half is up: at a height of 20, y = 10 is up and y = 9 is down.
bool onArrow(HWND hwnd, LONG x, LONG y, bool& up) {
  RECTL rc{};
  WinQueryWindowRect(hwnd, &rc);
  if (x < rc.xRight - SPB_ARROW_WIDTH) return false;
  up = y >= rc.yTop / 2;
  return true;
}

// Losing the focus leaves `active` alone, so a master's arrows keep turning the servant that had
// the focus last. A master that gains the focus makes itself the target again.
void focusChange(State& s, bool gaining) {
  s.wholeTextSelected = gaining;
  pm::win::notifyOwner(s.hwnd, gaining ? SPBN_SETFOCUS : SPBN_KILLFOCUS);
  if (gaining && s.master)
    if (State* m = states.find(s.master)) m->active = s.hwnd;
  if (gaining && (windowStyle(s.hwnd) & SPBS_MASTER)) s.active = s.hwnd;
}

}  // namespace

MRESULT SpinButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) {
    State& s = states.create(hwnd);
    s.hwnd = hwnd;
    s.text = pm::controls::createText(mp2);
    // False lets the window creation go on.
    return mrBool(false);
  }
  State* sp = states.find(hwnd);
  // Messages that arrive before WM_CREATE or after WM_DESTROY find no state and get default
  // processing.
  if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  State& s = *sp;
  switch (msg) {
    case WM_DESTROY:
      // `s` refers to the destroyed state from here on, so nothing may use it before the return.
      states.destroy(hwnd);
      return nullptr;
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_ENTRYFIELD | DLGC_WANTARROWS);
    case WM_SETFOCUS:
      focusChange(s, LONGFROMMP(mp2) != 0);
      return nullptr;
    case WM_SETWINDOWPARAMS: {
      std::string t;
      if (!pm::controls::textFromParams(mp1, t)) return mrBool(false);
      // Text set by the program is cut to the limit, while typing beyond the limit is refused in
      // acceptChar.
      t.resize(std::min(t.size(), s.textLimit));
      if (t != s.text) {
        s.text = t;
        pm::win::notifyOwner(hwnd, SPBN_CHANGE);
      }
      return mrBool(true);
    }
    case WM_QUERYWINDOWPARAMS:
      return pm::controls::answerTextQuery(mp1, s.text);
    case WM_CHAR:
      return onChar(s, mp1, mp2);
    case WM_BUTTON1DOWN: {
      bool up = false;
      if (onArrow(hwnd, pm::controls::sshort1(mp1), pm::controls::sshort2(mp1), up)) arrow(s, up);
      return mrBool(true);
    }
    case WM_BUTTON1UP: {
      bool up = false;
      if (onArrow(hwnd, pm::controls::sshort1(mp1), pm::controls::sshort2(mp1), up)) endSpin(s);
      return mrBool(true);
    }
    case SPBM_SETLIMITS:
    case SPBM_OVERRIDESETLIMITS: {
      const auto upper = static_cast<LONG>(LONGFROMMP(mp1));
      const auto lower = static_cast<LONG>(LONGFROMMP(mp2));
      if (upper < lower) return mrBool(false);
      // Setting limits makes an array control numeric again.
      s.array.clear();
      s.upper = upper;
      s.lower = lower;
      s.limited = true;
      // SPBM_OVERRIDESETLIMITS leaves value and text as they are, even outside the new limits; the
      // next spin clamps them.
      if (msg == SPBM_SETLIMITS) {
        s.value = std::clamp(s.value, lower, upper);
        show(s);
      }
      return mrBool(true);
    }
    case SPBM_QUERYLIMITS:
      if (mp1) *static_cast<LONG*>(PVOIDFROMMP(mp1)) = s.upper;
      if (mp2) *static_cast<LONG*>(PVOIDFROMMP(mp2)) = s.lower;
      return mrBool(true);
    case SPBM_SETTEXTLIMIT: {
      const USHORT n = SHORT1FROMMP(mp1);
      if (n == 0) return mrBool(false);
      // Text already in the field is not shortened.
      s.textLimit = n;
      return mrBool(true);
    }
    case SPBM_SETARRAY: {
      auto* items = static_cast<PSZ*>(PVOIDFROMMP(mp1));
      const ULONG count = LONGFROMMP(mp2);
      if (count && !items) return mrBool(false);
      std::vector<std::string> copy;
      // The strings are copied, so the caller may free its array after the call. A null item
      // becomes an empty string.
      for (ULONG i = 0; i < count; ++i) copy.emplace_back(items[i] ? items[i] : "");
      s.array = std::move(copy);
      s.value = 0;
      if (s.array.empty()) s.upper = s.lower = 0;
      show(s);
      return mrBool(true);
    }
    case SPBM_SETCURRENTVALUE: {
      const auto v = static_cast<LONG>(LONGFROMMP(mp1));
      // A bad array index is refused, whereas a number outside the limits is accepted and clamped
      // below.
      if (!numeric(s) && (v < 0 || static_cast<std::size_t>(v) >= s.array.size())) return mrBool(false);
      s.value = v;
      if (numeric(s) && s.limited) s.value = std::clamp(v, s.lower, s.upper);
      show(s);
      return mrBool(true);
    }
    case SPBM_QUERYVALUE:
      return queryValue(s, mp1, mp2);
    case SPBM_SPINUP:
    case SPBM_SPINDOWN: {
      const auto steps = static_cast<LONG>(LONGFROMMP(mp1));
      spinBy(s, msg == SPBM_SPINUP ? steps : -steps);
      return mrBool(true);
    }
    case SPBM_SETMASTER: {
      const HWND master = static_cast<HWND>(LONGFROMMP(mp1));
      // The master must already exist as a spin button, so it has to be created before its
      // servants are attached. A zero handle detaches the servant.
      if (master && !states.find(master)) return mrBool(false);
      s.master = master;
      return mrBool(true);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

bool isSpinButton(HWND hwnd) { return states.find(hwnd) != nullptr; }

bool servantHasFocus(HWND master) {
  State* focus = states.find(WinQueryFocus(HWND_DESKTOP));
  // The last test excludes a spin button that was made its own master.
  return focus && focus->master == master && focus->hwnd != master;
}

}  // namespace pm::spinbutton
