// Input validators: keyboard handlers that an entry field carries to restrict
// what can be typed into it and to test its whole text.
#pragma once

#include "uiclass/ientryfield.h"
#include "uiclass/ikeyboardhandler.h"
#include "uiclass/istring.h"

class ZValidator : public IKeyboardHandler {
 public:
  explicit ZValidator(int validatesWholeText);
  virtual ~ZValidator();

  bool virtualKeyPress(IKeyboardEvent& event) override;
  bool characterKeyPress(IKeyboardEvent& event) override;

  // Sounds the warning alarm; called for every rejected key.
  virtual void error();
  // True when every character of `text` passes test().
  virtual bool isValid(const char* text, int) const;
  virtual void strip(IString& text);
  virtual void fill(IString& text);
  // The per-character test; the base accepts everything.
  virtual bool test(int character) const;

  // Nonzero: character keys, Backspace and Delete are tried on the field first
  // and refused when the text they would produce is not valid.
  int validatesWholeText;

 protected:
  // Keys go to virtualKeyPress and characterKeyPress; the clipboard messages
  // EM_PASTE and EM_CUT, which Shift+Ins and Shift+Del send, are judged as
  // typing the pasted text or deleting the selection would be.
  bool dispatchHandlerEvent(IEvent& event) override;

  // Lets the field process `event` now, tests the text that results, and puts
  // the text, selection and cursor back as they were. True when the event must
  // be consumed (the text it produces is invalid); the alarm has sounded then.
  bool rejectsResultOf(IEvent& event);
  // The text a paste into the field would bring in: the clipboard's first line.
  static IString pastedText();
};

class ZAlphaValidator : public ZValidator {
 public:
  ZAlphaValidator();
  bool test(int character) const override;
};

class ZNumericValidator : public ZValidator {
 public:
  ZNumericValidator();
  bool test(int character) const override;
  // A "-" may only stand first, and only while the sign is enabled.
  bool isValid(const char* text, int) const override;
  ZNumericValidator& enableSign(int enabled);
  ZNumericValidator& disableSign();

  int signEnabled;
};

class ZAlphaNumericValidator : public ZValidator {
 public:
  ZAlphaNumericValidator();
  bool test(int character) const override;
};

class ZRealValidator : public ZValidator {
 public:
  ZRealValidator();
  bool test(int character) const override;
  // Sign, digits, fraction, exponent (E or D, either case).
  bool isValid(const char* text, int) const override;
};

class ZCurrencyValidator : public ZValidator {
 public:
  struct Settings {
    IString symbol;
    IString decimalSeparator;
    IString thousandsSeparator;
  };
  // Class-wide; made on first use.
  static Settings& settings();

  ZCurrencyValidator();
};
