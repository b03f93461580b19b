// The user driver's verbs for the font dialog (WinFontDlg). The dialog is
// answered as a person answers it: the face and size are typed into their
// fields, the attribute check boxes clicked, and OK or Cancel pressed; a
// control the dialog's hook disabled cannot be clicked (a driver failure).
#pragma once

#include <string>
#include <thread>

#include "pm/driver.h"
#include "pm/win_fontdlg.h"

namespace pm::driver {

struct FontChoice {
  std::string face;      // typed into the name field
  LONG pointSize = 0;    // typed into the size field
  USHORT selection = 0;  // FATTR_SEL_* wanted: the check boxes that differ are clicked
};

// Inside a script: makes the choice in the open font dialog and presses OK.
void chooseFont(const Window& dlg, const FontChoice& choice);

// Runs `action` when the next font dialog is the innermost modal window.
void onFontDialog(DialogAction action, std::thread::id thread = std::this_thread::get_id());
// Answers the next font dialog with a choice and OK, or with Cancel.
void answerFontDialog(FontChoice choice, std::thread::id thread = std::this_thread::get_id());
void cancelFontDialog(std::thread::id thread = std::this_thread::get_id());

}  // namespace pm::driver
