/*
 * Moves text to and from the system clipboard. Since text() answers an empty string when there is
 * no text, hasText() is needed to tell the two apart.
 */
#include "uiclass/iclipboard.h"

#include "pm/win.h"

bool IClipboard::hasText() const { return pm::win::clipboardText().has_value(); }

IString IClipboard::text() const { return IString(pm::win::clipboardText().value_or(std::string())); }

IClipboard& IClipboard::setText(const char* text) {
  // Null is stored as an empty text, which is a different call from empty().
  pm::win::setClipboardText(text ? text : "");
  return *this;
}

IClipboard& IClipboard::empty() {
  pm::win::emptyClipboard();
  return *this;
}
