// The standard font dialog: WinFontDlg runs a modal dialog in which the user
// picks a face, a point size and attributes. Headless, the user driver
// answers it (pm/driver_fontdlg.h) by typing and clicking in its controls.
//
// The dialog is a real dialog with controls of the standard classes:
//   DID_FONTDLG_NAME     entry field, the face name (at most 31 characters)
//   DID_FONTDLG_SIZE     entry field, the point size (a whole number, 1-999)
//   DID_FONTDLG_BOLD, DID_FONTDLG_ITALIC, DID_OUTLINE, DID_UNDERSCORE,
//   DID_STRIKEOUT        auto check boxes for the selection flags
//   DID_EMPHASIS_GROUPBOX group box around outline, underscore and strikeout
//   DID_DISPLAY_FILTER, DID_FONTDLG_PRINTER_FILTER  check boxes
//   DID_FONTDLG_SAMPLE   static, the preview text
//   DID_OK, DID_CANCEL, DID_FONTDLG_RESET (FNTS_RESETBUTTON),
//   DID_HELP_BUTTON (FNTS_HELPBUTTON, a help-style button: WM_HELP)
// When pfnDlgProc is set it is the dialog's procedure: it receives
// WM_INITDLG (mp2 = the FONTDLG) and every later message, and passes what it
// does not handle to WinDefFontDlgProc. QWL_USER of the dialog holds the FONTDLG.
//
// OK with a size that is no whole number from 1 to 999 or an empty face
// sounds the error alarm and keeps the dialog open. Without a driver session
// (a headless run) the dialog ends at once as cancelled, after WM_INITDLG.
#pragma once

#include <string>
#include <vector>

#include "pm/gpi.h"
#include "pm/win.h"

using FIXED = LONG;
inline constexpr FIXED MAKEFIXED(LONG whole, USHORT fraction) { return static_cast<FIXED>((whole << 16) | fraction); }
inline constexpr LONG FIXEDINT(FIXED fx) { return fx >> 16; }
inline constexpr USHORT FIXEDFRAC(FIXED fx) { return static_cast<USHORT>(fx & 0xFFFF); }

inline constexpr ULONG FACESIZE = 32;

// Selection flags (FATTRS.fsSelection).
inline constexpr USHORT FATTR_SEL_ITALIC = 0x0001;
inline constexpr USHORT FATTR_SEL_UNDERSCORE = 0x0002;
inline constexpr USHORT FATTR_SEL_OUTLINE = 0x0008;
inline constexpr USHORT FATTR_SEL_STRIKEOUT = 0x0010;
inline constexpr USHORT FATTR_SEL_BOLD = 0x0020;

struct FATTRS {
  USHORT usRecordLength;
  USHORT fsSelection;
  LONG lMatch;
  CHAR szFacename[FACESIZE];
  USHORT idRegistry;
  USHORT usCodePage;
  LONG lMaxBaselineExt;
  LONG lAveCharWidth;
  USHORT fsType;
  USHORT fsFontUse;
};

// FONTDLG.fl. The designers pass 0xA9: centred, Help and Reset buttons,
// initialised from the font attributes.
inline constexpr ULONG FNTS_CENTER = 0x0001;
inline constexpr ULONG FNTS_CUSTOM = 0x0002;
inline constexpr ULONG FNTS_OWNERDRAWPREVIEW = 0x0004;
inline constexpr ULONG FNTS_HELPBUTTON = 0x0008;
inline constexpr ULONG FNTS_APPLYBUTTON = 0x0010;
inline constexpr ULONG FNTS_RESETBUTTON = 0x0020;
inline constexpr ULONG FNTS_MODELESS = 0x0040;        // not supported: refused
inline constexpr ULONG FNTS_INITFROMFATTRS = 0x0080;  // face and selection from fAttrs

// FONTDLG.flStyle (without FNTS_INITFROMFATTRS: the selection to start with).
inline constexpr ULONG FNTS_NONE = 0;

struct FONTDLG {
  ULONG cbSize;  // sizeof(FONTDLG)
  HPS hpsScreen;
  HPS hpsPrinter;
  PCSZ pszTitle;    // null: "Font"
  PCSZ pszPreview;  // null: "abcdABCD"
  PCSZ pszPtSizeList;
  PFNWP pfnDlgProc;   // the hook procedure, or null
  PSZ pszFamilyname;  // in: the face (without FNTS_INITFROMFATTRS); out: the chosen face
  FIXED fxPointSize;  // in/out
  ULONG fl;           // FNTS_*
  ULONG flFlags;
  ULONG flType;
  ULONG flTypeMask;
  ULONG flStyle;  // in: selection flags (without FNTS_INITFROMFATTRS)
  ULONG flStyleMask;
  LONG clrFore;
  LONG clrBack;
  ULONG ulUser;
  LONG lReturn;  // out: DID_OK or DID_CANCEL
  LONG lSRC;
  LONG lEmHeight;
  LONG lXHeight;
  LONG lExternalLeading;
  HMODULE hMod;
  FATTRS fAttrs;            // in (FNTS_INITFROMFATTRS) / out: face, selection
  SHORT sNominalPointSize;  // out: decipoints
  USHORT usWeight;          // 5 = normal
  USHORT usWidth;           // 5 = normal
  SHORT x;
  SHORT y;
  USHORT usDlgId;
  USHORT usFamilyBufLen;  // bytes of pszFamilyname
  USHORT usReserved;
};

// Control ids: those the designers address are fixed; the rest are ours.
inline constexpr USHORT DID_DISPLAY_FILTER = 303;
inline constexpr USHORT DID_OUTLINE = 307;
inline constexpr USHORT DID_UNDERSCORE = 308;
inline constexpr USHORT DID_STRIKEOUT = 309;
inline constexpr USHORT DID_HELP_BUTTON = 310;
inline constexpr USHORT DID_EMPHASIS_GROUPBOX = 317;
inline constexpr USHORT DID_FONTDLG_NAME = 330;
inline constexpr USHORT DID_FONTDLG_SIZE = 332;
inline constexpr USHORT DID_FONTDLG_SAMPLE = 333;
inline constexpr USHORT DID_FONTDLG_PRINTER_FILTER = 334;
inline constexpr USHORT DID_FONTDLG_RESET = 335;
inline constexpr USHORT DID_FONTDLG_BOLD = 336;
inline constexpr USHORT DID_FONTDLG_ITALIC = 337;

// The template the dialog is made from (its module is the window system's own).
inline constexpr ULONG IDD_FONTDLG = 0xF0D0;

// -> the dialog's window handle (no longer a window once the call returns),
// 0 when pfd is null, its cbSize is wrong, FNTS_MODELESS is asked for or the
// dialog cannot be made (WinGetLastError tells).
HWND WinFontDlg(HWND hwndParent, HWND hwndOwner, FONTDLG* pfd);
MRESULT WinDefFontDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

namespace pm::win {

// Every WinFontDlg call: what the caller gave and what came back.
struct FontDialogRecord {
  HWND owner = 0;
  std::string title;
  std::string preview;
  std::string face;  // as the dialog started
  LONG pointSize = 0;
  USHORT selection = 0;
  ULONG fl = 0;
  LONG clrFore = 0;
  LONG clrBack = 0;
  USHORT weight = 0;
  USHORT width = 0;
  USHORT familyBufLen = 0;
  bool hook = false;
  bool presentationSpace = false;  // hpsScreen named a live presentation space
  LONG result = 0;                 // lReturn
  std::string chosenFace;          // DID_OK only
  LONG chosenSize = 0;
  USHORT chosenSelection = 0;
};
std::vector<FontDialogRecord> fontDialogs();
void clearFontDialogs();

}  // namespace pm::win
