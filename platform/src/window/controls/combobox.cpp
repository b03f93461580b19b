// Combination boxes: an entry part and a list. Every LM_* message works on
// the list. A drop-down list shows the selected item's text and takes no
// typing; a drop-down (or simple) box has an editable entry part. Changes of
// the entry text send CBN_EFCHANGE, selection changes CBN_LBSELECT (by code
// too); CBN_ENTER is kept for a choice a person makes: an item picked from
// the list, an arrow key in a closed list, or Enter while the list is open.
#include "window/controls/controls.h"
#include "window/controls/control_support.h"
#include "window/controls/edit_buffer.h"
#include "window/controls/list_messages.h"

namespace pm::controls {

namespace {

// The list and the entry text are held separately: typing does not change the selection, while
// selecting copies the item's text into the entry part.
struct ComboState {
  ItemList list{false};
  EditBuffer entry{ENTRYFIELD_DEFAULT_LIMIT};
  bool listShowing = false;
};

StateStore<ComboState>& states() {
  static StateStore<ComboState> store;
  return store;
}

bool isDropDownList(HWND hwnd) { return (windowStyle(hwnd) & CBS_DROPDOWNLIST) != 0; }

// The owner hears CBN_EFCHANGE only when assign returns true.
void setEntry(HWND hwnd, ComboState& st, std::string_view text) {
  if (st.entry.assign(text)) pm::win::notifyOwner(hwnd, CBN_EFCHANGE, MPFROMLONG(hwnd));
}

// The selection changed: the entry part shows the selected item.
void selectionChanged(HWND hwnd, ComboState& st) {
  if (const auto i = st.list.nextSelected(std::nullopt))
    setEntry(hwnd, st, st.list.at(*i).text);
  else if (isDropDownList(hwnd))
    setEntry(hwnd, st, "");
  pm::win::notifyOwner(hwnd, CBN_LBSELECT, MPFROMLONG(hwnd));
}

// The path for a person's choice. CBN_ENTER is sent even when select returns false, so picking the
// current item again still reaches the owner, after the list is marked closed. The index must be
// below the list size; the callers see to that.
void choose(HWND hwnd, ComboState& st, std::size_t i) {
  if (st.list.select(i, true)) selectionChanged(hwnd, st);
  st.listShowing = false;
  pm::win::notifyOwner(hwnd, CBN_ENTER, MPFROMLONG(hwnd));
}

std::size_t selectedOr(const ComboState& st, std::size_t fallback) {
  const auto i = st.list.nextSelected(std::nullopt);
  return i ? *i : fallback;
}

// Returns true when the key is used up; false lets the window procedure pass it on to the default
// handling.
bool comboKey(HWND hwnd, ComboState& st, const KeyEvent& key) {
  const std::size_t n = st.list.size();
  if (key.fs & KC_VIRTUALKEY) {
    switch (key.vkey) {
      case VK_DOWN:
        // Alt+Down only opens or closes the list and leaves the selection alone. CBN_SHOWLIST is
        // sent on opening, not on closing.
        if (key.fs & KC_ALT) {
          st.listShowing = !st.listShowing;
          if (st.listShowing) pm::win::notifyOwner(hwnd, CBN_SHOWLIST, MPFROMLONG(hwnd));
          return true;
        }
        if (n) {
          const auto cur = st.list.nextSelected(std::nullopt);
          // Stays on the last item: with three items and index 2 selected, min(3, 2) gives 2.
          // Without a selection the first item is taken. The test on n also keeps the unsigned n -
          // 1 from wrapping.
          choose(hwnd, st, cur ? std::min(*cur + 1, n - 1) : 0);
        }
        return true;
      case VK_UP:
        if (n) {
          const auto cur = st.list.nextSelected(std::nullopt);
          // Index 0 stays at 0, so the subtraction cannot wrap below zero.
          choose(hwnd, st, cur && *cur > 0 ? *cur - 1 : 0);
        }
        return true;
      case VK_NEWLINE:
      case VK_ENTER:
        if (st.listShowing) {
          // With nothing selected, Enter takes the first item.
          if (n) choose(hwnd, st, selectedOr(st, 0));
          // Needed for an empty list, where choose is not called and the list would stay open.
          st.listShowing = false;
          return true;
        }
        // With the list closed Enter is not used here, so it remains available to the default
        // handling.
        return false;
      default:
        break;
    }
  }
  // A drop-down list returns inside this block in each case, so its text cannot be edited by the
  // code below.
  if (isDropDownList(hwnd)) {
    // A typed character picks the next item that begins with it.
    if (key.printable() && n) {
      const std::string prefix(1, static_cast<char>(key.ch));
      const auto cur = st.list.nextSelected(std::nullopt);
      if (const auto i = st.list.search(prefix, LSS_PREFIX, cur)) choose(hwnd, st, *i);
      // The character is used up even when no item begins with it.
      return true;
    }
    return false;
  }
  EditBuffer& b = st.entry;
  bool changed = false;
  if (key.fs & KC_VIRTUALKEY) {
    if (b.moveForKey(key.vkey, key.shift())) return true;
    switch (key.vkey) {
      case VK_INSERT:
        b.setInsertMode(!b.insertMode());
        return true;
      case VK_BACKSPACE:
        changed = b.backspace();
        break;
      case VK_DELETE:
        changed = b.deleteForward();
        break;
      default:
        // A virtual key that also carries a printable character goes on to be typed below; other
        // unknown keys are left to the default handling.
        if (!key.printable()) return false;
    }
  }
  if (key.printable()) changed = b.type(static_cast<char>(key.ch));
  if (changed) pm::win::notifyOwner(hwnd, CBN_EFCHANGE, MPFROMLONG(hwnd));
  return true;
}

}  // namespace

// Makes the same choice as the keyboard path, with the same notifications. The negative test must
// come before the cast, as -1 would turn into a huge unsigned index.
bool comboChoose(HWND hwnd, LONG index) {
  auto* st = states().find(hwnd);
  if (!st || index < 0 || static_cast<std::size_t>(index) >= st->list.size()) return false;
  choose(hwnd, *st, static_cast<std::size_t>(index));
  return true;
}

MRESULT ComboBoxWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) {
    ComboState& created = states().create(hwnd);
    // Assigns directly rather than through setEntry, so the owner gets no CBN_EFCHANGE while the
    // box is being created. A drop-down list ignores the creation text.
    if (!(windowStyle(hwnd) & CBS_DROPDOWNLIST)) created.entry.assign(createText(mp2));
    created.listShowing = (windowStyle(hwnd) & CBS_SIMPLE) != 0;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
  ComboState* sp = states().find(hwnd);
  if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  ComboState& st = *sp;
  // List messages are tried first, as one range of numbers; those that handleListMessage does not
  // take fall through to the switch.
  if (msg >= LM_QUERYITEMCOUNT && msg <= LM_INSERTMULTITEMS) {
    MRESULT result = nullptr;
    // The callback leads to selectionChanged and not to choose, so a selection made by message
    // sends CBN_LBSELECT without CBN_ENTER.
    ListCallbacks callbacks{[hwnd, &st] { selectionChanged(hwnd, st); }, nullptr};
    if (handleListMessage(st.list, msg, mp1, mp2, result, callbacks)) return result;
  }
  switch (msg) {
    case WM_DESTROY:
      states().destroy(hwnd);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_QUERYDLGCODE:
      return MRFROMLONG(isDropDownList(hwnd) ? DLGC_WANTARROWS : (DLGC_ENTRYFIELD | DLGC_WANTARROWS));
    case WM_SETWINDOWPARAMS: {
      std::string text;
      if (!textFromParams(mp1, text)) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      // Replaces the entry text only; the selection in the list stays as it was.
      setEntry(hwnd, st, text);
      return mrBool(true);
    }
    case WM_QUERYWINDOWPARAMS: {
      const auto* wp = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
      if (!wp || !(wp->fsStatus & (WPM_TEXT | WPM_CCHTEXT))) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      return answerTextQuery(mp1, st.entry.text());
    }
    case WM_CHAR: {
      const KeyEvent key = keyEvent(mp1, mp2);
      if (!key.up() && WinIsWindowEnabled(hwnd) && comboKey(hwnd, st, key)) return mrBool(true);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
      return mrBool(true);
    case WM_SETFOCUS:
      // A zero in mp2 means the focus is leaving, which closes a dropped list. The list of a
      // simple box stays as it is.
      if (!SHORT1FROMMP(mp2) && !(windowStyle(hwnd) & CBS_SIMPLE)) st.listShowing = false;
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case EM_SETTEXTLIMIT:
      // The limit can affect the text already entered, so a true result is reported as a text
      // change.
      if (st.entry.setLimit(SHORT1FROMMP(mp1))) pm::win::notifyOwner(hwnd, CBN_EFCHANGE, MPFROMLONG(hwnd));
      return mrBool(true);
    case EM_QUERYTEXTLIMIT:
      return MRFROMLONG(st.entry.limit());
    case EM_SETSEL:
      st.entry.select(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
      return mrBool(true);
    case EM_QUERYSEL:
      return MRFROM2SHORT(static_cast<USHORT>(st.entry.selFirst()), static_cast<USHORT>(st.entry.selLast()));
    case CBM_SHOWLIST: {
      const bool show = SHORT1FROMMP(mp1) != 0;
      // Only the step from closed to open is announced, so asking again for a list that is already
      // showing stays silent.
      if (show && !st.listShowing) pm::win::notifyOwner(hwnd, CBN_SHOWLIST, MPFROMLONG(hwnd));
      st.listShowing = show;
      return mrBool(true);
    }
    case CBM_ISLISTSHOWING:
      return mrBool(st.listShowing);
    case CBM_HILITE:
      return mrBool(false);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace pm::controls
