// ZMaskValidator: keeps an entry field's text in the fixed shape of a mask.
// ZDateValidator: a mask validator for dates in the system's national format.
#pragma once

#include "uiclass/ientryfield.h"
#include "ztclass/zmaskengine.h"
#include "ztclass/zvalidator.h"

class ZEntryField;

class ZMaskValidator : public ZValidator {
 public:
  static const int left;   // 21: the Left arrow key
  static const int right;  // 23: the Right arrow key

  explicit ZMaskValidator(const char* mask);
  ~ZMaskValidator() override;

  // Attaches the validator together with its focus handler and second handler.
  ZMaskValidator& handleEventsFor(IWindow* entryField) override;
  // Detaches all three.
  ZMaskValidator& stopHandlingEventsFor(IWindow* entryField) override;

  bool virtualKeyPress(IKeyboardEvent& event) override;
  bool characterKeyPress(IKeyboardEvent& event) override;
  bool isValid(const char* text, int) const override;
  void strip(IString& text) override;
  void fill(IString& text) override;

  // Moves the cursor off fixed and blank positions; true when it moved.
  bool adjustPosition(IEntryField* field, int direction);
  void fillMasks();

  const IString& mask() const { return layout_.mask; }
  const IString& templateText() const { return layout_.templateText; }
  const IString& positionTypes() const { return layout_.positionTypes; }
  const IEntryField::Range& selection() const { return selection_; }

 private:
  // On every focus change: overwrite typing and a Home key for the field.
  class FocusHandler : public IHandler {
   protected:
    bool dispatchHandlerEvent(IEvent& event) override;
  };
  // Attached with the validator; adds no behaviour.
  class SecondHandler : public IHandler {
   protected:
    bool dispatchHandlerEvent(IEvent&) override { return false; }
  };

  // The clipboard messages: a paste fills input positions only; a cut or a
  // clear puts the template back into the selection.
  bool dispatchHandlerEvent(IEvent& event) override;
  bool paste(IEntryField* field);
  bool clearSelection(IEntryField* field, bool toClipboard);

  static IEntryField* entryFieldOf(const IEvent& event);
  void readSelection(IEntryField* field);
  bool deleteKey(IEntryField* field);
  bool moveKey(IEntryField* field, IKeyboardEvent& event, int direction);

  IEntryField::Range selection_;
  zmask::Layout layout_;
  FocusHandler focusHandler_;
  SecondHandler secondHandler_;
};

class ZDateValidator : public ZMaskValidator {
 public:
  struct Settings {
    IString mask;
    IString separator;
    int dayPosition = 0;
    int monthPosition = 0;
    int yearPosition = 0;
  };
  // Class-wide: read from the system profile ("PM_National": "sDate",
  // "iDate") on first use.
  static const Settings& settings();
  // The settings for a separator and an order ("iDate" value).
  static Settings settingsFor(const IString& separator, long order);
  // Is `text` a date (two-digit years 1900-1999) at the positions of `settings`?
  static bool isDate(const char* text, const Settings& settings);

  ZDateValidator();
  bool isValid(const char* text, int) const override;
};
