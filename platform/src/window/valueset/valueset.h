// Internal interface of the value set for registration and the driver.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "pm/win_valueset.h"

namespace pm::valueset {

MRESULT ValueSetWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
bool isValueSet(HWND hwnd);
// The middle of an item (window coordinates).
std::optional<POINTL> pointOf(HWND hwnd, USHORT row, USHORT column);

}  // namespace pm::valueset
