// The list box window object, the handle values and the palette colours.
#include <gtest/gtest.h>

#include "pm/driver_controls.h"
#include "pm/win.h"
#include "testsupport/pm_thread.h"
#include "uiclass/icolor.h"
#include "uiclass/ihandle.h"
#include "uiclass/ilistbox.h"

namespace {

TEST(ListBox, AddsReadsAndSelectsItemsAndAnswersEmptyForAMissingOne) {
  // Declared before the list box, so that it is destroyed after it.
  zttest::PmThread thread;
  IListBox list(20, nullptr, nullptr, IRectangle(0, 0, 100, 100));
  EXPECT_EQ(list.count(), 0u);
  EXPECT_EQ(list.selection(), IListBox::notFound);
  EXPECT_EQ(list.addAsLast("first"), 0u);
  // An empty text still makes a real item: it takes index 1 and the next one gets 2.
  EXPECT_EQ(list.addAsLast(""), 1u);
  EXPECT_EQ(list.addAsLast("third item"), 2u);
  EXPECT_EQ(list.itemText(0).str(), "first");
  EXPECT_EQ(list.itemText(1).str(), "");
  EXPECT_EQ(list.itemText(2).str(), "third item");
  // A missing item reads the same as the empty item 1, so callers must use count to tell them
  // apart.
  EXPECT_EQ(list.itemText(7).str(), "") << "no such item";
  list.select(2);
  EXPECT_EQ(list.selection(), 2);
  list.removeAll();
  EXPECT_EQ(list.count(), 0u);
  EXPECT_EQ(list.selection(), IListBox::notFound);
}

TEST(Handles, SystemPointersAreTheSharedOnesAndHandlesCompareByValue) {
  zttest::PmThread thread;
  const ISystemPointerHandle wait(ISystemPointerHandle::wait);
  // FALSE asks for the system's shared pointer and not for a copy, which would have a handle of
  // its own and fail the comparison.
  EXPECT_EQ(wait.asHPOINTER(), WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE));
  // The two objects are built separately and one is converted to the base type; they are equal
  // because they hold the same handle value.
  EXPECT_EQ(IPointerHandle(wait), ISystemPointerHandle(ISystemPointerHandle::wait));
  EXPECT_FALSE(IPointerHandle().isValid());
  EXPECT_FALSE(IBitmapHandle().isValid());
  EXPECT_FALSE(IWindowHandle().isValid());
  EXPECT_TRUE(IWindowHandle(HWND_DESKTOP).isValid());
}

TEST(Colors, RgbValuesAndThePaletteIndexes) {
  // Red is the highest byte: 0x12 shifted by 16, 0x34 shifted by 8 and 0x56 combine to 0x123456.
  EXPECT_EQ(IColor(0x12, 0x34, 0x56).asRGBLong(), 0x123456u);
  const struct {
    IColor::Color index;
    unsigned long rgb;
  } palette[] = {{IColor::white, 0xFFFFFF}, {IColor::black, 0x000000},    {IColor::blue, 0x0000FF},
                 {IColor::red, 0xFF0000},   {IColor::darkGray, 0x808080}, {IColor::paleGray, 0xCCCCCC}};
  for (const auto& p : palette) EXPECT_EQ(IColor(p.index).asRGBLong(), p.rgb) << p.index;
  // The enumerators must keep the numbers of the CLR_ constants of Presentation Manager.
  EXPECT_EQ(IColor::darkRed, CLR_DARKRED);
  EXPECT_EQ(IColor::paleGray, CLR_PALEGRAY);
  EXPECT_EQ(IColor::white, CLR_WHITE);
}

}  // namespace
