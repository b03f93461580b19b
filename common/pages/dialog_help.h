// The help instance of a ZTCOMMON dialog.
#pragma once

#include "pm/base.h"

// Creates the help instance of the common library's help library ("CMN",
// whose name is written to pszLibrary) with the given help table of hmod and
// window title. When no instance can be had, string 104 "No help is
// available." is shown in a box with that title, owned by hwndOwner, and 0 is
// returned; the dialog then runs without help.
HWND ztCreateDialogHelp(HWND hwndOwner, HMODULE hmod, ULONG idHelpTable, PCSZ pszTitle, PSZ pszLibrary,
                        ULONG cbLibrary);

// Ends the help instance *phwndHelp of a dialog being destroyed: it is
// detached from its window, destroyed, and *phwndHelp becomes 0. Nothing
// happens when *phwndHelp is 0.
void ztDestroyDialogHelp(HWND* phwndHelp);
