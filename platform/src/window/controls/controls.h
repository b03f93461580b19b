// The window procedures of the control classes (registered at start-up).
#pragma once

#include "pm/win.h"

namespace pm::controls {

MRESULT StaticWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ButtonWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EntryFieldWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ListBoxWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ComboBoxWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT MleWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT NotebookWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT MenuWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// The item height and top index of a list box (for the driver's clicks).
bool listGeometry(HWND hwnd, LONG& itemHeight, LONG& top);
// A person chooses item `index` of a combination box (as a click into its
// open list does): CBN_LBSELECT when the selection changes, then CBN_ENTER.
bool comboChoose(HWND hwnd, LONG index);

}  // namespace pm::controls
