/*
 * Wraps a list box control by turning calls into LM_ messages sent to its window. No items are
 * kept here: the control holds the texts and the selection, so each query asks it afresh. Indexes
 * are passed to it as 16-bit values, and those coming back are read as signed, which lets its
 * negative codes be told from positions.
 */
#include "uiclass/ilistbox.h"

#include <algorithm>

#include "pm/win.h"
#include "pm/win_controls.h"
#include "uiclass/iexception.h"

IListBox::Style IListBox::defaultStyle() { return WS_VISIBLE; }

IListBox::IListBox(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle, Style style) {
  create(id, WC_LISTBOX, "", style, parent, owner, rectangle);
}

unsigned long IListBox::count() const { return LONGFROMMR(WinSendMsg(handle(), LM_QUERYITEMCOUNT, nullptr, nullptr)); }

IListBox& IListBox::removeAll() {
  WinSendMsg(handle(), LM_DELETEALL, nullptr, nullptr);
  return *this;
}

unsigned long IListBox::addAsLast(const char* text) {
  // A null text is inserted as an empty item. The cast to SHORT keeps the sign of an error code,
  // which as an unsigned word would look like a large index.
  const auto index =
      static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(handle(), LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
                                                 MPFROMP(const_cast<char*>(text ? text : "")))));
  if (index < 0)
    throw IGUIError("LM_INSERTITEM", WinGetLastError(WinQueryAnchorBlock(handle())),
                    {"ILISTBOX", "IListBox::addAsLast(const char*)", __LINE__});
  return static_cast<unsigned long>(index);
}

IString IListBox::itemText(unsigned long index) const {
  const auto length = static_cast<LONG>(
      LONGFROMMR(WinSendMsg(handle(), LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(static_cast<USHORT>(index)), nullptr)));
  if (length <= 0) return IString();  // no such item (LIT_ERROR), or an empty one
  // One byte more than the text, for the terminator: a 5-character item gets a 6-byte buffer, and
  // the resize below drops the spare byte again.
  std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
  const auto copied = LONGFROMMR(
      WinSendMsg(handle(), LM_QUERYITEMTEXT,
                 MPFROM2SHORT(static_cast<USHORT>(index), static_cast<USHORT>(buffer.size())), MPFROMP(buffer.data())));
  buffer.resize(std::min<std::size_t>(copied, static_cast<std::size_t>(length)));
  return IString(std::move(buffer));
}

long IListBox::selection() const {
  // LIT_FIRST starts the search at the top, so with several items selected the lowest index is
  // returned.
  const auto index = static_cast<SHORT>(
      SHORT1FROMMR(WinSendMsg(handle(), LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)));
  return index < 0 ? notFound : index;
}

IListBox& IListBox::select(unsigned long index, bool selected) {
  WinSendMsg(handle(), LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(index)), MPFROMLONG(selected ? TRUE : FALSE));
  return *this;
}
