/*
 * Keeps the items in display order, so an item's position is its index in the vector, and
 * inserting or erasing shifts those behind it.
 */
#include "window/controls/menu_items.h"

#include "pm/win_controls.h"

namespace pm::controls {

std::optional<std::size_t> MenuItems::insert(SHORT position, MenuEntry entry) {
  std::size_t pos;
  if (position == MIT_END) {
    pos = entries_.size();
  } else if (position >= 0 && static_cast<std::size_t>(position) <= entries_.size()) {
    // The size itself is allowed and appends: with 3 items, 0 to 3 are good positions and 4 is
    // refused.
    pos = static_cast<std::size_t>(position);
  } else {
    return std::nullopt;
  }
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(entry));
  return pos;
}

// The first match wins. Separators with id 0 are passed over, so a search for 0 does not stop at
// one.
std::optional<std::size_t> MenuItems::indexOf(USHORT id) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].id == id && !(entries_[i].style & MIS_SEPARATOR && id == 0)) return i;
  return std::nullopt;
}

// The pointer goes into the vector and is good until the next insert or erase.
MenuEntry* MenuItems::find(USHORT id) {
  const auto i = indexOf(id);
  return i ? &entries_[*i] : nullptr;
}

bool MenuItems::erase(std::size_t index) {
  if (index >= entries_.size()) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

}  // namespace pm::controls
