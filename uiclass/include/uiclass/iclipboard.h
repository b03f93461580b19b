// IClipboard: the window system's clipboard, for text.
#pragma once

#include "uiclass/istring.h"

class IClipboard {
 public:
  IClipboard() = default;

  bool hasText() const;
  // The clipboard's text; empty when it holds none.
  IString text() const;
  IClipboard& setText(const char* text);
  IClipboard& empty();
};
