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

// Validates a fully qualified platform file path (drive, directory, name):
//    0  the file exists;
//  -10  a valid name for a file that does not exist yet;
//   -1  empty;  -2  longer than 259 characters;  -3  no drive letter and ":\";
//   -4  a character the file system does not allow (control characters,
//       < > | " * ? or a ":" behind the drive) or an empty component;
//   -5  the drive is not mapped;  -6  the directory does not exist;
//   -7  the path names a directory.
LONG ztsValidatePath(PCSZ pszPath);

// --- the workbench main window -------------------------------------------------
// The workbench registers its main window for the process; the pickers tell
// that window (and no other) about new directories. 0 unregisters.
void ztsRegisterMainWindow(HWND hwnd);
// The registered main window, 0 when none is registered or it was destroyed.
HWND ztsQueryMainWindow();
// Sent to the registered main window when the file picker accepted a file
// outside the environment directories: mp1 = the accepted filter ("*.CNR"),
// mp2 = the directory, without its final backslash.
inline constexpr ULONG UM_NEW_DIRECTORY = 4400;

// --- dialogs ------------------------------------------------------------------------
// Centres a dialog over its owner (over the desktop when it has none) and
// keeps it inside the desktop.
void ztsPositionDialog(HWND hwndDlg);

// --- the selectors' and file dialogs' services ----------------------------------
// The directory tree of ztsFillDirList in the selectors' form: the root and
// every component of the current directory end in a backslash ("W:\",
// "  OBJ\", "    SUB\"), the sub-directories below them do not ("      A").
// fDescend: first change into the selected entry of idDirs (an ancestor, the
// current directory or a sub-directory). Otherwise, with a drive list
// idDrives (0 = none), the drive selected there becomes current first. The
// drive list then shows the current drive and idLocation (0 = none) the
// current directory ("W:\OBJ\SUB", "W:"). fSelectCurrent 1 selects the
// current directory's entry; 0 leaves no entry selected.
// -> entries inserted; -1 no selection to descend into or the current
// directory cannot be read; -2 the directory cannot be entered; -3 the drive
// cannot be made current (in both cases the lists are left as they were).
LONG ztsFillDirListEx(HWND hwndDlg, ULONG idDirs, ULONG idScratch, ULONG idDrives, ULONG idLocation, LONG fDescend,
                      LONG fSelectCurrent);

// Checks a fully qualified directory path ("W:", "W:\OUT", "W:\OUT") by the
// rules of ztsValidatePath, without looking at the directory itself:
// 0 = acceptable; -1 empty; -2 longer than 259 characters; -3 no drive letter
// and ":"; -4 a character the file system does not allow or an empty
// component (a path may end in one backslash); -5 the drive is not mapped.
LONG ztsCheckPath(PCSZ pszPath);

// Makes sure a directory (at most cb characters of pszDirectory; a relative
// one is taken from the current drive and directory; a final backslash is
// allowed) exists. A missing one is offered for creation in a Yes/No box
// captioned with the dialog's title: Yes creates it with every missing level.
// Nonzero = the directory exists now; 0 = it does not (the answer was No, it
// could not be created, or the path is not acceptable), and the focus goes
// to the field idField of the dialog when that is shown.
LONG ztsConfirmDirectory(HWND hwndDlg, ULONG idField, PCSZ pszDirectory, ULONG cb);

// The state of a file about to be written: 0 it exists; 2 (ERROR_FILE_NOT_FOUND)
// there is no such file; 3 (ERROR_PATH_NOT_FOUND) its directory does not
// exist; 5 (ERROR_ACCESS_DENIED) the path names a directory; 110
// (ERROR_OPEN_FAILED) the name cannot be looked up.
LONG ztsQueryFileState(PCSZ pszPath);

}  // extern "C"
