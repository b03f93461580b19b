/*
 * Filters what a user types, pastes or deletes in a window. test judges single characters and
 * isValid a whole text; the event methods consult them before the field acts, returning true to
 * swallow a refused event and false to let it go on. With validatesWholeText set, rejectsResultOf
 * also tries the edit on the window, checks the text it gives and undoes it. Subclasses supply
 * their own rules through test and isValid.
 */
#include "ztclass/zvalidator.h"

#include <cstring>

#include "pm/win.h"
#include "pm/win_controls.h"
#include "uiclass/iclipboard.h"

namespace {

// Every byte of `text` passes `validator.test`.
bool everyCharacterPasses(const ZValidator& validator, const char* text) {
  // A null or empty text passes, having no character to fail.
  for (const char* p = text ? text : ""; *p; ++p)
    if (!validator.test(static_cast<unsigned char>(*p))) return false;
  return true;
}

}  // namespace

ZValidator::ZValidator(int wholeText) : validatesWholeText(wholeText) {}

ZValidator::~ZValidator() = default;

void ZValidator::error() { WinAlarm(HWND_DESKTOP, WA_WARNING); }

bool ZValidator::isValid(const char* text, int) const { return everyCharacterPasses(*this, text); }

void ZValidator::strip(IString&) {}

void ZValidator::fill(IString&) {}

bool ZValidator::test(int) const { return true; }

bool ZValidator::characterKeyPress(IKeyboardEvent& event) {
  for (const char* p = event.mixedCharacter(); *p; ++p) {
    if (!test(static_cast<unsigned char>(*p))) {
      error();
      return true;
    }
  }
  if (!validatesWholeText) return false;
  return rejectsResultOf(event);
}

bool ZValidator::virtualKeyPress(IKeyboardEvent& event) {
  if (!validatesWholeText) return false;
  const unsigned short key = event.virtualKey();
  // Shift+Del is a cut: the field sends itself EM_CUT, judged below.
  if (key == VK_DELETE && event.isShiftDown()) return false;
  // These keys remove text, so there is no character to test and only what remains can be wrong.
  if (key == VK_BACKSPACE || key == VK_DELETE) return rejectsResultOf(event);
  return false;
}

IString ZValidator::pastedText() {
  const IString clip = IClipboard().text();
  const std::string& bytes = clip.str();
  // Only the first line counts: "12\r\n34" gives "12". Without a line break find_first_of returns
  // npos and substr takes everything.
  return IString(bytes.substr(0, bytes.find_first_of("\r\n")));
}

bool ZValidator::dispatchHandlerEvent(IEvent& event) {
  bool consumed = false;
  switch (event.eventId()) {
    case EM_PASTE: {
      const IString pasted = pastedText();
      if (!everyCharacterPasses(*this, pasted)) {
        error();
        consumed = true;
      } else if (validatesWholeText && pasted.length() != 0) {
        consumed = rejectsResultOf(event);
      }
      break;
    }
    case EM_CUT:
      if (validatesWholeText) {
        // A cut is judged by the text it leaves; the trial must not touch
        // the clipboard, so it clears the selection instead.
        IEvent clear(event.window(), EM_CLEAR);
        consumed = rejectsResultOf(clear);
      }
      break;
    default:
      return IKeyboardHandler::dispatchHandlerEvent(event);
  }
  if (consumed) event.setResult(MRFROMLONG(FALSE));
  return consumed;
}

// Carries the event out on the window, judges the text, then restores the old text whatever the
// verdict. After a false answer the callers leave the event unconsumed, so the field can perform
// it again, this time to stay.
bool ZValidator::rejectsResultOf(IEvent& event) {
  IWindow* window = event.window();
  if (!window) return false;
  auto* field = dynamic_cast<IEntryField*>(window);

  // The IWindow:: call reads the raw text; ZEntryField::text() would return it after strip, and
  // restoring that could lose characters.
  const IString oldText = window->IWindow::text();
  IEntryField::Range oldRange;
  unsigned long oldCursor = 0;
  if (field) {
    oldRange = field->selectedRange();
    oldCursor = field->cursorPosition();
  }

  // Updates are off so that the trial is not painted; the matching enableUpdate has to be reached
  // before returning.
  window->disableUpdate();
  IEvent trial(event);
  window->defaultProcedure(trial);
  const IString newText = window->IWindow::text();
  const bool invalid = !isValid(newText, 0);
  if (invalid) error();
  window->IWindow::setText(oldText);
  if (field) {
    // Put the selection back with the cursor at the end it was on.
    const unsigned long anchor = oldCursor == oldRange.lower ? oldRange.upper : oldRange.lower;
    // For a selection of 2 to 5 with the cursor at 2 the anchor is 5; with the cursor at 5 it is
    // 2.
    field->setSelection(anchor, oldCursor);
  }
  window->enableUpdate();
  return invalid;
}

// ---------------------------------------------------------------------------

ZAlphaValidator::ZAlphaValidator() : ZValidator(0) {}

bool ZAlphaValidator::test(int c) const { return IString::isLetter(c) || c == ' '; }

ZNumericValidator::ZNumericValidator() : ZValidator(1), signEnabled(1) {}

bool ZNumericValidator::test(int c) const { return IString::isDigit(c) || (signEnabled && c == '-'); }

// "-5" passes and "5-" fails. Empty text and a lone "-" pass too, which matters because the text
// is judged after each key and a negative number starts that way.
bool ZNumericValidator::isValid(const char* text, int flag) const {
  if (!ZValidator::isValid(text, flag)) return false;
  // A minus sign anywhere but first ("1-2", "--5") is not a number.
  return !text || !*text || std::strchr(text + 1, '-') == nullptr;
}

ZNumericValidator& ZNumericValidator::enableSign(int enabled) {
  signEnabled = enabled;
  return *this;
}

ZNumericValidator& ZNumericValidator::disableSign() { return enableSign(0); }

ZAlphaNumericValidator::ZAlphaNumericValidator() : ZValidator(0) {}

bool ZAlphaNumericValidator::test(int c) const { return IString::isLetterOrDigit(c); }

// ---------------------------------------------------------------------------

namespace {

bool isExponentLetter(int c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }
bool isSign(char c) { return c == '+' || c == '-'; }

// [sign] [digits] [. digits] [exponent [sign] digits]; empty parts allowed,
// but an exponent needs a digit before it.
bool isRealNumber(const char* text) {
  const char* p = text ? text : "";
  // "-1.5E+3" is read as sign, 1, point, 5, E, sign, 3 and passes.
  if (isSign(*p)) ++p;
  bool anyDigit = false;
  for (; *p && *p != '.' && !isExponentLetter(*p); ++p) {
    if (!IString::isDigit(*p)) return false;
    anyDigit = true;
  }
  if (*p == '.') {
    for (++p; *p && !isExponentLetter(*p); ++p) {
      if (!IString::isDigit(*p)) return false;  // a second "." as well
      anyDigit = true;
    }
  }
  // "", "-" and "." end here and pass, so a number can be typed one key at a time.
  if (!*p) return true;
  if (!anyDigit) return false;
  ++p;  // the exponent letter
  if (isSign(*p)) ++p;
  // No digit is required, so "1E" and "1E+" pass while the exponent is still being typed.
  for (; *p; ++p)
    if (!IString::isDigit(*p)) return false;
  return true;
}

}  // namespace

ZRealValidator::ZRealValidator() : ZValidator(1) {}

bool ZRealValidator::test(int c) const {
  return IString::isDigit(c) || c == '+' || c == '-' || c == '.' || isExponentLetter(c);
}

bool ZRealValidator::isValid(const char* text, int flag) const {
  return ZValidator::isValid(text, flag) && isRealNumber(text);
}

// ---------------------------------------------------------------------------

ZCurrencyValidator::ZCurrencyValidator() : ZValidator(0) {}

// One object serves all currency validators; a change made through the reference shows in each of
// them.
ZCurrencyValidator::Settings& ZCurrencyValidator::settings() {
  static Settings instance;
  return instance;
}
