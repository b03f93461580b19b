/*
 * Moves text between message parameters and the controls' own strings. Incoming text is copied
 * into std::string, so a control does not depend on the sender's buffer after the message.
 * Outgoing text is bounded by the size the caller gives.
 */
#include "window/controls/control_support.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "pm/text.h"

namespace pm::controls {

ULONG copyOut(std::string_view text, ULONG cchMax, char* buffer) {
  return static_cast<ULONG>(pm::text::copyTerminated(buffer, cchMax, text));
}

bool textFromParams(MPARAM mp1, std::string& text) {
  const auto* wp = static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1));
  if (!wp || !(wp->fsStatus & WPM_TEXT)) return false;
  if (!wp->pszText) {
    text.clear();
  } else if (wp->fsStatus & WPM_CCHTEXT) {
    // cchText is an upper bound, and an earlier terminator still ends the text: "hello" with 3
    // gives "hel", with 10 "hello".
    text.assign(wp->pszText, strnlen(wp->pszText, wp->cchText));
  } else {
    text.assign(wp->pszText);
  }
  return true;
}

MRESULT answerTextQuery(MPARAM mp1, std::string_view text) {
  auto* wp = static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1));
  if (!wp) return mrBool(false);
  if (wp->fsStatus & WPM_TEXT) {
    // cchText carries the buffer size in and copyOut's result back out, so the size is lost after
    // this line.
    wp->cchText = copyOut(text, wp->cchText, wp->pszText);
  } else if (wp->fsStatus & WPM_CCHTEXT) {
    wp->cchText = static_cast<ULONG>(text.size());
  }
  return mrBool(true);
}

bool hasMnemonic(HWND hwnd, MPARAM mp1) {
  char text[256] = {};
  WinQueryWindowText(hwnd, sizeof text, text);
  const int wanted = std::tolower(SHORT1FROMMP(mp1) & 0xFF);
  // Testing p[1] ends the search at a tilde that closes the text. "E~xit" matches x or X.
  for (const char* p = std::strchr(text, '~'); p && p[1]; p = std::strchr(p + 1, '~'))
    if (std::tolower(static_cast<unsigned char>(p[1])) == wanted) return true;
  return false;
}

std::string createText(MPARAM mp2) {
  const auto* cs = static_cast<const CREATESTRUCT*>(PVOIDFROMMP(mp2));
  return cs && cs->pszText ? std::string(cs->pszText) : std::string();
}

}  // namespace pm::controls
