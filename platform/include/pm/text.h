// Small text helpers shared by every layer: ASCII upper-casing and case-blind
// comparison (the platform's file names are ASCII), trimming blanks, and the
// bounded, terminated copy into a fixed-width field or a caller's buffer.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace pm::text {

// What the C runtime's isspace counts as blank.
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

constexpr bool equalsNoCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return upper(x) == upper(y); });
}

// `s` without the leading characters found in `blanks`.
constexpr std::string_view trimLeft(std::string_view s, std::string_view blanks = " ") {
  const auto first = s.find_first_not_of(blanks);
  return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

// `s` without the trailing characters found in `blanks`.
constexpr std::string_view trimRight(std::string_view s, std::string_view blanks = " ") {
  const auto last = s.find_last_not_of(blanks);
  return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

constexpr std::string_view trim(std::string_view s, std::string_view blanks = " ") {
  return trimLeft(trimRight(s, blanks), blanks);
}

// Copies at most out.size() - 1 characters of `text` and one zero into
// `out`, leaving the bytes behind the zero as they were (nothing when `out`
// is empty). -> the characters copied.
inline std::size_t copyTerminated(std::span<char> out, std::string_view text) {
  if (out.empty()) return 0;
  const std::size_t n = std::min(text.size(), out.size() - 1);
  if (n > 0) std::memcpy(out.data(), text.data(), n);  // an empty view may hold no data at all
  out[n] = '\0';
  return n;
}

// The same into a caller's buffer given by address and size, as the
// platform's calls take it; nothing for a null buffer.
inline std::size_t copyTerminated(char* out, std::size_t size, std::string_view text) {
  return out ? copyTerminated(std::span<char>(out, size), text) : 0;
}

// Copies at most field.size() - 1 characters of `text` into `field`,
// zero-filled behind them (nothing when the field is empty).
// -> whether the text was cut.
inline bool copy(std::span<char> field, std::string_view text) {
  if (field.empty()) return !text.empty();
  const std::size_t n = copyTerminated(field, text);
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), '\0');
  return n < text.size();
}

}  // namespace pm::text
