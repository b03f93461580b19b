// ZTSUPORT services around classes, object names and menus that the link
// dialog, the message browser, the components page and the file selectors
// share.
#pragma once

#include "pm/base.h"
#include "pm/win.h"

extern "C" {

// --- texts --------------------------------------------------------------------
// Copies pszIn without its mnemonic marks ("~") into pszOut (cb bytes, cut
// and terminated). -> characters written.
LONG ztsStripMnemonic(PCSZ pszIn, PSZ pszOut, ULONG cb);

// --- classes --------------------------------------------------------------------
// Extensions are compared without regard to case; a leading "." or "*." is
// ignored. Display texts are compared without regard to case and mnemonic.
//
// The display name, without its mnemonic, of the class with that extension
// into pszOut (cb bytes). 0 = found; -1 = no such class (pszOut empty).
LONG ztsClassDisplayNameOfExtension(PCSZ pszExtension, PSZ pszOut, ULONG cb);
// The file flag of the class with that extension (1 = its objects are files
// of their own); 0 when no class has the extension.
LONG ztsClassFileFlagByExtension(PCSZ pszExtension);
// The file flag of the class with that display text; 0 when none has it.
LONG ztsClassFileFlagByText(PCSZ pszText);
// The extension of the class with that display text into pszOut (cb bytes).
// 0 = found; -1 = none (pszOut empty).
LONG ztsClassExtensionOfText(PCSZ pszText, PSZ pszOut, ULONG cb);

// --- object names -----------------------------------------------------------------
// What a typed object name is, by its text alone (nothing is looked up):
#define ZTS_PATH_BARE      0     // a file name without drive or directory ("MENU1.MNU", "MENU1")
#define ZTS_PATH_QUALIFIED 1     // a name with a drive or a directory ("W:\OBJ\MENU1.MNU", "OBJ\MENU1")
#define ZTS_PATH_EMPTY     (-1)  // empty
#define ZTS_PATH_TOO_LONG  (-2)  // longer than 259 characters
#define ZTS_PATH_BAD_CHARACTER \
  (-3)                              // a blank, a control character, < > | " * ? / or a ":" not behind a
                                    // leading drive letter
#define ZTS_PATH_NO_FILE_NAME (-4)  // an empty directory component, or no file name behind the last "\"
#define ZTS_PATH_BAD_NAME     (-5)  // a file name or directory that begins with a period (".", "..", ".MNU")
LONG ztsAnalyzePath(PCSZ pszName);

// The path an object of a file of its own gets when only its name is known:
// the name in the first directory of the class with that extension, else in
// the working directory. pszName must be a bare name (ztsAnalyzePath 0).
// 0 = done; -1 = no workbench, a name that is not bare, or a path that does
// not fit cb bytes (pszOut empty).
LONG ztsMakeObjectPath(PCSZ pszName, PCSZ pszExtension, PSZ pszOut, ULONG cb);

// --- menus -------------------------------------------------------------------------
// Makes the submenu of item idSubmenu of hwndMenu a conditional cascade
// whose default item is idDefault: choosing the submenu item itself chooses
// idDefault. FALSE when the item has no submenu or idDefault is not in it.
BOOL ztsMakeConditionalCascade(HWND hwndMenu, USHORT idSubmenu, USHORT idDefault);

}  // extern "C"
