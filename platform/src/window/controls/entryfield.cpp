// Entry fields: one line of text with a limit (32 unless set), selection,
// cursor, insert or overwrite mode and a read-only style. Every change of the
// text, typed or set by code, sends EN_CHANGE; focus changes send
// EN_SETFOCUS and EN_KILLFOCUS. Keys the field does not use (Enter, Esc,
// Tab, up and down, function keys, every key-up) go on to the owner.
// Shift+Ins, Shift+Del and Ctrl+Ins send the field EM_PASTE, EM_CUT and
// EM_COPY, so subclasses and handlers see a paste as the message.
#include "window/controls/controls.h"
#include "window/controls/control_support.h"
#include "window/controls/edit_buffer.h"

namespace pm::controls {

namespace {

struct EntryState {
  EditBuffer buffer{ENTRYFIELD_DEFAULT_LIMIT};
  bool changed = false;  // since the last EM_QUERYCHANGED
  std::size_t firstChar = 0;
};

StateStore<EntryState>& states() {
  static StateStore<EntryState> store;
  return store;
}

bool readOnly(HWND hwnd) { return (windowStyle(hwnd) & ES_READONLY) != 0; }

void changed(HWND hwnd, EntryState& st) {
  st.changed = true;
  pm::win::notifyOwner(hwnd, EN_CHANGE, MPFROMLONG(hwnd));
}

// Editing keys; false when the key is not the field's.
bool editKey(HWND hwnd, EntryState& st, const KeyEvent& key) {
  EditBuffer& b = st.buffer;
  if (key.fs & KC_VIRTUALKEY) {
    if (b.moveForKey(key.vkey, key.shift())) return true;
    switch (key.vkey) {
      case VK_INSERT:
        if (key.fs & KC_SHIFT) {
          WinSendMsg(hwnd, EM_PASTE, nullptr, nullptr);
          return true;
        }
        if (key.fs & KC_CTRL) {
          WinSendMsg(hwnd, EM_COPY, nullptr, nullptr);
          return true;
        }
        b.setInsertMode(!b.insertMode());
        pm::win::notifyOwner(hwnd, EN_INSERTMODE, MPFROMLONG(hwnd));
        return true;
      case VK_BACKSPACE:
        if (!readOnly(hwnd) && b.backspace()) changed(hwnd, st);
        return true;
      case VK_DELETE:
        if (key.fs & KC_SHIFT) {
          WinSendMsg(hwnd, EM_CUT, nullptr, nullptr);
          return true;
        }
        if (!readOnly(hwnd) && b.deleteForward()) changed(hwnd, st);
        return true;
      default:
        break;
    }
  }
  if (key.printable()) {
    if (readOnly(hwnd)) return true;
    if (b.type(static_cast<char>(key.ch)))
      changed(hwnd, st);
    else
      pm::win::notifyOwner(hwnd, EN_OVERFLOW, MPFROMLONG(hwnd));
    return true;
  }
  return false;
}

bool copySelection(const EntryState& st) {
  if (st.buffer.selFirst() == st.buffer.selLast()) return false;
  pm::win::setClipboardText(st.buffer.selectedText());
  return true;
}

// A cut that cannot delete (read-only, nothing selected) copies nothing.
bool cut(HWND hwnd, EntryState& st) {
  if (readOnly(hwnd) || !copySelection(st)) return false;
  if (st.buffer.clearSelection()) changed(hwnd, st);
  return true;
}

// The clipboard's first line, as typed at the selection or the cursor; a
// text that does not fit is refused whole with EN_OVERFLOW.
bool paste(HWND hwnd, EntryState& st) {
  if (readOnly(hwnd)) return false;
  const auto clip = pm::win::clipboardText();
  if (!clip) return false;
  const std::string_view line = std::string_view(*clip).substr(0, clip->find_first_of("\r\n"));
  if (line.empty()) return false;
  if (!st.buffer.paste(line)) {
    pm::win::notifyOwner(hwnd, EN_OVERFLOW, MPFROMLONG(hwnd));
    return false;
  }
  changed(hwnd, st);
  return true;
}

}  // namespace

MRESULT EntryFieldWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) {
    EntryState& created = states().create(hwnd);
    created.buffer.assign(createText(mp2));
    created.buffer.select(0, 0);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
  EntryState* sp = states().find(hwnd);
  if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  EntryState& st = *sp;
  switch (msg) {
    case WM_DESTROY:
      states().destroy(hwnd);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_ENTRYFIELD);
    case WM_SETWINDOWPARAMS: {
      std::string text;
      if (!textFromParams(mp1, text)) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      if (st.buffer.assign(text)) changed(hwnd, st);
      st.firstChar = 0;
      return mrBool(true);
    }
    case WM_QUERYWINDOWPARAMS: {
      const auto* wp = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
      if (!wp || !(wp->fsStatus & (WPM_TEXT | WPM_CCHTEXT))) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      return answerTextQuery(mp1, st.buffer.text());
    }
    case WM_SETFOCUS:
      pm::win::notifyOwner(hwnd, SHORT1FROMMP(mp2) ? EN_SETFOCUS : EN_KILLFOCUS, MPFROMLONG(hwnd));
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
    case WM_BUTTON1DBLCLK:
      return mrBool(true);
    case WM_CHAR: {
      const KeyEvent key = keyEvent(mp1, mp2);
      if (!key.up() && WinIsWindowEnabled(hwnd) && editKey(hwnd, st, key)) return mrBool(true);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case EM_SETTEXTLIMIT:
      if (st.buffer.setLimit(SHORT1FROMMP(mp1))) changed(hwnd, st);
      return mrBool(true);
    case EM_QUERYTEXTLIMIT:
      return MRFROMLONG(st.buffer.limit());
    case EM_SETSEL:
      st.buffer.select(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
      return mrBool(true);
    case EM_QUERYSEL:
      return MRFROM2SHORT(static_cast<USHORT>(st.buffer.selFirst()), static_cast<USHORT>(st.buffer.selLast()));
    case EM_QUERYCURSOR:
      return MRFROMLONG(st.buffer.cursor());
    case EM_CLEAR:
      if (!readOnly(hwnd) && st.buffer.clearSelection()) changed(hwnd, st);
      return mrBool(true);
    case EM_COPY:
      return mrBool(copySelection(st));
    case EM_CUT:
      return mrBool(cut(hwnd, st));
    case EM_PASTE:
      return mrBool(paste(hwnd, st));
    case EM_QUERYCHANGED: {
      const bool was = st.changed;
      st.changed = false;
      return mrBool(was);
    }
    case EM_SETREADONLY: {
      const bool previous = readOnly(hwnd);
      WinSetWindowBits(hwnd, QWL_STYLE, SHORT1FROMMP(mp1) ? ES_READONLY : 0, ES_READONLY);
      return mrBool(previous);
    }
    case EM_QUERYREADONLY:
      return mrBool(readOnly(hwnd));
    case EM_SETINSERTMODE: {
      const bool previous = st.buffer.insertMode();
      st.buffer.setInsertMode(SHORT1FROMMP(mp1) != 0);
      return mrBool(previous);
    }
    case EM_QUERYINSERTMODE:
      return mrBool(st.buffer.insertMode());
    case EM_SETFIRSTCHAR:
      st.firstChar = std::min<std::size_t>(SHORT1FROMMP(mp1), st.buffer.text().size());
      return mrBool(true);
    case EM_QUERYFIRSTCHAR:
      return MRFROMLONG(st.firstChar);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace pm::controls
