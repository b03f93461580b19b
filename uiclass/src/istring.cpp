/*
 * Checked indexing, padded slicing and decimal parsing for the byte string.
 */
#include "uiclass/istring.h"

#include "uiclass/iexception.h"

char IString::operator[](std::size_t index) const {
  if (index >= bytes_.size()) throw IInvalidRequest("IString index out of range");
  return bytes_[index];
}

IString& IString::setCharAt(std::size_t index, char character) {
  if (index >= bytes_.size()) throw IInvalidRequest("IString index out of range");
  bytes_[index] = character;
  return *this;
}

IString IString::subString(std::size_t start, std::size_t count, char pad) const {
  std::string part(count, pad);
  // Copies over the padding: subString(3, 4) of "hello" gives "lo" and two pads.
  for (std::size_t i = 0; i < count && start + i < bytes_.size(); ++i) part[i] = bytes_[start + i];
  return IString(std::move(part));
}

unsigned long IString::asUnsigned() const {
  unsigned long value = 0;
  for (char c : bytes_) {
    if (!isDigit(c)) break;
    // "12a" goes 1, 12, then stops at the letter. A value too large wraps around without an error.
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value;
}
