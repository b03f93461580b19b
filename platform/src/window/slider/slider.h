// Internal interface of the slider for registration and the driver.
#pragma once

#include <optional>

#include "pm/win_slider.h"

namespace pm::slider {

MRESULT SliderWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
bool isSlider(HWND hwnd);
// The middle of increment `position` on the shaft (window coordinates).
std::optional<POINTL> pointOf(HWND hwnd, USHORT position);

}  // namespace pm::slider
