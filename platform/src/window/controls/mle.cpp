// Multi-line entry fields. The text is kept with LF line ends; import and
// export translate line ends by the format (mle_text.h). The field has no
// text limit until one is set, so imported text is never cut silently; a cut
// sends MLN_OVERFLOW. Every change, typed or by code, sends MLN_CHANGE.
#include <algorithm>

#include "window/controls/controls.h"
#include "window/controls/control_support.h"
#include "window/controls/mle_text.h"

namespace pm::controls {

namespace {

// anchor and cursor are offsets into text, from 0 to its size, and the selection lies between
// them. Either may be the lower one, so code that needs the range takes their minimum and maximum.
struct MleState {
  std::string text;
  // Negative means no limit.
  LONG limit = -1;
  ULONG format = MLFIE_CFTEXT;
  char* transfer = nullptr;  // the caller's import/export buffer
  ULONG transferSize = 0;
  std::size_t anchor = 0;
  std::size_t cursor = 0;
  LONG backColor = CLR_DEFAULT;
  LONG textColor = CLR_DEFAULT;
  // Set by notifyChange and cleared by MLM_SETCHANGED alone.
  bool changed = false;
};

StateStore<MleState>& states() {
  static StateStore<MleState> store;
  return store;
}

bool readOnly(HWND hwnd) { return (windowStyle(hwnd) & MLS_READONLY) != 0; }

// The flag is set before the owner hears of it, so a query from its handler already answers true.
void notifyChange(HWND hwnd, MleState& st) {
  st.changed = true;
  pm::win::notifyOwner(hwnd, MLN_CHANGE, MPFROMLONG(hwnd));
}

// Characters that still fit: a limit of 10 with 7 in the text leaves 3. npos stands for no limit.
// A text at or over the limit gives 0, as the subtraction would wrap round.
std::size_t room(const MleState& st) {
  if (st.limit < 0) return std::string::npos;
  const auto lim = static_cast<std::size_t>(st.limit);
  return lim > st.text.size() ? lim - st.text.size() : 0;
}

// Inserts at pos, cut to the limit; -> characters inserted.
std::size_t insertAt(HWND hwnd, MleState& st, std::size_t pos, std::string_view text) {
  // Anchor and cursor are not moved here; callers that want them behind the new text set them from
  // the returned count.
  pos = std::min(pos, st.text.size());
  // With a limit of 10 and 8 characters present, "abcde" is cut to "ab": the owner gets
  // MLN_OVERFLOW, then MLN_CHANGE, and the result is 2. With no room left, MLN_OVERFLOW is sent
  // alone.
  std::string_view part = text.substr(0, std::min(text.size(), room(st)));
  if (part.size() < text.size()) pm::win::notifyOwner(hwnd, MLN_OVERFLOW, MPFROMLONG(hwnd));
  if (part.empty()) return 0;
  st.text.insert(pos, part);
  notifyChange(hwnd, st);
  return part.size();
}

// Returns the number erased, cut at the end of the text: 5 characters from offset 8 of 10 erase 2.
// Erasing nothing sends no MLN_CHANGE.
std::size_t eraseRange(HWND hwnd, MleState& st, std::size_t first, std::size_t count) {
  if (first >= st.text.size()) return 0;
  count = std::min(count, st.text.size() - first);
  if (count == 0) return 0;
  st.text.erase(first, count);
  // Both offsets are brought back inside the shorter text before the owner is told, since its
  // handler may ask for the selection.
  st.anchor = std::min(st.anchor, st.text.size());
  st.cursor = std::min(st.cursor, st.text.size());
  notifyChange(hwnd, st);
  return count;
}

// Turns an insertion point from a message into a valid offset. A negative one means the end of the
// text, and one past the end is brought back to it.
std::size_t iptParam(const MleState& st, LONG ipt) {
  return ipt < 0 ? st.text.size() : std::min(static_cast<std::size_t>(ipt), st.text.size());
}

// MLM_EXPORT: copies characters from *pipt, at most *pcb of them and as many
// as fit the export buffer (a line end is never split); advances *pipt and
// lowers *pcb by the characters taken. -> bytes written.
ULONG exportInto(MleState& st, IPT* pipt, ULONG* pcb) {
  if (!pipt || !pcb || !st.transfer) return 0;
  std::size_t from = iptParam(st, *pipt);
  const std::size_t want = std::min<std::size_t>(*pcb, st.text.size() - from);
  ULONG written = 0;
  std::size_t taken = 0;
  while (taken < want) {
    // One character at a time, so a line end goes out whole or not at all. If the format makes it
    // two bytes and the buffer holds 2, "a\nb" stops after "a": 1 byte is written, *pipt rises by
    // 1 and *pcb falls by 1. No zero byte is added at the end.
    const std::string piece = exportText(std::string_view(st.text).substr(from + taken, 1), st.format);
    if (written + piece.size() > st.transferSize) break;
    std::copy(piece.begin(), piece.end(), st.transfer + written);
    written += static_cast<ULONG>(piece.size());
    ++taken;
  }
  *pipt = static_cast<IPT>(from + taken);
  *pcb -= static_cast<ULONG>(taken);
  return written;
}

// Searches from pos - 1, because a line end at pos still belongs to the line it closes. In
// "ab\ncd", offset 2 gives 0 and offset 3 gives 3. At offset 0 the subtraction would wrap, so no
// search is made.
std::size_t lineStart(const std::string& text, std::size_t pos) {
  const auto nl = pos ? text.rfind('\n', pos - 1) : std::string::npos;
  return nl == std::string::npos ? 0 : nl + 1;
}

// True means the key is used up; false lets the window procedure pass it to the default handling.
bool editKey(HWND hwnd, MleState& st, const KeyEvent& key) {
  auto moveTo = [&](std::size_t pos) {
    st.cursor = std::min(pos, st.text.size());
    // With Shift held the anchor stays behind, which makes or extends a selection.
    if (!key.shift()) st.anchor = st.cursor;
  };
  auto replaceSelection = [&](std::string_view text) {
    // A read-only field drops the change, yet the key still counts as used.
    if (readOnly(hwnd)) return;
    const std::size_t first = std::min(st.anchor, st.cursor);
    // Erased before the insert so that the freed characters count as room: in a field filled to
    // its limit, typing over a selection still works.
    eraseRange(hwnd, st, first, std::max(st.anchor, st.cursor) - first);
    st.anchor = st.cursor = first + insertAt(hwnd, st, first, text);
  };
  if (key.fs & KC_VIRTUALKEY) {
    switch (key.vkey) {
      case VK_LEFT:
        moveTo(st.cursor ? st.cursor - 1 : 0);
        return true;
      case VK_RIGHT:
        moveTo(st.cursor + 1);
        return true;
      case VK_HOME:
        moveTo(lineStart(st.text, st.cursor));
        return true;
      case VK_END: {
        // With the cursor already on a line end the search finds it at once, so the cursor stays.
        const auto nl = st.text.find('\n', st.cursor);
        moveTo(nl == std::string::npos ? st.text.size() : nl);
        return true;
      }
      case VK_NEWLINE:
      case VK_ENTER:
        replaceSelection("\n");
        return true;
      case VK_TAB:
        // Left to the default handling, in step with WM_QUERYDLGCODE, which asks for Tab only
        // without this style.
        if (windowStyle(hwnd) & MLS_IGNORETAB) return false;
        replaceSelection("\t");
        return true;
      case VK_BACKSPACE:
        if (readOnly(hwnd)) return true;
        if (st.anchor != st.cursor) {
          replaceSelection("");
        } else if (st.cursor > 0) {
          eraseRange(hwnd, st, st.cursor - 1, 1);
          st.anchor = --st.cursor;
        }
        return true;
      case VK_DELETE:
        if (readOnly(hwnd)) return true;
        if (st.anchor != st.cursor)
          replaceSelection("");
        else
          eraseRange(hwnd, st, st.cursor, 1);
        return true;
      default:
        // A virtual key not listed here may still carry a character, so it goes on to the
        // printable test.
        break;
    }
  }
  if (key.printable()) {
    replaceSelection(std::string(1, static_cast<char>(key.ch)));
    return true;
  }
  return false;
}

}  // namespace

MRESULT MleWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) {
    // The first text is put in directly, not through insertAt, so creating the field sends no
    // MLN_CHANGE and leaves it unchanged.
    states().create(hwnd).text = importText(createText(mp2), MLFIE_CFTEXT);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
  MleState* sp = states().find(hwnd);
  if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  MleState& st = *sp;
  switch (msg) {
    case WM_DESTROY:
      states().destroy(hwnd);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_MLE | DLGC_WANTARROWS | DLGC_WANTENTER |
                        ((windowStyle(hwnd) & MLS_IGNORETAB) ? 0 : DLGC_WANTTAB));
    case WM_SETWINDOWPARAMS: {
      std::string text;
      if (!textFromParams(mp1, text)) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      // The old text goes first so the whole limit is free for the new one. Each of the two steps
      // notifies by itself if it changes anything.
      eraseRange(hwnd, st, 0, st.text.size());
      insertAt(hwnd, st, 0, importText(text, MLFIE_CFTEXT));
      st.anchor = st.cursor = 0;
      return mrBool(true);
    }
    case WM_QUERYWINDOWPARAMS: {
      const auto* wp = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
      // Only queries for the text or its length are answered here; others go to the default
      // handling.
      if (!wp || !(wp->fsStatus & (WPM_TEXT | WPM_CCHTEXT))) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      return answerTextQuery(mp1, st.text);
    }
    case WM_SETFOCUS:
      pm::win::notifyOwner(hwnd, SHORT1FROMMP(mp2) ? MLN_SETFOCUS : MLN_KILLFOCUS, MPFROMLONG(hwnd));
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1UP:
      return mrBool(true);
    case WM_CHAR: {
      const KeyEvent key = keyEvent(mp1, mp2);
      if (!key.up() && WinIsWindowEnabled(hwnd) && editKey(hwnd, st, key)) return mrBool(true);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    case MLM_SETTEXTLIMIT: {
      const LONG limit = static_cast<LONG>(LONGFROMMP(mp1));
      // A limit below the present length is refused and the old one stays, so setting a limit
      // never cuts text. A limit equal to the length is accepted and leaves no room.
      if (limit >= 0 && static_cast<std::size_t>(limit) < st.text.size()) return mrBool(false);
      st.limit = limit < 0 ? -1 : limit;
      return mrBool(true);
    }
    case MLM_QUERYTEXTLIMIT:
      return mrLong(st.limit);
    case MLM_SETREADONLY: {
      const bool previous = readOnly(hwnd);
      // The state lives in the window style, not in MleState, so a style set at creation and one
      // set here are read the same way.
      WinSetWindowBits(hwnd, QWL_STYLE, SHORT1FROMMP(mp1) ? MLS_READONLY : 0, MLS_READONLY);
      return mrBool(previous);
    }
    case MLM_QUERYREADONLY:
      return mrBool(readOnly(hwnd));
    case MLM_SETWRAP: {
      const bool previous = (windowStyle(hwnd) & MLS_WORDWRAP) != 0;
      WinSetWindowBits(hwnd, QWL_STYLE, SHORT1FROMMP(mp1) ? MLS_WORDWRAP : 0, MLS_WORDWRAP);
      return mrBool(previous);
    }
    case MLM_QUERYWRAP:
      return mrBool((windowStyle(hwnd) & MLS_WORDWRAP) != 0);
    case MLM_QUERYCHANGED:
      return mrBool(st.changed);
    case MLM_SETCHANGED: {
      const bool previous = st.changed;
      st.changed = SHORT1FROMMP(mp1) != 0;
      return mrBool(previous);
    }
    case MLM_QUERYTEXTLENGTH:
      return MRFROMLONG(st.text.size());
    case MLM_QUERYFORMATTEXTLENGTH: {
      const std::size_t first = iptParam(st, static_cast<LONG>(LONGFROMMP(mp1)));
      const LONG count = static_cast<LONG>(LONGFROMMP(mp2));
      const std::size_t n = count < 0 ? st.text.size() - first
                                      : std::min<std::size_t>(static_cast<std::size_t>(count), st.text.size() - first);
      // Counts bytes as exported, for sizing a buffer: where the format makes a line end two
      // bytes, 5 characters with one line end give 6.
      return MRFROMLONG(exportLength(std::string_view(st.text).substr(first, n), st.format));
    }
    case MLM_QUERYLINECOUNT:
      // An empty text has one line, and a line end at the very end opens another: "a\n" counts 2.
      return MRFROMLONG(1 + std::count(st.text.begin(), st.text.end(), '\n'));
    case MLM_CHARFROMLINE: {
      // mp1 = line (-1: the cursor's line) -> offset of its first character.
      const LONG line = static_cast<LONG>(LONGFROMMP(mp1));
      if (line < 0) return MRFROMLONG(lineStart(st.text, st.cursor));
      std::size_t at = 0;
      for (LONG k = 0; k < line; ++k) {
        const auto nl = st.text.find('\n', at);
        if (nl == std::string::npos) return mrLong(-1);
        at = nl + 1;
      }
      return MRFROMLONG(at);
    }
    case MLM_LINEFROMCHAR: {
      const std::size_t at = iptParam(st, static_cast<LONG>(LONGFROMMP(mp1)));
      // The number of line ends before the point is its line, counted from 0. A point on a line
      // end is still in the line it closes.
      return MRFROMLONG(std::count(st.text.begin(), st.text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    }
    case MLM_QUERYLINELENGTH: {
      // The length of the line holding the point, without its line end.
      const std::size_t start = lineStart(st.text, iptParam(st, static_cast<LONG>(LONGFROMMP(mp1))));
      const auto nl = st.text.find('\n', start);
      return MRFROMLONG((nl == std::string::npos ? st.text.size() : nl) - start);
    }
    case MLM_FORMAT:
      st.format = LONGFROMMP(mp1);
      return mrBool(true);
    case MLM_SETIMPORTEXPORT:
      // The pointer is kept, not the bytes, so the caller's buffer must stay valid for the imports
      // and exports that follow.
      st.transfer = static_cast<char*>(PVOIDFROMMP(mp1));
      st.transferSize = LONGFROMMP(mp2);
      return mrBool(st.transfer != nullptr);
    case MLM_IMPORT: {
      auto* pipt = static_cast<IPT*>(PVOIDFROMMP(mp1));
      // Never reads past the buffer, whatever length the message names.
      const ULONG cb = std::min<ULONG>(LONGFROMMP(mp2), st.transferSize);
      if (!pipt || !st.transfer) return MRFROMLONG(0);
      const std::size_t at = iptParam(st, *pipt);
      // n counts characters after line ends are translated and the limit is applied, so it can
      // differ from cb. Moving *pipt behind them lets the next import go on from there.
      const std::size_t n = insertAt(hwnd, st, at, importText(std::string_view(st.transfer, cb), st.format));
      *pipt = static_cast<IPT>(at + n);
      return MRFROMLONG(n);
    }
    case MLM_EXPORT:
      return MRFROMLONG(exportInto(st, static_cast<IPT*>(PVOIDFROMMP(mp1)), static_cast<ULONG*>(PVOIDFROMMP(mp2))));
    case MLM_DELETE: {
      // A negative start means the end of the text, so nothing is deleted and the answer is 0.
      const std::size_t first = iptParam(st, static_cast<LONG>(LONGFROMMP(mp1)));
      return MRFROMLONG(eraseRange(hwnd, st, first, LONGFROMMP(mp2)));
    }
    case MLM_INSERT: {
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp1));
      if (!text) return MRFROMLONG(0);
      // Replaces the selection as typing does, but without the read-only test: that style holds
      // back keys, not this message.
      const std::size_t first = std::min(st.anchor, st.cursor);
      eraseRange(hwnd, st, first, std::max(st.anchor, st.cursor) - first);
      const std::size_t n = insertAt(hwnd, st, first, importText(text, MLFIE_CFTEXT));
      st.anchor = st.cursor = first + n;
      return MRFROMLONG(n);
    }
    case MLM_SETSEL:
      // The order is kept, so the anchor may lie behind the cursor. As a negative point means the
      // end, 0 and -1 select the whole text.
      st.anchor = iptParam(st, static_cast<LONG>(LONGFROMMP(mp1)));
      st.cursor = iptParam(st, static_cast<LONG>(LONGFROMMP(mp2)));
      return mrBool(true);
    case MLM_QUERYSEL:
      switch (LONGFROMMP(mp1)) {
        case MLFQS_MINSEL:
          return MRFROMLONG(std::min(st.anchor, st.cursor));
        case MLFQS_MAXSEL:
          return MRFROMLONG(std::max(st.anchor, st.cursor));
        case MLFQS_ANCHORSEL:
          return MRFROMLONG(st.anchor);
        case MLFQS_CURSORSEL:
          return MRFROMLONG(st.cursor);
        default:
          // Packs both ends into 16 bits each. An offset above 65535 comes back whole from the
          // single queries above.
          return MRFROM2SHORT(static_cast<USHORT>(std::min(st.anchor, st.cursor)),
                              static_cast<USHORT>(std::max(st.anchor, st.cursor)));
      }
    case MLM_SETBACKCOLOR: {
      const LONG previous = st.backColor;
      st.backColor = static_cast<LONG>(LONGFROMMP(mp1));
      return mrLong(previous);
    }
    case MLM_QUERYBACKCOLOR:
      return mrLong(st.backColor);
    case MLM_SETTEXTCOLOR: {
      const LONG previous = st.textColor;
      st.textColor = static_cast<LONG>(LONGFROMMP(mp1));
      return mrLong(previous);
    }
    case MLM_QUERYTEXTCOLOR:
      return mrLong(st.textColor);
    case MLM_RESETUNDO:
    case MLM_DISABLEREFRESH:
    case MLM_ENABLEREFRESH:
      return mrBool(true);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace pm::controls
