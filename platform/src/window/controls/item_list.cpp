/*
 * Holds the items of a list in display order, with their selection, and finds them by text. Items
 * are known by position, so inserting or erasing shifts the positions after it. Sorted insertion
 * and search both ignore case through fold(), though sorting falls back on case to break ties and
 * a search can ask for exact case.
 */
#include "window/controls/item_list.h"

#include <algorithm>
#include <cctype>

#include "pm/win_controls.h"

namespace pm::controls {

namespace {

// tolower is undefined for negative values other than EOF, which a plain char may hold.
char fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool equalFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

bool matches(std::string_view item, std::string_view text, USHORT flags) {
  const bool cs = (flags & LSS_CASESENSITIVE) != 0;
  auto eq = [cs](std::string_view a, std::string_view b) { return cs ? a == b : equalFolded(a, b); };
  // The prefix flag wins when the substring flag is set too.
  if (flags & LSS_PREFIX) return item.size() >= text.size() && eq(item.substr(0, text.size()), text);
  if (flags & LSS_SUBSTRING) {
    if (text.empty()) return true;
    // Adding on the left avoids an unsigned underflow when the text is longer than the item.
    for (std::size_t i = 0; i + text.size() <= item.size(); ++i)
      if (eq(item.substr(i, text.size()), text)) return true;
    return false;
  }
  return eq(item, text);
}

}  // namespace

int compareForSort(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char x = fold(a[i]), y = fold(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Texts that differ only in case still get a fixed order, "Apple" before "apple"; 0 is left for
  // identical ones.
  return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
}

std::optional<std::size_t> ItemList::insert(LONG where, std::string_view text) {
  std::size_t pos;
  if (where == LIT_END) {
    pos = items_.size();
  } else if (where == LIT_SORTASCENDING) {
    // Needs a list already in this order. The new item goes behind identical ones: "b" into a, b,
    // c lands at position 2.
    auto it = std::upper_bound(items_.begin(), items_.end(), text,
                               [](std::string_view t, const Item& item) { return compareForSort(t, item.text) < 0; });
    pos = static_cast<std::size_t>(it - items_.begin());
  } else if (where == LIT_SORTDESCENDING) {
    auto it = std::upper_bound(items_.begin(), items_.end(), text,
                               [](std::string_view t, const Item& item) { return compareForSort(t, item.text) > 0; });
    // A position equal to the size is allowed and appends.
    pos = static_cast<std::size_t>(it - items_.begin());
  } else if (where >= 0 && static_cast<std::size_t>(where) <= items_.size()) {
    pos = static_cast<std::size_t>(where);
  } else {
    return std::nullopt;
  }
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(pos), Item{std::string(text), 0, false});
  return pos;
}

bool ItemList::erase(std::size_t i) {
  if (i >= items_.size()) return false;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}

void ItemList::clear() { items_.clear(); }

bool ItemList::select(std::size_t i, bool on) {
  if (i >= items_.size()) return false;
  // Reports a change of any item's flag, so selecting an item that is already selected returns
  // false unless another had to be cleared.
  bool changed = items_[i].selected != on;
  if (on && !multiple_) {
    for (std::size_t k = 0; k < items_.size(); ++k)
      if (k != i && items_[k].selected) {
        items_[k].selected = false;
        changed = true;
      }
  }
  items_[i].selected = on;
  return changed;
}

bool ItemList::deselectAll() {
  bool changed = false;
  for (auto& item : items_) {
    changed |= item.selected;
    item.selected = false;
  }
  return changed;
}

std::optional<std::size_t> ItemList::nextSelected(std::optional<std::size_t> after) const {
  // Starts behind the given item, so passing each result back in visits the selected items once,
  // in order.
  for (std::size_t i = after ? *after + 1 : 0; i < items_.size(); ++i)
    if (items_[i].selected) return i;
  return std::nullopt;
}

std::optional<std::size_t> ItemList::search(std::string_view text, USHORT flags,
                                            std::optional<std::size_t> start) const {
  const std::size_t n = items_.size();
  // The search begins after the start item and wraps, trying that item last: with 4 items and
  // start 2 the order is 3, 0, 1, 2. A start out of range begins at 0.
  const std::size_t first = start && *start < n ? *start + 1 : 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (first + k) % n;
    if (matches(items_[i].text, text, flags)) return i;
  }
  return std::nullopt;
}

}  // namespace pm::controls
