// ZTSUPORT: starting a program for the workbench.
#pragma once

#include "pm/base.h"

extern "C" {

// Starts the program at pszProgram (platform path) with the parameter text,
// on its own, without waiting and never through a shell; the current drive
// and directory become its working directory, and it learns the open
// workbench's folder through ZTS_WORKBENCH_VARIABLE. ulSessionKind is kept
// for callers (they pass 4). On failure the service shows string
// idErrorText of hmod (a text with one "%d" for the error code) under the
// caption string idCaption, owned by hwndOwner, and returns -1; 0 = started.
LONG ztsStartProgram(HWND hwndOwner, PCSZ pszProgram, PCSZ pszParameters, ULONG ulSessionKind, ULONG idErrorText,
                     ULONG idCaption, HAB hab, HMODULE hmod);

// Starts the editor program pszEditor on the file pszFile as ztsStartProgram
// does; the file text reaches the editor as exactly one argument, whatever it
// holds (an empty text as one empty argument). Results as ztsStartProgram.
LONG ztsStartEditor(HWND hwndOwner, PCSZ pszEditor, PCSZ pszFile, ULONG ulSessionKind, ULONG idErrorText,
                    ULONG idCaption, HAB hab, HMODULE hmod);

}  // extern "C"

// The environment variable naming the workbench folder (a host path) for the
// started program.
inline constexpr const char* ZTS_WORKBENCH_VARIABLE = "ZT_WORKBENCH";

namespace zts {
// The process id of the program the last successful ztsStartProgram started
// (0 = none), so that a caller (a test) can wait for it.
__attribute__((visibility("default"))) int lastStartedProcess();
}  // namespace zts
