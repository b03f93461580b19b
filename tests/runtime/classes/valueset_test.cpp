// ZValueSet: the grid range of every setItem form, the errors it raises with
// their locations, resources as items, indexes and selection.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "classes_fixture.h"
#include "classes_test_ids.h"
#include "pm/driver_container.h"
#include "pm/win_valueset.h"
#include "uiclass/iexception.h"
#include "ztclass/zvalset.h"

namespace {

using classes_test::ClientTest;

// Checks ZValueSet against a real value set control: the wrapper's calls set items, and the
// fixture reads them back with VM_ messages sent straight to the control. An item is an IPair of
// row and column, both counted from 1. Two kinds of error are told apart: IInvalidParameter when
// the wrapper's own grid check fails, and IGUIError when the control refuses. The expected errors
// include file, function and line number, so these tests depend on the locations the class
// reports. Forms shared by two tests come from forms(), whose order matters.
constexpr USHORT kValueSet = 40;

class ValueSet : public ClientTest {
 protected:
  ZValueSet make(long rows, long columns) {
    return ZValueSet(kValueSet, client.get(), client.get(), IRectangle(0, 0, 200, 100), IPair(rows, columns));
  }
  // The attribute word carries more than the kind, so the mask keeps only the VIA_ bits that name
  // it.
  static USHORT kind(const ZValueSet& set, const IPair& item) {
    return SHORT1FROMMR(WinSendMsg(set.handle(), VM_QUERYITEMATTR, MPFROM2SHORT(item.first, item.second), nullptr)) &
           VIA_KINDMASK;
  }
  // With no text structure passed, the answer itself is the item's value: a handle, an RGB number
  // or a colour index.
  static ULONG value(const ZValueSet& set, const IPair& item) {
    return LONGFROMMR(WinSendMsg(set.handle(), VM_QUERYITEM, MPFROM2SHORT(item.first, item.second), nullptr));
  }
  // Text does not fit in a message result, so the control copies it into the buffer described by
  // VSTEXT, at most 64 bytes here.
  static std::string itemText(const ZValueSet& set, const IPair& item) {
    char buffer[64] = "";
    VSTEXT text{buffer, sizeof buffer};
    WinSendMsg(set.handle(), VM_QUERYITEM, MPFROM2SHORT(item.first, item.second), &text);
    return buffer;
  }
};

// Pairs one setItem form with the function name and line expected when its grid check fails, so
// one loop can test them all.
struct Form {
  const char* signature;
  unsigned long line;
  std::function<void(ZValueSet&, const IPair&)> set;
};

// The resource form must stay first: one test skips index 0 and matches the rest to its own list
// of lines by position. The first lambda captures the resource id by value because it is called
// after this function has returned.
std::vector<Form> forms() {
  const IResourceId string(CT_STR_ITEM, classes_test::testLibrary());
  return {
      {"ZValueSet::setItem(const IPair&,const IResourceId&)", 94,
       [string](ZValueSet& s, const IPair& p) { s.setItem(p, string); }},
      {"ZValueSet::setItem(const IPair&,const IBitmapHandle&)", 120,
       [](ZValueSet& s, const IPair& p) { s.setItem(p, IBitmapHandle(7)); }},
      {"ZValueSet::setItem(const IPair&,const IPointerHandle&)", 137,
       [](ZValueSet& s, const IPair& p) { s.setItem(p, IPointerHandle(8)); }},
      {"ZValueSet::setItem(const IPair&,const IColor&)", 153,
       [](ZValueSet& s, const IPair& p) { s.setItem(p, IColor(1, 2, 3)); }},
      {"ZValueSet::setItem(const IPair&,IColor::Color)", 169,
       [](ZValueSet& s, const IPair& p) { s.setItem(p, IColor::darkRed); }},
      {"ZValueSet::setItem(const IPair&,const char*)", 185, [](ZValueSet& s, const IPair& p) { s.setItem(p, "x"); }},
  };
}

TEST_F(ValueSet, EverySetItemFormChecksTheGrid) {
  ZValueSet set = make(3, 4);
  EXPECT_EQ(set.rowCount(), 3);
  EXPECT_EQ(set.columnCount(), 4);
  for (const Form& form : forms()) {
    // Includes both opposite corners of the 3 by 4 grid, so the limits themselves must be
    // accepted.
    for (const IPair& inside : {IPair(1, 1), IPair(3, 4), IPair(2, 1)})
      EXPECT_NO_THROW(form.set(set, inside)) << form.signature;
    // Each pair breaks one bound: row 0, row 4 of 3, column 0, column 5 of 4, and a negative row.
    // Row and column must therefore be checked separately.
    for (const IPair& outside : {IPair(0, 1), IPair(4, 1), IPair(1, 0), IPair(1, 5), IPair(-1, 2)}) {
      // A try block is used because the caught exception is examined further; reaching ADD_FAILURE
      // means nothing was thrown.
      try {
        form.set(set, outside);
        ADD_FAILURE() << form.signature << " accepted " << outside.first << "," << outside.second;
      } catch (const IInvalidParameter& e) {
        const bool resourceForm = form.line == 94;
        EXPECT_STREQ(e.text(), resourceForm ? "location > IPair(0,0) && location <= IPair(usRowCount,usColumnCount)"
                                            : "item > IPair(0,0) & item <= IPair(usRowCount, usColumnCount)");
        EXPECT_EQ(e.location().fileName, "ZVALSET");
        EXPECT_EQ(e.location().functionName, form.signature);
        EXPECT_EQ(e.location().lineNumber, form.line);
      }
    }
  }
}

TEST_F(ValueSet, EachFormSetsItsKindAndValue) {
  ZValueSet set = make(2, 3);
  set.setItem(IPair(1, 1), IBitmapHandle(7));
  set.setItem(IPair(1, 2), IPointerHandle(8));
  // The three parts differ so that a swapped order shows: 0x12, 0x34 and 0x56 must read back as
  // 0x123456.
  set.setItem(IPair(1, 3), IColor(0x12, 0x34, 0x56));
  set.setItem(IPair(2, 1), IColor::darkRed);
  set.setItem(IPair(2, 2), "two words");
  EXPECT_EQ(kind(set, IPair(1, 1)), VIA_BITMAP);
  EXPECT_EQ(value(set, IPair(1, 1)), 7u);
  EXPECT_EQ(kind(set, IPair(1, 2)), VIA_ICON);
  EXPECT_EQ(value(set, IPair(1, 2)), 8u);
  EXPECT_EQ(kind(set, IPair(1, 3)), VIA_RGB);
  EXPECT_EQ(value(set, IPair(1, 3)), 0x123456u);
  EXPECT_EQ(kind(set, IPair(2, 1)), VIA_COLORINDEX);
  EXPECT_EQ(value(set, IPair(2, 1)), static_cast<ULONG>(IColor::darkRed));
  EXPECT_EQ(kind(set, IPair(2, 2)), VIA_TEXT);
  EXPECT_EQ(itemText(set, IPair(2, 2)), "two words");
  // Sets the kind alone, without giving the item a value.
  set.setItemType(IPair(2, 3), ZValueSet::icon);
  EXPECT_EQ(kind(set, IPair(2, 3)), VIA_ICON);
}

TEST_F(ValueSet, AResourceIsABitmapAPointerOrAString) {
  ZValueSet set = make(1, 3);
  const IResourceLibrary library = classes_test::testLibrary();
  // The same call takes all three ids; the resource found under the id decides the item's kind.
  set.setItem(IPair(1, 1), IResourceId(CT_BITMAP, library));
  set.setItem(IPair(1, 2), IResourceId(CT_POINTER, library));
  set.setItem(IPair(1, 3), IResourceId(CT_STR_ITEM, library));
  EXPECT_EQ(kind(set, IPair(1, 1)), VIA_BITMAP);
  EXPECT_NE(value(set, IPair(1, 1)), 0u);
  EXPECT_EQ(kind(set, IPair(1, 2)), VIA_ICON);
  EXPECT_NE(value(set, IPair(1, 2)), 0u);
  EXPECT_EQ(kind(set, IPair(1, 3)), VIA_TEXT);
  EXPECT_EQ(itemText(set, IPair(1, 3)), "a string item");
  // The position is inside the grid, so the missing resource is what raises the error.
  EXPECT_THROW(set.setItem(IPair(1, 1), IResourceId(999, library)), IResourceNotFound);
}

TEST_F(ValueSet, ControlRefusalsRaiseGuiErrorsWithTheirLocations) {
  ZValueSet set = make(2, 2);
  try {
    // The row and column lie outside the 2 by 2 grid, yet the error is IGUIError: this method
    // leaves the refusal to the control, unlike setItem.
    set.setItemType(IPair(3, 3), ZValueSet::text);
    ADD_FAILURE() << "an item outside the control was accepted";
  } catch (const IGUIError& e) {
    EXPECT_STREQ(e.text(), "VM_SETITEMATTR");
    EXPECT_EQ(e.location().fileName, "ZVALSET");
    EXPECT_EQ(e.location().functionName, "ZValueSet::setItemType(const IPair&,ZValueSet::ItemType)");
    EXPECT_EQ(e.location().lineNumber, 232u);
  }
  try {
    set.selectItem(IPair(0, 1));
    ADD_FAILURE() << "an item outside the control was selected";
  } catch (const IGUIError& e) {
    EXPECT_STREQ(e.text(), "ZValueSet::selectItem");
    EXPECT_EQ(e.location().functionName, "ZValueSet::selectItem(const IPair&)");
    EXPECT_EQ(e.location().lineNumber, 264u);
  }
  try {
    // Zero rows make the creation of the control fail, so the constructor throws and no object
    // exists afterwards.
    ZValueSet empty(kValueSet + 1, client.get(), nullptr, IRectangle(0, 0, 10, 10), IPair(0, 3));
    ADD_FAILURE() << "a value set without rows was made";
  } catch (const IGUIError& e) {
    EXPECT_STREQ(e.text(), "IWindow::create");
    EXPECT_EQ(e.location().fileName, "ZVALSET");
    EXPECT_EQ(e.location().lineNumber, 66u);
  }
}

TEST_F(ValueSet, ARefusedItemRaisesTheGuiErrorOfItsForm) {
  ZValueSet set = make(2, 2);
  // Entry i - 1 belongs to form i, so 129 goes with the bitmap form. These are the lines of the
  // refused message, not those of the grid check.
  const unsigned long setLines[] = {129, 146, 162, 178, 194};
  const std::vector<Form> all = forms();
  for (std::size_t i = 1; i < all.size(); ++i) {
    // Armed again before every form. The item 1,1 passes the grid check, so the error can only
    // come from the refused message.
    pm::win::valueset::failSetItems(0, 1);
    try {
      all[i].set(set, IPair(1, 1));
      ADD_FAILURE() << all[i].signature << " ignored the refusal";
    } catch (const IGUIError& e) {
      EXPECT_STREQ(e.text(), "VM_SETITEM");
      EXPECT_EQ(e.location().fileName, "ZVALSET");
      EXPECT_EQ(e.location().functionName, all[i].signature);
      EXPECT_EQ(e.location().lineNumber, setLines[i - 1]);
    }
  }
  // The failure setting lives outside the value set, so it is switched off here before items are
  // accepted again.
  pm::win::valueset::failSetItems(0, 0);
  EXPECT_NO_THROW(set.setItem(IPair(1, 1), "accepted again"));
}

TEST_F(ValueSet, IndexesAndSelectionRoundTrip) {
  // The pair 65535, 65535 is the largest that fits 16 bits each; its index 65535 + 65536 * 65535
  // is 4294967295, the top of an unsigned 32-bit number.
  for (const IPair& item : {IPair(1, 1), IPair(3, 7), IPair(65535, 65535), IPair(9, 2)})
    EXPECT_EQ(ZValueSet::indexToItem(ZValueSet::itemToIndex(item)), item);
  // The row is the low half and the column the high half, so 3,2 gives 131075.
  EXPECT_EQ(ZValueSet::itemToIndex(IPair(3, 2)), 3u + 65536u * 2u);

  ZValueSet set = make(3, 2);
  EXPECT_EQ(set.selectedItem(), IPair(1, 1)) << "the control selects 1,1 when made";
  pm::driver::chooseValueSetItem(clientHandle, kValueSet, 3, 2);
  EXPECT_EQ(set.selectedItem(), IPair(3, 2));
  EXPECT_EQ(set.selectedIndex(), ZValueSet::itemToIndex(IPair(3, 2)));
  // Selecting the index just read must change nothing, which proves that both directions use the
  // same packing.
  set.selectIndex(set.selectedIndex());
  EXPECT_EQ(set.selectedItem(), IPair(3, 2));
  set.selectItem(IPair(2, 1));
  EXPECT_EQ(set.selectedIndex(), ZValueSet::itemToIndex(IPair(2, 1)));
}

TEST_F(ValueSet, AnAttachedValueSetTakesTheControlsGrid) {
  // The control is made directly with 4 rows and 2 columns, so the wrapper can learn the grid only
  // by asking the control.
  const VSCDATA grid{sizeof(VSCDATA), 4, 2};
  const HWND control = WinCreateWindow(clientHandle, WC_VALUESET, "", VS_TEXT | WS_VISIBLE, 0, 0, 100, 100,
                                       clientHandle, HWND_TOP, kValueSet, const_cast<VSCDATA*>(&grid), nullptr);
  ASSERT_NE(control, NULLHANDLE);
  {
    // The block ends this wrapper before the next one attaches; the control and its items must
    // outlive it.
    ZValueSet byId(kValueSet, client.get());
    EXPECT_EQ(byId.rowCount(), 4);
    EXPECT_EQ(byId.columnCount(), 2);
    byId.setItem(IPair(4, 2), "last");
    EXPECT_THROW(byId.setItem(IPair(5, 1), "below"), IInvalidParameter);
    EXPECT_THROW(byId.setItem(IPair(1, 3), "right"), IInvalidParameter);
  }
  ZValueSet byHandle{IWindowHandle(control)};
  EXPECT_EQ(byHandle.rowCount(), 4);
  // The text was set through the first wrapper, so reading it here shows that both worked on the
  // same control.
  EXPECT_EQ(itemText(byHandle, IPair(4, 2)), "last");
  EXPECT_THROW(byHandle.setItem(IPair(0, 1), IColor::blue), IInvalidParameter);
  EXPECT_THROW(ZValueSet(kValueSet + 1, client.get()), IInvalidParameter) << "no control with that id";
}

TEST_F(ValueSet, TheDefaultStyleIsTextItemsUntilSetOtherwise) {
  EXPECT_EQ(ZValueSet::classDefaultStyle(), ZValueSet::textItems | ZValueSet::Style(WS_VISIBLE));
  EXPECT_EQ(ZValueSet::defaultStyle(), ZValueSet::classDefaultStyle());
  // Class-wide, so it affects value sets made afterwards without a style of their own.
  ZValueSet::setDefaultStyle(ZValueSet::colorIndexItems | ZValueSet::itemBorder);
  ZValueSet later = make(1, 1);
  // The low 16 bits hold the control's own style; the mask removes the general window bits above
  // them.
  EXPECT_EQ(WinQueryWindowULong(later.handle(), QWL_STYLE) & 0xFFFF, VS_COLORINDEX | VS_ITEMBORDER);
  EXPECT_EQ(ZValueSet::classDefaultStyle(), ZValueSet::textItems | ZValueSet::Style(WS_VISIBLE));
  // Restores the default, which would otherwise carry over into later tests in the same process.
  ZValueSet::setDefaultStyle(ZValueSet::classDefaultStyle());
  const unsigned long bits[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200};
  const ZValueSet::Style styles[] = {ZValueSet::bitmapItems, ZValueSet::iconItems,       ZValueSet::textItems,
                                     ZValueSet::rgbItems,    ZValueSet::colorIndexItems, ZValueSet::controlBorder,
                                     ZValueSet::itemBorder,  ZValueSet::scaleGraphics,   ZValueSet::rightToLeft,
                                     ZValueSet::ownerDraw};
  // Both arrays run in the same order, and each style must be exactly one bit, from 0x1 for
  // bitmapItems to 0x200 for ownerDraw.
  for (std::size_t i = 0; i < std::size(bits); ++i) EXPECT_EQ(styles[i].asUnsignedLong(), bits[i]);
}

}  // namespace
