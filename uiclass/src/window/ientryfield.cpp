/*
 * An entry field driven by messages: each query or change is sent to the window, and no copy of
 * its state is kept here. The selection calls all end in setSelection.
 */
#include "uiclass/ientryfield.h"

#include "pm/win.h"
#include "pm/win_controls.h"

IEntryField::Style IEntryField::defaultStyle() { return WS_VISIBLE | ES_MARGIN | ES_AUTOSCROLL; }

IEntryField::IEntryField(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle, Style style) {
  create(id, WC_ENTRYFIELD, "", style, parent, owner, rectangle);
}

IEntryField& IEntryField::setText(const char* text) {
  // The qualified name matters: a plain setText would call this same method without end.
  IWindow::setText(text);
  return *this;
}

IEntryField& IEntryField::setText(const IResourceId& text) {
  // A missing string throws IResourceNotFound before the field's text is touched.
  return setText(text.resourceLibrary().loadString(text.id()));
}

IEntryField::Range IEntryField::selectedRange() const {
  const MRESULT sel = WinSendMsg(handle(), EM_QUERYSEL, nullptr, nullptr);
  // Both ends come packed in one result, the first in the low 16 bits: 0x00050002 gives 2 and 5.
  return {SHORT1FROMMR(sel), static_cast<unsigned long>(LONGFROMMR(sel) >> 16)};
}

unsigned long IEntryField::cursorPosition() const {
  return LONGFROMMR(WinSendMsg(handle(), EM_QUERYCURSOR, nullptr, nullptr));
}

IEntryField& IEntryField::setSelection(unsigned long anchor, unsigned long cursor) {
  // The message carries two 16-bit halves, so only the low 16 bits of each position are sent.
  WinSendMsg(handle(), EM_SETSEL, MPFROM2SHORT(static_cast<USHORT>(anchor), static_cast<USHORT>(cursor)), nullptr);
  return *this;
}

IEntryField& IEntryField::selectRange(const Range& range) { return setSelection(range.lower, range.upper); }

// Equal ends select nothing, which leaves just the cursor moved.
IEntryField& IEntryField::setCursorPosition(unsigned long position) { return setSelection(position, position); }

IEntryField& IEntryField::enableOverwrite(bool overwrite) {
  // The window keeps insert mode, the opposite of overwrite, so the flag is inverted here and
  // again in isOverwrite().
  WinSendMsg(handle(), EM_SETINSERTMODE, MPFROMLONG(overwrite ? FALSE : TRUE), nullptr);
  return *this;
}

bool IEntryField::isOverwrite() const {
  return !LONGFROMMR(WinSendMsg(handle(), EM_QUERYINSERTMODE, nullptr, nullptr));
}

unsigned long IEntryField::limit() const {
  return LONGFROMMR(WinSendMsg(handle(), EM_QUERYTEXTLIMIT, nullptr, nullptr));
}

IEntryField& IEntryField::setLimit(unsigned long limit) {
  WinSendMsg(handle(), EM_SETTEXTLIMIT, MPFROMLONG(limit), nullptr);
  return *this;
}
