// The items of a list box (also the list of a combination box): texts,
// handles, selection, sorted insertion and search.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pm/base.h"

namespace pm::controls {

// Sorted insertion compares without regard to case (ASCII), then by bytes,
// and places an item after the items equal to it.
int compareForSort(std::string_view a, std::string_view b);

class ItemList {
 public:
  struct Item {
    std::string text;
    ULONG handle = 0;
    bool selected = false;
  };

  explicit ItemList(bool multipleSel) : multiple_(multipleSel) {}

  std::size_t size() const { return items_.size(); }
  bool multipleSel() const { return multiple_; }
  const Item& at(std::size_t i) const { return items_[i]; }
  Item& at(std::size_t i) { return items_[i]; }

  // where: an index, or LIT_END / LIT_SORTASCENDING / LIT_SORTDESCENDING.
  // Returns the index inserted at, or nothing for a bad position.
  std::optional<std::size_t> insert(LONG where, std::string_view text);
  bool erase(std::size_t i);
  void clear();

  // Selecting in a single-selection list deselects the other item.
  // Returns true when the selection changed.
  bool select(std::size_t i, bool on);
  bool deselectAll();
  // First selected index after `after` (nothing = from the start).
  std::optional<std::size_t> nextSelected(std::optional<std::size_t> after) const;

  // flags: LSS_*. Starts behind `start` (nothing = from the first) and wraps.
  std::optional<std::size_t> search(std::string_view text, USHORT flags, std::optional<std::size_t> start) const;

 private:
  std::vector<Item> items_;
  bool multiple_;
};

}  // namespace pm::controls
