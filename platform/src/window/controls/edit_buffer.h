// The editing state shared by the entry field and the entry part of a
// combination box: text, limit, selection, cursor, insert/overwrite mode.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pm::controls {

class EditBuffer {
 public:
  explicit EditBuffer(std::size_t limit) : limit_(limit) {}

  const std::string& text() const { return text_; }
  std::size_t limit() const { return limit_; }
  std::size_t anchor() const { return anchor_; }
  std::size_t cursor() const { return cursor_; }
  std::size_t selFirst() const { return anchor_ < cursor_ ? anchor_ : cursor_; }
  std::size_t selLast() const { return anchor_ < cursor_ ? cursor_ : anchor_; }
  bool insertMode() const { return insert_; }
  void setInsertMode(bool on) { insert_ = on; }

  // Replaces the whole text, cut to the limit; the cursor goes to the end.
  // Returns true when the text changed.
  bool assign(std::string_view text);
  // Sets the limit; a longer text is cut. Returns true when the text changed.
  bool setLimit(std::size_t limit);
  void select(std::size_t anchor, std::size_t cursor);

  // Typing: replaces the selection, or inserts/overwrites at the cursor.
  // Returns false (nothing changes) when the character does not fit.
  bool type(char c);
  // A paste: the text as typed character by character at the selection or
  // the cursor, taken whole or not at all (false: it does not fit).
  bool paste(std::string_view text);
  std::string selectedText() const { return text_.substr(selFirst(), selLast() - selFirst()); }
  bool backspace();
  bool deleteForward();
  bool clearSelection();
  void moveCursor(std::size_t pos, bool extend);
  // The cursor keys (Left, Right, Home, End), extending the selection when
  // `extend`: false for any other virtual key.
  bool moveForKey(unsigned vkey, bool extend);

 private:
  bool eraseSelection();

  std::string text_;
  std::size_t limit_;
  std::size_t anchor_ = 0;
  std::size_t cursor_ = 0;
  bool insert_ = true;
};

}  // namespace pm::controls
