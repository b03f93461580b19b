// IString: the class library's byte string.
//
// Holds any bytes, embedded NULs included. Reads by index are bounds-checked:
// charAt() answers '\0' past the end, so callers that walk a mask and a text
// of different lengths never read outside either.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class IString {
 public:
  IString() = default;
  IString(const char* text) : bytes_(text ? text : "") {}  // NOLINT: implicit like a C string
  IString(const char* data, std::size_t length) : bytes_(data ? std::string(data, length) : std::string()) {}
  IString(std::string text) : bytes_(std::move(text)) {}  // NOLINT
  IString(std::string_view text) : bytes_(text) {}        // NOLINT
  // A string of `count` copies of `character` (template blanks).
  IString(std::size_t count, char character) : bytes_(count, character) {}

  std::size_t length() const { return bytes_.size(); }
  std::size_t size() const { return bytes_.size(); }
  bool isEmpty() const { return bytes_.empty(); }

  // The byte at `index`, or '\0' when `index` lies past the end.
  char charAt(std::size_t index) const { return index < bytes_.size() ? bytes_[index] : '\0'; }
  // Bounds-checked read; throws IInvalidRequest past the end.
  char operator[](std::size_t index) const;
  // Bounds-checked write; throws IInvalidRequest past the end.
  IString& setCharAt(std::size_t index, char character);

  // `count` bytes from `start`, padded with `pad` where the string is shorter.
  IString subString(std::size_t start, std::size_t count, char pad = ' ') const;
  // The unsigned decimal number at the front; reading stops at the first
  // non-digit, and no digits give 0.
  unsigned long asUnsigned() const;

  IString& operator+=(const IString& other) {
    bytes_ += other.bytes_;
    return *this;
  }
  friend IString operator+(IString left, const IString& right) { return left += right; }
  friend IString operator+(const char* left, const IString& right) { return IString(left) += right; }
  friend bool operator==(const IString& a, const IString& b) { return a.bytes_ == b.bytes_; }

  const char* c_str() const { return bytes_.c_str(); }
  operator const char*() const { return bytes_.c_str(); }  // NOLINT: the library converts implicitly
  const std::string& str() const { return bytes_; }

  // Character classes. Only the 7-bit letters and digits count, whatever the
  // host locale says, so every byte value is classified the same everywhere.
  static bool isDigit(int c) { return c >= '0' && c <= '9'; }
  static bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static bool isLetterOrDigit(int c) { return isLetter(c) || isDigit(c); }
  static bool isPrintable(int c) { return c >= 32 && c <= 126; }
  static char upperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

 private:
  std::string bytes_;
};
