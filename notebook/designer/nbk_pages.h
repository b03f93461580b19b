// The designer's own pages.
#pragma once

#include "pm/win.h"

#define UM_NBK_REFRESHTITLE 12414

// The General page (dialog 5950): the frame window title.
MRESULT TITLEMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
