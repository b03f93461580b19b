/*
 * Converts text between the field's LF line ends and the line ends of an import or export. One
 * test of the format decides whether anything is translated, and exportText reserves its buffer
 * from exportLength, so the two must agree.
 */
#include "window/controls/mle_text.h"

#include <algorithm>

#include "pm/dos.h"
#include "pm/win_controls.h"

namespace pm::controls {

namespace {
bool translates(ULONG format) { return format != MLFIE_NOTRANS; }
}  // namespace

std::string importText(std::string_view bytes, ULONG format) {
  return translates(format) ? pm::dos::foldCrLf(bytes) : std::string(bytes);
}

std::string exportText(std::string_view text, ULONG format) {
  if (!translates(format)) return std::string(text);
  std::string out;
  out.reserve(exportLength(text, format));
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::size_t exportLength(std::string_view text, ULONG format) {
  if (!translates(format)) return text.size();
  // Each LF gains a CR: "a\nb" counts 3 + 1 = 4 bytes.
  return text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace pm::controls
