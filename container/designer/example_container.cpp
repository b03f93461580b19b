// The example container window (dialog 5530) of the designer's Example
// menu: an empty dialog until the example itself is built.
#include "container/designer/cnr_pages.h"

MRESULT CnrExampleWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefDlgProc(hwnd, msg, mp1, mp2); }
