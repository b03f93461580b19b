#include "window/controls/mle_text.h"

#include <algorithm>

#include "pm/win_controls.h"

namespace pm::controls {

namespace {
bool translates(ULONG format) { return format != MLFIE_NOTRANS; }
}  // namespace

std::string importText(std::string_view bytes, ULONG format) {
  if (!translates(format)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out += bytes[i];
  }
  return out;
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
  return text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace pm::controls
