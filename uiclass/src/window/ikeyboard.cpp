// Keyboard events and their routing to a keyboard handler.
#include "pm/win.h"
#include "uiclass/ievent.h"
#include "uiclass/ikeyboardhandler.h"

namespace {

// Each flag query below goes through this: a WM_CHAR event holds its KC_ bits in the low 16 bits
// of the first parameter.
USHORT flagsOf(const IEvent& e) { return e.parameter1().lowNumber(); }

// The character a virtual key carries, as the window system delivers it.
char characterOfVirtualKey(unsigned short key) {
  switch (key) {
    case VK_SPACE:
      return ' ';
    case VK_BACKSPACE:
      return '\b';
    case VK_TAB:
      return '\t';
    // The main Enter key and the keypad's have separate virtual key codes, yet both carry a
    // carriage return.
    case VK_NEWLINE:
    case VK_ENTER:
      return '\r';
    case VK_ESC:
      return 27;
    // Zero stands for no character: keyEvent then leaves KC_CHAR off and the event is a virtual
    // key alone.
    default:
      return 0;
  }
}

// The first parameter holds the flags and a repeat count of 1, the second the character and the
// key. For VK_TAB, virtualKeyEvent gets KC_VIRTUALKEY with KC_CHAR added, then 9 and VK_TAB.
IEvent keyEvent(IWindow* window, USHORT flags, char character, unsigned short key) {
  if (character) flags |= KC_CHAR;
  // The step through unsigned char prevents sign extension: 0xE4 must become 0x00E4, since 0xFFE4
  // would be read back as a double-byte character.
  return IEvent(window, WM_CHAR, MPFROM2SHORT(flags, 1),
                MPFROM2SHORT(static_cast<USHORT>(static_cast<unsigned char>(character)), key));
}

}  // namespace

IKeyboardEvent::IKeyboardEvent(const IEvent& event) : IEvent(event) {
  if (isCharacter()) {
    const USHORT chr = parameter2().lowNumber();
    characterBytes_[0] = static_cast<char>(chr & 0xFF);
    characterBytes_[1] = static_cast<char>(chr >> 8);  // the second byte of a double-byte character
  }
}

bool IKeyboardEvent::isVirtual() const { return (flagsOf(*this) & KC_VIRTUALKEY) != 0; }
bool IKeyboardEvent::isCharacter() const { return (flagsOf(*this) & KC_CHAR) != 0; }
bool IKeyboardEvent::isUpTransition() const { return (flagsOf(*this) & KC_KEYUP) != 0; }
bool IKeyboardEvent::isShiftDown() const { return (flagsOf(*this) & KC_SHIFT) != 0; }
bool IKeyboardEvent::isCtrlDown() const { return (flagsOf(*this) & KC_CTRL) != 0; }
bool IKeyboardEvent::isAltDown() const { return (flagsOf(*this) & KC_ALT) != 0; }
unsigned short IKeyboardEvent::virtualKey() const { return isVirtual() ? parameter2().highNumber() : 0; }
char IKeyboardEvent::character() const { return characterBytes_[0]; }

IEvent IKeyboardEvent::virtualKeyEvent(IWindow* window, unsigned short key) {
  return keyEvent(window, KC_VIRTUALKEY, characterOfVirtualKey(key), key);
}

IEvent IKeyboardEvent::characterEvent(IWindow* window, char character) { return keyEvent(window, 0, character, 0); }

bool IKeyboardHandler::virtualKeyPress(IKeyboardEvent&) { return false; }
bool IKeyboardHandler::characterKeyPress(IKeyboardEvent&) { return false; }

bool IKeyboardHandler::dispatchHandlerEvent(IEvent& event) {
  if (event.eventId() != WM_CHAR) return false;
  IKeyboardEvent key(event);
  if (key.isUpTransition()) return false;
  bool consumed = false;
  if (key.isVirtual()) consumed = virtualKeyPress(key);
  // Taken as unsigned so that codes from 128 up pass the test for 32 and above instead of being
  // negative.
  const unsigned char c = static_cast<unsigned char>(key.character());
  const bool printable = key.isCharacter() && c >= 32 && c != 127;
  // The virtual key has first claim, and the character is offered only if that was declined. Space
  // (32) can thus reach both methods, but Enter (13) only virtualKeyPress.
  if (!consumed && printable && !key.isCtrlDown() && !key.isAltDown()) consumed = characterKeyPress(key);
  if (consumed) event.setResult(MRFROMLONG(TRUE));
  return consumed;
}
