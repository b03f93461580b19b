// Events as the class library hands them to handlers: a window message with
// its two parameters and a result that the handlers may set.
#pragma once

#include <cstdint>

#include "pm/base.h"

class IWindow;

// One message parameter, readable whole or as two 16-bit halves.
class IEventParameter {
 public:
  IEventParameter(MPARAM value = nullptr) : value_(value) {}           // NOLINT
  IEventParameter(unsigned long value) : value_(MPFROMLONG(value)) {}  // NOLINT
  unsigned long asUnsignedLong() const { return LONGFROMMP(value_); }
  unsigned short lowNumber() const { return SHORT1FROMMP(value_); }
  unsigned short highNumber() const { return SHORT2FROMMP(value_); }
  void* asPointer() const { return value_; }
  operator MPARAM() const { return value_; }  // NOLINT

 private:
  MPARAM value_;
};

class IEvent {
 public:
  IEvent(HWND handle, unsigned long eventId, IEventParameter parameter1 = {}, IEventParameter parameter2 = {})
      : handle_(handle), eventId_(eventId), parameter1_(parameter1), parameter2_(parameter2) {}
  // An event for `window` (which may not have a window handle yet).
  IEvent(IWindow* window, unsigned long eventId, IEventParameter parameter1 = {}, IEventParameter parameter2 = {});
  virtual ~IEvent() = default;
  IEvent(const IEvent&) = default;
  IEvent& operator=(const IEvent&) = default;

  unsigned long eventId() const { return eventId_; }
  IEventParameter parameter1() const { return parameter1_; }
  IEventParameter parameter2() const { return parameter2_; }
  HWND handle() const { return handle_; }
  // The class-library window the event is for; nullptr when the handle has none.
  IWindow* window() const;

  MRESULT result() const { return result_; }
  IEvent& setResult(MRESULT result) {
    result_ = result;
    return *this;
  }
  IEvent& setResult(unsigned long result) {
    result_ = MRFROMLONG(result);
    return *this;
  }

 private:
  HWND handle_;
  IWindow* window_ = nullptr;
  unsigned long eventId_;
  IEventParameter parameter1_;
  IEventParameter parameter2_;
  MRESULT result_ = nullptr;
};

// A WM_CONTROL-style notification: a copy of the event it was built from, with
// a result of its own that handlers copy back explicitly.
class IControlEvent : public IEvent {
 public:
  explicit IControlEvent(const IEvent& event) : IEvent(event) { setResult(MRESULT(nullptr)); }
  unsigned long controlId() const { return parameter1().lowNumber(); }
  unsigned long notificationId() const { return parameter1().highNumber(); }
};

// A keyboard event decoded from WM_CHAR.
class IKeyboardEvent : public IEvent {
 public:
  explicit IKeyboardEvent(const IEvent& event);
  // A WM_CHAR key press of virtual key `key` for `window`, as the window
  // system would deliver it (with the character it carries, if any).
  static IEvent virtualKeyEvent(IWindow* window, unsigned short key);
  // A WM_CHAR key press of the printable `character` for `window`.
  static IEvent characterEvent(IWindow* window, char character);

  bool isVirtual() const;       // carries a virtual-key code
  bool isCharacter() const;     // carries a character
  bool isUpTransition() const;  // key released
  bool isShiftDown() const;
  bool isCtrlDown() const;
  bool isAltDown() const;
  unsigned short virtualKey() const;  // 0 when not virtual
  char character() const;             // the first byte of the character, 0 when none
  // The character as a string: one byte, or two for a double-byte character.
  const char* mixedCharacter() const { return characterBytes_; }

 private:
  char characterBytes_[3] = {0, 0, 0};
};
