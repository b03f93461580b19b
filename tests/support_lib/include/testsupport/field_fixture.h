// An entry field on the headless window system, typed into with the user driver.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pm/driver.h"
#include "pm/win.h"
#include "pm/win_controls.h"
#include "uiclass/ientryfield.h"
#include "testsupport/pm_thread.h"

class FieldTest : public ::testing::Test {
 protected:
  // Puts the focus into the field as a person's click would.
  void focusField() { WinSetFocus(HWND_DESKTOP, field->handle()); }
  // Sets text and cursor without going through the keyboard.
  void prepare(const char* text, unsigned long anchor, unsigned long cursor) {
    field->IWindow::setText(text);
    field->setSelection(anchor, cursor);
  }
  std::string text() const { return field->IWindow::text().str(); }
  unsigned long cursor() const { return field->cursorPosition(); }
  IEntryField::Range selection() const { return field->selectedRange(); }
  std::size_t alarmCount() const { return pm::driver::alarms().size(); }

  zttest::PmThread thread;
  std::unique_ptr<IEntryField> field = std::make_unique<IEntryField>(10, nullptr, nullptr, IRectangle(0, 0, 200, 20));
  pm::driver::Window user{field->handle()};
};
