// The items of one menu window. Submenus are menu windows of their own; an
// item only names its submenu's window.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pm/base.h"

namespace pm::controls {

struct MenuEntry {
  USHORT id = 0;
  USHORT style = 0;
  USHORT attr = 0;
  std::string text;
  HWND submenu = 0;
  ULONG handle = 0;
};

class MenuItems {
 public:
  // position: an index or MIT_END. Returns the index inserted at.
  std::optional<std::size_t> insert(SHORT position, MenuEntry entry);
  std::optional<std::size_t> indexOf(USHORT id) const;
  MenuEntry* find(USHORT id);
  bool erase(std::size_t index);

  std::size_t size() const { return entries_.size(); }
  const std::vector<MenuEntry>& entries() const { return entries_; }
  MenuEntry& at(std::size_t i) { return entries_[i]; }

  USHORT defaultId = 0;

 private:
  std::vector<MenuEntry> entries_;
};

}  // namespace pm::controls
