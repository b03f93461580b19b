// The pages of a notebook control: order, styles, texts, page windows and
// the top page.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "pm/base.h"

namespace pm::controls {

class BookPages {
 public:
  struct Page {
    ULONG id = 0;
    USHORT style = 0;
    std::string tabText;
    std::string statusText;
    HBITMAP tabBitmap = 0;
    HWND window = 0;
    ULONG data = 0;
  };

  // order: BKA_FIRST, BKA_LAST, BKA_NEXT or BKA_PREV (relative to `reference`).
  // Returns the new page id (never 0), or nothing for a bad order or reference.
  std::optional<ULONG> insert(ULONG reference, USHORT style, USHORT order);
  bool erase(ULONG id);
  void clear();

  Page* find(ULONG id);
  const Page* find(ULONG id) const;
  std::size_t size() const { return pages_.size(); }
  const std::vector<Page>& pages() const { return pages_; }

  ULONG top() const { return top_; }
  void setTop(ULONG id) { top_ = id; }

  // BKA_FIRST / LAST / NEXT / PREV / TOP, optionally only pages with the
  // tab kind in `kind` (BKA_MAJOR / BKA_MINOR, 0 = any). 0 when none.
  ULONG query(ULONG reference, USHORT direction, USHORT kind) const;

 private:
  std::optional<std::size_t> indexOf(ULONG id) const;

  std::vector<Page> pages_;
  ULONG nextId_ = 1;
  ULONG top_ = 0;
};

}  // namespace pm::controls
