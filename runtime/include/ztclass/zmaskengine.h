// The rules of a mask field as plain functions over a mask, a text and a
// selection, so that the mask validator only has to carry them out on an
// entry field.
//
// A mask has one position per character: "X", "9", "?" (either case) and a
// blank are input positions, any other character is fixed. Every index these
// functions read is bounded by the lengths of the mask and the text.
#pragma once

#include <cstddef>

#include "uiclass/istring.h"

namespace zmask {

enum PositionType : char {
  kNone = 0,       // outside the mask
  kLetter = 1,     // "X": a letter
  kDigit = 2,      // "9": a decimal digit
  kPrintable = 3,  // "?": typed: a printable character; valid: anything
  kBlank = 4,      // " ": skipped by the cursor; valid: a blank only
  kFixed = 5,      // any other character: itself
};

inline constexpr int kLeft = 21;  // directions of cursor adjustment (the arrow keys' codes)
inline constexpr int kRight = 23;

struct Layout {
  IString mask;
  IString templateText;   // blanks at input and blank positions, the fixed characters elsewhere
  IString positionTypes;  // one PositionType per position
  std::size_t length() const { return mask.length(); }
};

Layout buildLayout(const IString& mask);

// The type at `position`, kNone outside the mask.
PositionType typeAt(const Layout& layout, std::size_t position);
bool isInput(PositionType type);
// The cursor does not rest on fixed and blank positions.
bool isSkipped(PositionType type);

// Is there an input position before `position` (for Backspace to move to)?
bool hasInputBefore(const Layout& layout, std::size_t position);

// May `character` be typed into a position of `type`?
bool acceptsTyped(PositionType type, int character);
// May a valid text hold `character` at a position of `type` (with `templateChar`)?
bool acceptsInText(PositionType type, int character, char templateChar);
bool isValidText(const Layout& layout, const IString& text);

// The text with the template put back at [from, to) (within the text).
IString restoreTemplate(const Layout& layout, const IString& text, std::size_t from, std::size_t to);

// Delete: a non-empty selection [lower, upper) gets the template back; an empty
// one gets it back at the cursor only. The cursor goes to `lower`.
IString deleteSelection(const Layout& layout, const IString& text, std::size_t lower, std::size_t upper);

// Where a typed character goes: with an empty selection the cursor itself,
// with a selection the first input position inside it. `npos` when the key
// has nowhere to go (outside the text or the mask, no input position).
inline constexpr std::size_t npos = static_cast<std::size_t>(-1);
std::size_t typingPosition(const Layout& layout, const IString& text, std::size_t lower, std::size_t upper);
// The typing position when the mask takes `character` there, else `npos`.
std::size_t acceptedPosition(const Layout& layout, const IString& text, std::size_t lower, std::size_t upper,
                             int character);

// One step of cursor adjustment: the number of single moves in the returned
// direction that take the cursor at `position` off fixed and blank positions.
struct Adjustment {
  int direction;
  std::size_t moves;
};
Adjustment adjustment(const Layout& layout, std::size_t position, int direction);

// The typed key applied to the text, as a field in overwrite mode does it
// after a selection was turned back into the template. The text and the
// cursor after typing (before cursor adjustment). Unchanged when refused.
struct Edit {
  bool accepted;
  IString text;
  std::size_t cursor;
};
Edit typeCharacter(const Layout& layout, const IString& text, std::size_t lower, std::size_t upper, char character);

// A paste of `pasted` at the selection: the selection gets the template back,
// then each pasted character fills the next input position from the typing
// position on; fixed and blank positions are skipped, and a pasted character
// equal to the fixed character it meets is taken by it. Refused whole when a
// character does not fit its input position or no position is left for it.
// The cursor goes behind the last position filled.
Edit pasteText(const Layout& layout, const IString& text, std::size_t lower, std::size_t upper, const IString& pasted);

}  // namespace zmask
