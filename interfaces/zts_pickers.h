// ZTSUPORT services for the file picker and the shared dialogs: drive and
// directory lists, file-name character conversion, path validation, the
// workbench main window and dialog placement.
#pragma once

#include "pm/base.h"
#include "pm/win.h"

extern "C" {

// --- drive and directory lists ---------------------------------------------
// Empties list (or combination) box idDrives of the dialog and fills it with
// one entry per mapped drive, "X:" in letter order; the current drive is
// selected. -> entries inserted.
LONG ztsFillDriveList(HWND hwndDlg, ULONG idDrives);

// Empties list box idDirs and fills it with the directory tree of the current
// directory: the root ("W:\") first, then one entry per component of the
// current directory, indented by two blanks per level ("  OBJ", "    SUB"),
// then the sub-directories of the current directory one level deeper, in
// ascending order (sorted through the hidden scratch list idScratch; 0 = no
// scratch list). Hidden and system directories are not listed. The current
// directory ("W:\OBJ\SUB", "W:\" at the root) becomes the text of the
// control idLocation (0 = none) and its entry is selected.
// -> entries inserted, -1 when the current directory cannot be read.
LONG ztsFillDirList(HWND hwndDlg, ULONG idDirs, ULONG idLocation, ULONG idScratch);

// Changes into the directory of the selected entry of idDirs as
// ztsFillDirList shows them (an ancestor, the current directory, or a
// sub-directory) and fills the list again. 0 = done; -1 no selection;
// -2 the directory cannot be entered (the list is left as it was).
LONG ztsDirListDescend(HWND hwndDlg, ULONG idDirs, ULONG idLocation, ULONG idScratch);

// The full path ("W:\\OBJ\\SUB") of the selected entry of idDirs as
// ztsFillDirList shows them, into pszPath (cbPath bytes with its zero).
// 0 = done; -1 no selection or no current directory; -3 it does not fit.
LONG ztsDirListSelectedPath(HWND hwndDlg, ULONG idDirs, PSZ pszPath, ULONG cbPath);

// --- file names ----------------------------------------------------------------
// Converts a file-name base (no period) to the characters that every
// development tool of the workbench accepts: letters A-Z and a-z, digits and
// "_" are kept; blank, "-", "+" and "=" become "_"; every other character
// (punctuation, control characters, 8-bit characters) is dropped. At most
// cbOut - 1 characters are written. -> characters written.
LONG ztsConvertFileChars(PCSZ pszIn, PSZ pszOut, ULONG cbOut);

// Validates a fully qualified platform file path (drive, directory, name).
// A bad character is one the file system does not allow (control
// characters, < > | " * ? or a ":" behind the drive), or an empty component.
#define ZTS_VALIDATE_EXISTS         0      // the file exists
#define ZTS_VALIDATE_NEW_FILE       (-10)  // a valid name for a file that does not exist yet
#define ZTS_VALIDATE_EMPTY          (-1)   // empty
#define ZTS_VALIDATE_TOO_LONG       (-2)   // longer than 259 characters
#define ZTS_VALIDATE_NO_DRIVE       (-3)   // no drive letter and ":\"
#define ZTS_VALIDATE_BAD_CHARACTER  (-4)   // a bad character or an empty component
#define ZTS_VALIDATE_UNMAPPED_DRIVE (-5)   // the drive is not mapped
#define ZTS_VALIDATE_NO_DIRECTORY   (-6)   // the directory does not exist
#define ZTS_VALIDATE_DIRECTORY      (-7)   // the path names a directory
LONG ztsValidatePath(PCSZ pszPath);

// --- the workbench main window -------------------------------------------------
// The workbench registers its main window for the process; the pickers tell
// that window (and no other) about new directories. 0 unregisters.
void ztsRegisterMainWindow(HWND hwnd);
// The registered main window, 0 when none is registered or it was destroyed.
HWND ztsQueryMainWindow();

// --- dialogs ------------------------------------------------------------------------
// Centres a dialog over its owner (over the desktop when it has none) and
// keeps it inside the desktop.
void ztsPositionDialog(HWND hwndDlg);

}  // extern "C"
