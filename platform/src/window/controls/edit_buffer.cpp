/*
 * Edits a text through an anchor and a cursor, with the selection lying between them and empty
 * when they meet. Each operation leaves both within the text and the text within its limit, so
 * later ones can index without checking again.
 */
#include "window/controls/edit_buffer.h"

#include <algorithm>

#include "pm/win.h"

namespace pm::controls {

bool EditBuffer::assign(std::string_view text) {
  std::string cut(text.substr(0, std::min(text.size(), limit_)));
  const bool changed = cut != text_;
  text_ = std::move(cut);
  anchor_ = cursor_ = text_.size();
  return changed;
}

bool EditBuffer::setLimit(std::size_t limit) {
  limit_ = limit;
  if (text_.size() <= limit_) return false;
  text_.resize(limit_);
  anchor_ = std::min(anchor_, text_.size());
  cursor_ = std::min(cursor_, text_.size());
  return true;
}

void EditBuffer::select(std::size_t anchor, std::size_t cursor) {
  anchor_ = std::min(anchor, text_.size());
  cursor_ = std::min(cursor, text_.size());
}

bool EditBuffer::eraseSelection() {
  if (anchor_ == cursor_) return false;
  // Taken before the erase, as both ends of the selection must collapse to it afterwards.
  const std::size_t first = selFirst();
  text_.erase(first, selLast() - first);
  anchor_ = cursor_ = first;
  return true;
}

bool EditBuffer::type(char c) {
  if (anchor_ != cursor_) {
    // The typed character replaces the selection, so it always fits.
    eraseSelection();
    text_.insert(cursor_, 1, c);
  } else if (!insert_ && cursor_ < text_.size()) {
    // Overwriting keeps the length, so the limit is not checked; at the end of the text typing
    // inserts instead.
    text_[cursor_] = c;
  } else {
    if (text_.size() >= limit_) return false;
    text_.insert(cursor_, 1, c);
  }
  anchor_ = ++cursor_;
  return true;
}

bool EditBuffer::paste(std::string_view text) {
  // Works on a copy so that a refusal changes nothing: with limit 5, pasting "xyz" after "abc"
  // fails at the z and leaves "abc".
  EditBuffer trial = *this;
  for (char c : text)
    if (!trial.type(c)) return false;
  *this = std::move(trial);
  return true;
}

bool EditBuffer::backspace() {
  if (eraseSelection()) return true;
  if (cursor_ == 0) return false;
  text_.erase(--cursor_, 1);
  anchor_ = cursor_;
  return true;
}

bool EditBuffer::deleteForward() {
  if (eraseSelection()) return true;
  if (cursor_ >= text_.size()) return false;
  text_.erase(cursor_, 1);
  return true;
}

bool EditBuffer::clearSelection() { return eraseSelection(); }

void EditBuffer::moveCursor(std::size_t pos, bool extend) {
  cursor_ = std::min(pos, text_.size());
  if (!extend) anchor_ = cursor_;
}

bool EditBuffer::moveForKey(unsigned vkey, bool extend) {
  switch (vkey) {
    case VK_LEFT:
      // The position is unsigned, so stepping left from 0 would wrap round to the far end.
      moveCursor(cursor_ > 0 ? cursor_ - 1 : 0, extend);
      return true;
    case VK_RIGHT:
      moveCursor(cursor_ + 1, extend);
      return true;
    case VK_HOME:
      moveCursor(0, extend);
      return true;
    case VK_END:
      moveCursor(text_.size(), extend);
      return true;
    default:
      return false;
  }
}

}  // namespace pm::controls
