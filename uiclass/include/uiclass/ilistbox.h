// IListBox: a list box window; items are texts addressed by index from 0.
#pragma once

#include "uiclass/icontrol.h"

class IListBox : public IControl {
 public:
  using Style = unsigned long;  // WS_* and LS_* bits
  static Style defaultStyle();
  static constexpr long notFound = -1;

  IListBox(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle,
           Style style = defaultStyle());
  // A window object for an existing list box.
  explicit IListBox(HWND handle) : IControl(handle) {}

  unsigned long count() const;
  IListBox& removeAll();
  // The index the item got; throws IGUIError when the list refuses it.
  unsigned long addAsLast(const char* text);
  // The item's text; empty when there is no such item.
  IString itemText(unsigned long index) const;
  // The first selected index, or notFound.
  long selection() const;
  IListBox& select(unsigned long index, bool select = true);
};
