// Internal interface of the spin button for registration and the driver.
#pragma once

#include "pm/win_spinbutton.h"

namespace pm::spinbutton {

MRESULT SpinButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
bool isSpinButton(HWND hwnd);

}  // namespace pm::spinbutton
