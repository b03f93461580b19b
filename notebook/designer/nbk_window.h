// The Notebook Designer's entries: the designer started on a launch block,
// and its dialog procedure.
#pragma once

#include "pm/base.h"
#include "pm/win.h"

// Runs the designer on the calling thread until the user closes it.
ZTEXPORT void InvokeNBK(void* pLaunchBlock);
ZTEXPORT MRESULT WndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
