/*
 * Compiles a mask into a template text and a string of position types, then answers from these two
 * what a key, a deletion or a paste does to a text. Nothing is kept between calls: the caller
 * passes the layout, text and selection each time and gets a new text and cursor back. Typing and
 * pasting first find a typing position, then check the character against the type there, and only
 * then write into a copy. Cursor adjustment is a separate step for the caller afterwards.
 */
#include "ztclass/zmaskengine.h"

#include <algorithm>

namespace zmask {

Layout buildLayout(const IString& mask) {
  Layout layout;
  layout.mask = mask;
  std::string templ(mask.length(), ' ');
  std::string types(mask.length(), static_cast<char>(kFixed));
  // The mask "99/99" gives the template "  /  " and the types 2 2 5 2 2. Types start out as
  // kFixed, so the default case only has to copy the character, in its original case.
  for (std::size_t i = 0; i < mask.length(); ++i) {
    switch (IString::upperCase(mask.charAt(i))) {
      case 'X':
        types[i] = kLetter;
        break;
      case '9':
        types[i] = kDigit;
        break;
      case '?':
        types[i] = kPrintable;
        break;
      case ' ':
        types[i] = kBlank;
        break;
      default:
        templ[i] = mask.charAt(i);
        break;
    }
  }
  layout.templateText = IString(std::move(templ));
  layout.positionTypes = IString(std::move(types));
  return layout;
}

PositionType typeAt(const Layout& layout, std::size_t position) {
  // The kNone result outside the mask rests on charAt giving 0 there; the stored types run from 1
  // to 5.
  return static_cast<PositionType>(layout.positionTypes.charAt(position));
}

bool isInput(PositionType type) { return type == kLetter || type == kDigit || type == kPrintable; }
bool isSkipped(PositionType type) { return type == kFixed || type == kBlank; }

bool hasInputBefore(const Layout& layout, std::size_t position) {
  // Tests p - 1 while p is above 0, so the unsigned index cannot wrap and position 0 gives false.
  for (std::size_t p = std::min(position, layout.length()); p > 0; --p)
    if (isInput(typeAt(layout, p - 1))) return true;
  return false;
}

bool acceptsTyped(PositionType type, int character) {
  switch (type) {
    case kLetter:
      return IString::isLetter(character);
    case kDigit:
      return IString::isDigit(character);
    case kPrintable:
      return IString::isPrintable(character);
    default:
      return false;
  }
}

// Letter and digit positions refuse a blank, so a text with one of them still unfilled is not
// valid, while an unfilled "?" position is.
bool acceptsInText(PositionType type, int character, char templateChar) {
  switch (type) {
    case kLetter:
      return IString::isLetter(character);
    case kDigit:
      return IString::isDigit(character);
    case kPrintable:
      return true;
    case kBlank:
      return character == ' ';
    case kFixed:
      return character == templateChar;
    default:
      return false;
  }
}

bool isValidText(const Layout& layout, const IString& text) {
  // Equal lengths keep the index inside both strings below.
  if (text.length() != layout.length()) return false;
  for (std::size_t i = 0; i < text.length(); ++i) {
    if (!acceptsInText(typeAt(layout, i), static_cast<unsigned char>(text.charAt(i)), layout.templateText.charAt(i)))
      return false;
  }
  return true;
}

IString restoreTemplate(const Layout& layout, const IString& text, std::size_t from, std::size_t to) {
  std::string result = text.str();
  const std::size_t end = std::min({to, result.size(), layout.length()});
  for (std::size_t i = from; i < end; ++i) result[i] = layout.templateText.charAt(i);
  return IString(std::move(result));
}

IString deleteSelection(const Layout& layout, const IString& text, std::size_t lower, std::size_t upper) {
  if (upper < lower) std::swap(lower, upper);
  // With "12/34" in "99/99", the selection 1 to 4 gives "1 / 4", and an empty one at 1 gives "1
  // /34". At the end of the text nothing changes, because restoreTemplate clamps the range.
  return restoreTemplate(layout, text, lower, upper == lower ? lower + 1 : upper);
}

std::size_t typingPosition(const Layout& layout, const IString& text, std::size_t lower, std::size_t upper) {
  if (upper < lower) std::swap(lower, upper);
  const std::size_t limit = std::min(text.length(), layout.length());
  // The cursor may stand on a fixed position here; acceptedPosition refuses that for a key, while
  // pasteText skips ahead from it.
  if (lower == upper) return upper < limit ? upper : npos;
  for (std::size_t p = lower; p < upper && p < limit; ++p)
    if (isInput(typeAt(layout, p))) return p;
  return npos;
}

std::size_t acceptedPosition(const Layout& layout, const IString& text, std::size_t lower, std::size_t upper,
                             int character) {
  const std::size_t p = typingPosition(layout, text, lower, upper);
  return p != npos && acceptsTyped(typeAt(layout, p), character) ? p : npos;
}

Adjustment adjustment(const Layout& layout, std::size_t position, int direction) {
  // There is nothing to the left of position 0, so a fixed or blank start turns the direction
  // round. In "(99) 99", Left at 0 becomes one move right, and Right at 3 takes two moves to 5.
  if (position == 0 && isSkipped(typeAt(layout, 0))) direction = kRight;
  std::size_t moves = 0;
  std::size_t p = position;
  if (direction == kRight) {
    while (p < layout.length() && isSkipped(typeAt(layout, p))) {
      ++p;
      ++moves;
    }
  } else {
    while (p != 0 && isSkipped(typeAt(layout, p))) {
      --p;
      ++moves;
    }
  }
  return {direction, moves};
}

Edit typeCharacter(const Layout& layout, const IString& text, std::size_t lower, std::size_t upper, char character) {
  const std::size_t p = acceptedPosition(layout, text, lower, upper, static_cast<unsigned char>(character));
  if (p == npos) return {false, text, upper};
  // The whole selection is cleared, not just the position typed into: "7" over all of "12/34"
  // gives "7 /  " with the cursor at 1.
  IString result =
      lower == upper ? text : restoreTemplate(layout, text, std::min(lower, upper), std::max(lower, upper));
  result.setCharAt(p, character);
  return {true, result, p + 1};
}

Edit pasteText(const Layout& layout, const IString& text, std::size_t lower, std::size_t upper, const IString& pasted) {
  const Edit refused{false, text, upper};
  std::size_t p = typingPosition(layout, text, lower, upper);
  if (p == npos || pasted.length() == 0) return refused;
  // The limit is the end of the text or mask, not of the selection, so a long paste runs on past
  // the selection.
  const std::size_t limit = std::min(text.length(), layout.length());
  IString result =
      lower == upper ? text : restoreTemplate(layout, text, std::min(lower, upper), std::max(lower, upper));
  for (std::size_t i = 0; i < pasted.length(); ++i) {
    const char c = pasted.charAt(i);
    bool takenByFixed = false;
    // A character may pass several skipped positions before one takes it. Pasting "12 34" at 1
    // into "(99) 99" gives "(12) 34": the blank passes ")" and is taken by the blank position
    // after it.
    while (p < limit && isSkipped(typeAt(layout, p))) {
      takenByFixed = c == layout.templateText.charAt(p);
      ++p;
      if (takenByFixed) break;
    }
    if (takenByFixed) continue;
    // Refusing midway is harmless to the text, as only the copy was written and refused still
    // holds the original.
    if (p >= limit || !acceptsTyped(typeAt(layout, p), static_cast<unsigned char>(c))) return refused;
    result.setCharAt(p++, c);
  }
  return {true, result, p};
}

}  // namespace zmask
