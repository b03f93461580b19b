// ZValueSet: the platform's value set control, a grid of items showing a
// text, an icon, a bitmap or a colour. Items are addressed by (row, column),
// both counted from 1; an index holds the row in its low and the column in
// its high 16 bits.
#pragma once

#include "uiclass/icolor.h"
#include "uiclass/icontrol.h"
#include "uiclass/ihandle.h"
#include "uiclass/iresourceid.h"

class ZValueSet : public IControl {
 public:
  class Style {
   public:
    constexpr explicit Style(unsigned long bits) : bits_(bits) {}
    constexpr unsigned long asUnsignedLong() const { return bits_; }
    friend constexpr Style operator|(Style a, Style b) { return Style(a.bits_ | b.bits_); }
    friend constexpr bool operator==(Style, Style) = default;

   private:
    unsigned long bits_;
  };

  static const Style bitmapItems;      // 0x1
  static const Style iconItems;        // 0x2
  static const Style textItems;        // 0x4
  static const Style rgbItems;         // 0x8
  static const Style colorIndexItems;  // 0x10
  static const Style controlBorder;    // 0x20
  static const Style itemBorder;       // 0x40
  static const Style scaleGraphics;    // 0x80
  static const Style rightToLeft;      // 0x100
  static const Style ownerDraw;        // 0x200

  // Text items, visible.
  static const Style& classDefaultStyle();
  // The style constructions use when given none: the class default until
  // setDefaultStyle sets another.
  static Style defaultStyle();
  static void setDefaultStyle(const Style& style);

  enum ItemType { text = 0, icon = 1, bitmap = 2, rgbColor = 3, colorIndex = 4 };

  // Creates the control with its grid; throws IGUIError when the window
  // system refuses it.
  ZValueSet(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle, const IPair& rowsAndColumns,
            const Style& style = defaultStyle());
  // Attach to an existing control (a dialog's value set); the grid is the
  // control's own.
  ZValueSet(unsigned long id, IWindow* parent);
  explicit ZValueSet(const IWindowHandle& handle);

  unsigned short rowCount() const { return usRowCount; }
  unsigned short columnCount() const { return usColumnCount; }

  // Each form checks that the item lies in the grid (IInvalidParameter) and
  // raises IGUIError when the control refuses the item.
  // The resource is tried as a bitmap, then as a pointer, then as a string.
  ZValueSet& setItem(const IPair& location, const IResourceId& resource);
  ZValueSet& setItem(const IPair& item, const IBitmapHandle& bitmap);
  ZValueSet& setItem(const IPair& item, const IPointerHandle& pointer);
  ZValueSet& setItem(const IPair& item, const IColor& color);
  ZValueSet& setItem(const IPair& item, IColor::Color color);
  ZValueSet& setItem(const IPair& item, const char* text);
  ZValueSet& setItemType(const IPair& item, ItemType type);

  static unsigned long itemToIndex(const IPair& item);
  static IPair indexToItem(unsigned long index);

  IPair selectedItem() const;
  unsigned long selectedIndex() const;
  ZValueSet& selectItem(const IPair& item);
  ZValueSet& selectIndex(unsigned long index);

 protected:
  unsigned short usRowCount = 0;
  unsigned short usColumnCount = 0;

 private:
  void readGrid();
  bool inGrid(const IPair& item) const;
  void checkRange(const IPair& item, const char* expression, const char* function, unsigned long line) const;
  void send(unsigned long message, const IPair& item, IEventParameter value, const char* function, unsigned long line);
};
