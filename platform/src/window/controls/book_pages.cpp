/*
 * Keeps notebook pages in a vector whose order is the order of the book. Callers name pages by id,
 * and indexOf turns an id into a position by a linear scan on each call, so positions may shift
 * while ids stay the same. Lookups that fail return an empty optional, null, false or 0, depending
 * on the method.
 */
#include "window/controls/book_pages.h"

#include "pm/win_controls.h"

namespace pm::controls {

std::optional<std::size_t> BookPages::indexOf(ULONG id) const {
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].id == id) return i;
  return std::nullopt;
}

std::optional<ULONG> BookPages::insert(ULONG reference, USHORT style, USHORT order) {
  std::size_t pos;
  if (order == BKA_FIRST) {
    pos = 0;
  } else if (order == BKA_LAST) {
    pos = pages_.size();
  } else if (order == BKA_NEXT || order == BKA_PREV) {
    const auto ref = indexOf(reference);
    if (!ref) return std::nullopt;
    // Inserting at the reference's own position pushes it back. With the reference at 1, BKA_NEXT
    // inserts at 2 and BKA_PREV at 1.
    pos = order == BKA_NEXT ? *ref + 1 : *ref;
  } else {
    return std::nullopt;
  }
  Page page;
  // The counter is not reset by clear, so ids from before a clear are not handed out again
  // straight after it.
  page.id = nextId_++;
  page.style = style;
  pages_.insert(pages_.begin() + static_cast<std::ptrdiff_t>(pos), page);
  return page.id;
}

bool BookPages::erase(ULONG id) {
  const auto i = indexOf(id);
  if (!i) return false;
  pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(*i));
  return true;
}

void BookPages::clear() {
  pages_.clear();
  top_ = 0;
}

// The pointer leads into the vector, so the next insert, erase or clear may invalidate it.
BookPages::Page* BookPages::find(ULONG id) {
  const auto i = indexOf(id);
  return i ? &pages_[*i] : nullptr;
}

const BookPages::Page* BookPages::find(ULONG id) const {
  const auto i = indexOf(id);
  return i ? &pages_[*i] : nullptr;
}

ULONG BookPages::query(ULONG reference, USHORT direction, USHORT kind) const {
  auto fits = [kind](const Page& p) { return kind == 0 || (p.style & kind) != 0; };
  // Signed, so that a backward walk can step to -1 and end. For an empty book BKA_LAST starts at
  // -1 and the loop does not run.
  const auto n = static_cast<std::ptrdiff_t>(pages_.size());
  std::ptrdiff_t from = 0, step = 1;
  switch (direction) {
    case BKA_TOP:
      return top_;
    case BKA_FIRST:
      from = 0;
      break;
    case BKA_LAST:
      from = n - 1;
      step = -1;
      break;
    case BKA_NEXT:
    case BKA_PREV: {
      const auto ref = indexOf(reference);
      if (!ref) return 0;
      step = direction == BKA_NEXT ? 1 : -1;
      from = static_cast<std::ptrdiff_t>(*ref) + step;
      break;
    }
    default:
      return 0;
  }
  for (std::ptrdiff_t i = from; i >= 0 && i < n; i += step)
    if (fits(pages_[static_cast<std::size_t>(i)])) return pages_[static_cast<std::size_t>(i)].id;
  return 0;
}

}  // namespace pm::controls
