// Internal interface of the spin button for registration and the driver.
#pragma once

#include "pm/win_spinbutton.h"

namespace pm::spinbutton {

MRESULT SpinButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
bool isSpinButton(HWND hwnd);
// Whether the focus is in a servant of this master (its arrows then leave the focus there).
bool servantHasFocus(HWND master);

}  // namespace pm::spinbutton
