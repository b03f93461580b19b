// IEntryField: a single-line entry field window.
#pragma once

#include "uiclass/icontrol.h"
#include "uiclass/iresourceid.h"

class IEntryField : public IControl {
 public:
  using Style = unsigned long;  // WS_* and ES_* bits
  static Style defaultStyle();

  struct Range {
    unsigned long lower = 0;  // first selected position
    unsigned long upper = 0;  // one past the last; equal to lower when nothing is selected
    friend bool operator==(const Range&, const Range&) = default;
  };

  IEntryField(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle,
              Style style = defaultStyle());
  // A window object for an existing entry field.
  explicit IEntryField(HWND handle) : IControl(handle) {}

  using IWindow::text;
  IEntryField& setText(const char* text) override;
  virtual IEntryField& setText(const IResourceId& text);

  Range selectedRange() const;
  unsigned long cursorPosition() const;
  // Selects [lower, upper) with the cursor at `upper`.
  IEntryField& selectRange(const Range& range);
  // Selects from `anchor` to `cursor` (either order).
  IEntryField& setSelection(unsigned long anchor, unsigned long cursor);
  // An empty selection at `position`.
  IEntryField& setCursorPosition(unsigned long position);

  // Typed characters replace the character at the cursor instead of being inserted.
  IEntryField& enableOverwrite(bool overwrite = true);
  bool isOverwrite() const;

  unsigned long limit() const;
  IEntryField& setLimit(unsigned long limit);
};
