// Buttons: push buttons (default and help buttons), check boxes (auto and
// manual, two or three states) and radio buttons (auto radios keep one
// checked button per group). A press comes from a click (button 1 down and
// up), the space bar released while the button has the focus, or BM_CLICK.
#include "window/controls/controls.h"
#include "window/controls/control_support.h"

namespace pm::controls {

namespace {

// The check state and highlight live here, while the default mark is the BS_DEFAULT bit of the
// window style.
struct ButtonState {
  USHORT check = 0;
  bool hilite = false;
  bool pressing = false;  // button 1 or space went down over the button
};

StateStore<ButtonState>& states() {
  static StateStore<ButtonState> store;
  return store;
}

ULONG kindOf(HWND hwnd) { return windowStyle(hwnd) & BS_KINDMASK; }
bool isRadio(ULONG kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool isCheck(ULONG kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}

// The radio buttons of hwnd's group, in dialog order (hwnd included).
template <typename Fn>
void forEachInGroup(HWND hwnd, Fn fn) {
  const HWND parent = WinQueryWindow(hwnd, QW_PARENT);
  const HWND first = WinEnumDlgItem(parent, hwnd, EDI_FIRSTGROUPITEM);
  HWND h = first ? first : hwnd;
  // The walk ends when the next item is missing, is the first again or is the same window. The cap
  // of 1000 visits stops a ring that does not return to its start.
  for (int guard = 0; h && guard < 1000; ++guard) {
    fn(h);
    const HWND next = WinEnumDlgItem(parent, h, EDI_NEXTGROUPITEM);
    if (!next || next == first || next == h) break;
    h = next;
  }
}

// Changes state without telling the owner; press sends the notification itself, so BM_SETCHECK
// stays silent.
void setCheck(HWND hwnd, ButtonState& st, USHORT state) {
  const ULONG kind = kindOf(hwnd);
  st.check = state;
  // Only checking a radio clears the others. Unchecking one leaves the rest alone, so a group can
  // end up with none checked.
  if (kind == BS_AUTORADIOBUTTON && state) {
    forEachInGroup(hwnd, [hwnd](HWND other) {
      if (other == hwnd) return;
      char cls[16] = {};
      WinQueryClassName(other, sizeof cls, cls);
      // A group may also hold other controls or other kinds of button; their state must stay as it
      // is.
      if (std::string_view(cls) != WC_BUTTON || kindOf(other) != BS_AUTORADIOBUTTON) return;
      if (auto* o = states().find(other)) o->check = 0;
    });
  }
}

// The press of a person: what it changes and whom it tells.
void press(HWND hwnd, ButtonState& st) {
  const ULONG style = windowStyle(hwnd);
  const ULONG kind = style & BS_KINDMASK;
  const HWND owner = WinQueryWindow(hwnd, QW_OWNER);
  const USHORT id = windowId(hwnd);
  if (kind == BS_PUSHBUTTON || kind == BS_USERBUTTON) {
    const MPARAM source = MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE);
    // BS_HELP is tested before BS_SYSCOMMAND, so a button with both styles sends WM_HELP.
    if (style & BS_HELP)
      WinSendMsg(owner, WM_HELP, MPFROMSHORT(id), source);
    else if (style & BS_SYSCOMMAND)
      WinSendMsg(owner, WM_SYSCOMMAND, MPFROMSHORT(id), source);
    else
      WinSendMsg(owner, WM_COMMAND, MPFROMSHORT(id), source);
    // Push and user buttons have no check state to change, and they leave here without sending
    // BN_CLICKED.
    return;
  }
  if (kind == BS_AUTOCHECKBOX) setCheck(hwnd, st, st.check ? 0 : 1);
  // Cycles 0, 1, 2 and back to 0: from 2, (2 + 1) % 3 gives 0.
  if (kind == BS_AUTO3STATE) setCheck(hwnd, st, static_cast<USHORT>((st.check + 1) % 3));
  if (kind == BS_AUTORADIOBUTTON) setCheck(hwnd, st, 1);
  // Sent after the new state is stored, so an owner that asks with BM_QUERYCHECK sees the result
  // of the click. The manual kinds arrive here unchanged, and the owner has to set their check
  // itself.
  pm::win::notifyOwner(hwnd, BN_CLICKED, MPFROMLONG(hwnd));
}

// BM_SETDEFAULT TRUE moves the default: the other push buttons of the
// dialog lose it.
void setDefault(HWND hwnd, bool on) {
  if (on) {
    const HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    const HENUM e = WinBeginEnumWindows(parent);
    for (HWND h = WinGetNextWindow(e); h; h = WinGetNextWindow(e)) {
      if (h == hwnd) continue;
      // Asking for the dialog code first matters because style bits are specific to a class:
      // BS_DEFAULT could mean something else on a sibling that is not a button.
      if (LONGFROMMR(WinSendMsg(h, WM_QUERYDLGCODE, nullptr, nullptr)) & DLGC_DEFAULT)
        WinSetWindowBits(h, QWL_STYLE, 0, BS_DEFAULT);
    }
    WinEndEnumWindows(e);
  }
  // The mask limits the change to BS_DEFAULT. With on false only this button loses the mark, and
  // no other button receives it.
  WinSetWindowBits(hwnd, QWL_STYLE, on ? BS_DEFAULT : 0, BS_DEFAULT);
}

ULONG dialogCode(HWND hwnd) {
  const ULONG style = windowStyle(hwnd);
  const ULONG kind = style & BS_KINDMASK;
  ULONG code = DLGC_BUTTON;
  if (kind == BS_PUSHBUTTON) {
    code |= DLGC_PUSHBUTTON;
    // setDefault relies on this answer to find the button that currently holds the default.
    if (style & BS_DEFAULT) code |= DLGC_DEFAULT;
  } else if (isRadio(kind)) {
    code |= DLGC_RADIOBUTTON;
  } else if (isCheck(kind)) {
    code |= DLGC_CHECKBOX;
  }
  if (style & BS_NOPOINTERFOCUS) code |= DLGC_NOPOINTERFOCUS;
  return code;
}

}  // namespace

MRESULT ButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) {
    states().create(hwnd);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
  ButtonState* sp = states().find(hwnd);
  // Messages that arrive before WM_CREATE or after WM_DESTROY have no state and get the default
  // handling.
  if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  ButtonState& st = *sp;
  switch (msg) {
    case WM_DESTROY:
      // st refers to the state dropped here, so it must not be used after this call.
      states().destroy(hwnd);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_MATCHMNEMONIC:
      return mrBool(hasMnemonic(hwnd, mp1));
    case WM_QUERYDLGCODE:
      return MRFROMLONG(dialogCode(hwnd));
    case WM_BUTTON1DOWN:
      st.pressing = true;
      return mrBool(true);
    case WM_BUTTON1UP: {
      // A release without a press that began on this button is swallowed and does not count as a
      // click.
      if (!st.pressing) return mrBool(true);
      // Cleared before press, because the owner's handler may destroy the button and its state
      // with it. For the same reason st is not touched after press returns.
      st.pressing = false;
      if (WinIsWindowEnabled(hwnd)) press(hwnd, st);
      return mrBool(true);
    }
    case WM_BUTTON1DBLCLK:
      // The second click of a double click goes down like the first.
      st.pressing = true;
      return mrBool(true);
    case WM_CHAR: {
      const KeyEvent key = keyEvent(mp1, mp2);
      // Space with Ctrl or Alt goes to the default handling; Shift makes no difference.
      if (key.virtualKey(VK_SPACE) && !(key.fs & (KC_CTRL | KC_ALT))) {
        if (!key.up()) {
          // Auto-repeat only sets the flag again, so holding the space bar still gives one press,
          // on release.
          st.pressing = true;
        } else if (st.pressing) {
          st.pressing = false;
          if (WinIsWindowEnabled(hwnd)) press(hwnd, st);
        }
        return mrBool(true);
      }
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case BM_CLICK:
      if (WinIsWindowEnabled(hwnd)) press(hwnd, st);
      return mrBool(true);
    case BM_QUERYCHECK:
      return MRFROMLONG(st.check);
    case BM_SETCHECK: {
      const USHORT previous = st.check;
      const USHORT state = SHORT1FROMMP(mp1);
      // Values above 2 count as checked, so 0xFFFF is stored as 1.
      setCheck(hwnd, st, state > 2 ? 1 : state);
      return MRFROMLONG(previous);
    }
    // Answers the zero-based position of the first checked member, or -1 when there is none. In a
    // group of three with the second checked it is 1. The walk has no early exit, so the test on
    // found keeps the first hit, and members without button state still advance the index.
    case BM_QUERYCHECKINDEX: {
      LONG index = 0, found = -1;
      forEachInGroup(hwnd, [&](HWND h) {
        if (auto* member = states().find(h); member && member->check && found < 0) found = index;
        ++index;
      });
      return mrLong(found);
    }
    case BM_QUERYHILITE:
      return mrBool(st.hilite);
    case BM_SETHILITE: {
      const bool previous = st.hilite;
      st.hilite = SHORT1FROMMP(mp1) != 0;
      return mrBool(previous);
    }
    case BM_SETDEFAULT:
      setDefault(hwnd, SHORT1FROMMP(mp1) != 0);
      return mrBool(true);
    case BM_QUERYDEFAULT:
      return mrBool((windowStyle(hwnd) & BS_DEFAULT) != 0);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace pm::controls
