// The window system of the platform stand-in: windows, classes and
// procedures, message queues, focus and keyboard, dialogs, frame windows,
// message boxes, atoms, pointers, strings and the help manager.
//
// Everything runs headless: windows keep their state (text, position, style,
// presentation parameters) but nothing is drawn. Input comes from the user
// driver (pm/driver.h), which feeds the same messages a keyboard and a mouse
// would.
//
// Threads: windows belong to the thread that created them. WinSendMsg calls
// the procedure directly on that thread; from another thread the message is
// delivered to the owning thread and the sender waits, servicing messages
// sent to its own windows meanwhile. Every wait (WinGetMsg, modal loops,
// cross-thread sends) dispatches messages sent from other threads. No lock is
// held while a window procedure runs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "pm/base.h"

// ---------------------------------------------------------------------------
// Types.
using ERRORID = ULONG;
using HENUM = LHANDLE;
using HPOINTER = LHANDLE;
using PCHAR = char*;
using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

struct POINTL {
  LONG x;
  LONG y;
};

struct RECTL {
  LONG xLeft;
  LONG yBottom;
  LONG xRight;
  LONG yTop;
};

struct SWP {
  ULONG fl;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  HWND hwndInsertBehind;
  HWND hwnd;
};

struct QMSG {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
  ULONG time;
  POINTL ptl;
};

// WM_SETWINDOWPARAMS / WM_QUERYWINDOWPARAMS block: how a window's text
// reaches its procedure.
struct WNDPARAMS {
  ULONG fsStatus;  // WPM_* flags: which fields are set or asked for
  ULONG cchText;   // length of the text (set), or the buffer size (query)
  PSZ pszText;
  ULONG cbPresParams;
  PVOID pPresParams;
  ULONG cbCtlData;
  PVOID pCtlData;
};
inline constexpr ULONG WPM_TEXT = 0x0001;
inline constexpr ULONG WPM_CTLDATA = 0x0002;
inline constexpr ULONG WPM_PRESPARAMS = 0x0004;
inline constexpr ULONG WPM_CCHTEXT = 0x0008;
inline constexpr ULONG WPM_CBCTLDATA = 0x0010;
inline constexpr ULONG WPM_CBPRESPARAMS = 0x0020;

// WM_CHAR parameters:
//   mp1 = MPFROMSH2CH(fs, cRepeat, scancode): KC_* flags, repeat count, scan code
//   mp2 = MPFROM2SHORT(chr, vkey): the character (KC_CHAR) and the virtual key (KC_VIRTUALKEY)
inline MPARAM MPFROMSH2CH(USHORT s, UCHAR c1, UCHAR c2) {
  return MPFROMLONG(static_cast<std::uintptr_t>(s) | (static_cast<std::uintptr_t>(c1) << 16) |
                    (static_cast<std::uintptr_t>(c2) << 24));
}
inline UCHAR CHAR1FROMMP(MPARAM mp) { return static_cast<UCHAR>(LONGFROMMP(mp) & 0xFF); }
inline UCHAR CHAR2FROMMP(MPARAM mp) { return static_cast<UCHAR>((LONGFROMMP(mp) >> 8) & 0xFF); }
inline UCHAR CHAR3FROMMP(MPARAM mp) { return static_cast<UCHAR>((LONGFROMMP(mp) >> 16) & 0xFF); }
inline UCHAR CHAR4FROMMP(MPARAM mp) { return static_cast<UCHAR>((LONGFROMMP(mp) >> 24) & 0xFF); }
inline MRESULT MRFROM2SHORT(USHORT lo, USHORT hi) {
  return MRFROMLONG(static_cast<std::uintptr_t>(lo) | (static_cast<std::uintptr_t>(hi) << 16));
}
inline USHORT SHORT2FROMMR(MRESULT mr) { return static_cast<USHORT>(LONGFROMMR(mr) >> 16); }
inline PVOID PVOIDFROMMR(MRESULT mr) { return mr; }

// ---------------------------------------------------------------------------
// Special window handles. HWND_DESKTOP is the desktop window's own handle.
inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_OBJECT = 2;
inline constexpr HWND HWND_TOP = 3;
inline constexpr HWND HWND_BOTTOM = 4;

// Window styles (high half; the low half belongs to the class).
inline constexpr ULONG WS_VISIBLE = 0x80000000;
inline constexpr ULONG WS_DISABLED = 0x40000000;
inline constexpr ULONG WS_CLIPCHILDREN = 0x20000000;
inline constexpr ULONG WS_CLIPSIBLINGS = 0x10000000;
inline constexpr ULONG WS_PARENTCLIP = 0x08000000;
inline constexpr ULONG WS_SAVEBITS = 0x04000000;
inline constexpr ULONG WS_SYNCPAINT = 0x02000000;
inline constexpr ULONG WS_MINIMIZED = 0x01000000;
inline constexpr ULONG WS_MAXIMIZED = 0x00800000;
inline constexpr ULONG WS_ANIMATE = 0x00400000;
inline constexpr ULONG WS_GROUP = 0x00010000;    // first control of a group (arrow keys stay inside)
inline constexpr ULONG WS_TABSTOP = 0x00020000;  // Tab stops here
inline constexpr ULONG WS_MULTISELECT = 0x00040000;

// Class styles (WinRegisterClass).
inline constexpr ULONG CS_MOVENOTIFY = 0x0001;
inline constexpr ULONG CS_SIZEREDRAW = 0x0004;
inline constexpr ULONG CS_HITTEST = 0x0008;
inline constexpr ULONG CS_PUBLIC = 0x0010;
inline constexpr ULONG CS_FRAME = 0x0020;
inline constexpr ULONG CS_SYNCPAINT = 0x0200;
inline constexpr ULONG CS_SAVEBITS = 0x0400;
inline constexpr ULONG CS_PARENTCLIP = 0x0800;
inline constexpr ULONG CS_CLIPCHILDREN = 0x1000;
inline constexpr ULONG CS_CLIPSIBLINGS = 0x2000;

// Frame styles (low half of a frame's or dialog's style).
inline constexpr ULONG FS_ICON = 0x0001;
inline constexpr ULONG FS_ACCELTABLE = 0x0002;
inline constexpr ULONG FS_SHELLPOSITION = 0x0004;
inline constexpr ULONG FS_TASKLIST = 0x0008;
inline constexpr ULONG FS_NOBYTEALIGN = 0x0010;
inline constexpr ULONG FS_NOMOVEWITHOWNER = 0x0020;
inline constexpr ULONG FS_SYSMODAL = 0x0040;
inline constexpr ULONG FS_DLGBORDER = 0x0080;
inline constexpr ULONG FS_BORDER = 0x0100;
inline constexpr ULONG FS_SCREENALIGN = 0x0200;
inline constexpr ULONG FS_MOUSEALIGN = 0x0400;
inline constexpr ULONG FS_SIZEBORDER = 0x0800;
inline constexpr ULONG FS_AUTOICON = 0x1000;
inline constexpr ULONG FS_NOSCALE = 0x4000;  // template coordinates are pixels, not dialog units

// Frame creation flags (WinCreateStdWindow) and WM_UPDATEFRAME's mp1.
inline constexpr ULONG FCF_TITLEBAR = 0x00000001;
inline constexpr ULONG FCF_SYSMENU = 0x00000002;
inline constexpr ULONG FCF_MENU = 0x00000004;
inline constexpr ULONG FCF_SIZEBORDER = 0x00000008;
inline constexpr ULONG FCF_MINBUTTON = 0x00000010;
inline constexpr ULONG FCF_MAXBUTTON = 0x00000020;
inline constexpr ULONG FCF_MINMAX = FCF_MINBUTTON | FCF_MAXBUTTON;
inline constexpr ULONG FCF_VERTSCROLL = 0x00000040;
inline constexpr ULONG FCF_HORZSCROLL = 0x00000080;
inline constexpr ULONG FCF_DLGBORDER = 0x00000100;
inline constexpr ULONG FCF_BORDER = 0x00000200;
inline constexpr ULONG FCF_SHELLPOSITION = 0x00000400;
inline constexpr ULONG FCF_TASKLIST = 0x00000800;
inline constexpr ULONG FCF_NOBYTEALIGN = 0x00001000;
inline constexpr ULONG FCF_NOMOVEWITHOWNER = 0x00002000;
inline constexpr ULONG FCF_ICON = 0x00004000;
inline constexpr ULONG FCF_ACCELTABLE = 0x00008000;
inline constexpr ULONG FCF_SYSMODAL = 0x00010000;
inline constexpr ULONG FCF_AUTOICON = 0x00040000;
inline constexpr ULONG FCF_STANDARD = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_ICON |
                                      FCF_ACCELTABLE | FCF_SHELLPOSITION | FCF_TASKLIST;

// Frame control ids.
inline constexpr USHORT FID_SYSMENU = 0x8002;
inline constexpr USHORT FID_TITLEBAR = 0x8003;
inline constexpr USHORT FID_MINMAX = 0x8004;
inline constexpr USHORT FID_MENU = 0x8005;
inline constexpr USHORT FID_VERTSCROLL = 0x8006;
inline constexpr USHORT FID_HORZSCROLL = 0x8007;
inline constexpr USHORT FID_CLIENT = 0x8008;  // 32776

// Standard dialog command ids.
inline constexpr USHORT DID_OK = 1;
inline constexpr USHORT DID_CANCEL = 2;
inline constexpr USHORT DID_ERROR = 0xFFFF;  // WinDlgBox/WinProcessDlg failed or were aborted

// Window class names of the core (controls name theirs in pm/win_controls.h).
inline constexpr PCSZ WC_FRAME = "FRAME";  // frame windows and dialogs
inline constexpr PCSZ WC_TITLEBAR = "TITLEBAR";
inline constexpr PCSZ WC_MSGBOX = "MSGBOX";  // the window of a message box

// ---------------------------------------------------------------------------
// Messages of the core: 0x0000-0x00FF, and the gesture messages 0x0411-0x0428.
// The numbers are the ones the runtime library's window handler keys on;
// controls number their own messages outside both ranges. WM_CONTROL carries
// the notifications of controls: mp1 = MPFROM2SHORT(control id, notification
// code), mp2 = the control's handle or a notification block. Messages marked
// "declared" are never sent by the stand-in; programs may send them.
inline constexpr ULONG WM_NULL = 0x0000;
inline constexpr ULONG WM_CREATE = 0x0001;  // mp1 = control data, mp2 = PCREATESTRUCT
inline constexpr ULONG WM_DESTROY = 0x0002;
inline constexpr ULONG WM_ENABLE = 0x0004;  // mp1 = TRUE when enabled
inline constexpr ULONG WM_SHOW = 0x0005;    // mp1 = TRUE when shown
inline constexpr ULONG WM_MOVE = 0x0006;
inline constexpr ULONG WM_SIZE = 0x0007;               // mp1 = old (cx, cy), mp2 = new (cx, cy)
inline constexpr ULONG WM_ADJUSTWINDOWPOS = 0x0008;    // mp1 = PSWP
inline constexpr ULONG WM_CALCVALIDRECTS = 0x0009;     // declared
inline constexpr ULONG WM_SETWINDOWPARAMS = 0x000A;    // mp1 = WNDPARAMS*; -> TRUE when taken
inline constexpr ULONG WM_QUERYWINDOWPARAMS = 0x000B;  // mp1 = WNDPARAMS*; -> TRUE
inline constexpr ULONG WM_HITTEST = 0x000C;            // declared
inline constexpr ULONG WM_ACTIVATE = 0x000D;           // mp1 = TRUE when activated, mp2 = hwnd
inline constexpr ULONG WM_SETFOCUS = 0x000F;           // mp1 = the other window, mp2 = TRUE when gaining
inline constexpr ULONG WM_SETSELECTION = 0x0010;
inline constexpr ULONG WM_PPAINT = 0x0011;           // declared
inline constexpr ULONG WM_PSETFOCUS = 0x0012;        // declared
inline constexpr ULONG WM_PSYSCOLORCHANGE = 0x0013;  // declared
inline constexpr ULONG WM_PSIZE = 0x0014;            // declared
inline constexpr ULONG WM_PACTIVATE = 0x0015;        // declared
inline constexpr ULONG WM_PCONTROL = 0x0016;         // declared
inline constexpr ULONG WM_COMMAND = 0x0020;          // mp1 = MPFROMSHORT(id), mp2 = MPFROM2SHORT(CMDSRC_*, pointer?)
inline constexpr ULONG WM_SYSCOMMAND = 0x0021;       // mp1 = SC_* id
inline constexpr ULONG WM_HELP = 0x0022;             // mp1 = MPFROMSHORT(id), mp2 = MPFROM2SHORT(CMDSRC_*, pointer?)
inline constexpr ULONG WM_PAINT = 0x0023;
inline constexpr ULONG WM_TIMER = 0x0024;  // mp1 = timer id
inline constexpr ULONG WM_SEM1 = 0x0025;   // declared
inline constexpr ULONG WM_SEM2 = 0x0026;   // declared
inline constexpr ULONG WM_SEM3 = 0x0027;   // declared
inline constexpr ULONG WM_SEM4 = 0x0028;   // declared
inline constexpr ULONG WM_CLOSE = 0x0029;
inline constexpr ULONG WM_QUIT = 0x002A;
inline constexpr ULONG WM_SYSCOLORCHANGE = 0x002B;      // declared
inline constexpr ULONG WM_SYSVALUECHANGED = 0x002D;     // declared
inline constexpr ULONG WM_APPTERMINATENOTIFY = 0x002E;  // declared
inline constexpr ULONG WM_PRESPARAMCHANGED = 0x002F;    // mp1 = PP_* id
inline constexpr ULONG WM_CONTROL = 0x0030;             // mp1 = MPFROM2SHORT(id, code), mp2 = control / data
inline constexpr ULONG WM_INITMENU = 0x0031;            // mp1 = menu id, mp2 = menu window
inline constexpr ULONG WM_MENUSELECT = 0x0032;
inline constexpr ULONG WM_MENUEND = 0x0033;
// Scroll bars tell their owner what a person did: mp1 = MPFROMSHORT(bar id),
// mp2 = MPFROM2SHORT(thumb position in the bar's units, SB_* command).
inline constexpr ULONG WM_VSCROLL = 0x0034;
inline constexpr ULONG WM_HSCROLL = 0x0035;
inline constexpr ULONG WM_DRAWITEM = 0x0036;        // declared
inline constexpr ULONG WM_CONTROLPOINTER = 0x0038;  // declared
inline constexpr ULONG WM_QUERYDLGCODE = 0x003A;    // -> DLGC_* bits of the control
inline constexpr ULONG WM_INITDLG =
    0x003B;  // mp1 = proposed focus window, mp2 = create params; -> TRUE: focus set by the procedure
inline constexpr ULONG WM_SUBSTITUTESTRING = 0x003C;
inline constexpr ULONG WM_MATCHMNEMONIC =
    0x003D;                                      // mp1 = character; -> TRUE when the control's text has it as mnemonic
inline constexpr ULONG WM_UPDATEFRAME = 0x0042;  // mp1 = FCF_* of the frame controls that changed
inline constexpr ULONG WM_FOCUSCHANGE = 0x0043;  // declared
inline constexpr ULONG WM_TRACKFRAME = 0x0045;   // declared
inline constexpr ULONG WM_MINMAXFRAME = 0x0046;  // declared
inline constexpr ULONG WM_SETACCELTABLE = 0x0049;     // declared
inline constexpr ULONG WM_QUERYACCELTABLE = 0x004A;   // declared
inline constexpr ULONG WM_TRANSLATEACCEL = 0x004B;    // mp1 = PQMSG; -> TRUE when translated
inline constexpr ULONG WM_QUERYTRACKINFO = 0x004C;    // declared
inline constexpr ULONG WM_NEXTMENU = 0x004E;          // declared
inline constexpr ULONG WM_WINDOWPOSCHANGED = 0x0055;  // declared
inline constexpr ULONG WM_QUERYFRAMECTLCOUNT = 0x0059;
inline constexpr ULONG WM_QUERYHELPINFO = 0x005B;   // declared
inline constexpr ULONG WM_SETHELPINFO = 0x005C;     // declared
inline constexpr ULONG WM_ERROR = 0x005D;           // declared
inline constexpr ULONG WM_REALIZEPALETTE = 0x005E;  // declared
inline constexpr ULONG WM_MOUSEMOVE = 0x0070;
inline constexpr ULONG WM_BUTTON1DOWN = 0x0071;  // mp1 = MPFROM2SHORT(x, y) in window coordinates
inline constexpr ULONG WM_BUTTON1UP = 0x0072;
inline constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
inline constexpr ULONG WM_BUTTON2DOWN = 0x0074;
inline constexpr ULONG WM_BUTTON2UP = 0x0075;
inline constexpr ULONG WM_BUTTON2DBLCLK = 0x0076;
inline constexpr ULONG WM_CHAR = 0x007A;             // see MPFROMSH2CH above
inline constexpr ULONG WM_JOURNALNOTIFY = 0x007C;    // declared
inline constexpr ULONG WM_QUERYCONVERTPOS = 0x00B0;  // declared

// Gesture messages: what a person's mouse or keyboard gesture means, sent to
// the window under the pointer (or the focus window from the keyboard).
// mp1 = MPFROM2SHORT(x, y) in window coordinates, mp2 = TRUE from the keyboard.
inline constexpr ULONG WM_BUTTON1MOTIONSTART = 0x0411;  // declared
inline constexpr ULONG WM_BUTTON1MOTIONEND = 0x0412;    // declared
inline constexpr ULONG WM_BUTTON2MOTIONSTART = 0x0414;  // declared
inline constexpr ULONG WM_BUTTON2MOTIONEND = 0x0415;    // declared
inline constexpr ULONG WM_BUTTON3MOTIONSTART = 0x0417;  // declared
inline constexpr ULONG WM_BUTTON3MOTIONEND = 0x0418;    // declared
inline constexpr ULONG WM_BEGINDRAG = 0x0420;           // the drag gesture (see pm/win_dragdrop.h)
inline constexpr ULONG WM_ENDDRAG = 0x0421;             // the end of the drag gesture (declared)
inline constexpr ULONG WM_SINGLESELECT = 0x0422;        // declared
inline constexpr ULONG WM_OPEN = 0x0423;                // declared
inline constexpr ULONG WM_CONTEXTMENU = 0x0424;
inline constexpr ULONG WM_TEXTEDIT = 0x0426;     // declared
inline constexpr ULONG WM_BEGINSELECT = 0x0427;  // declared
inline constexpr ULONG WM_ENDSELECT = 0x0428;    // declared

inline constexpr ULONG WM_USER = 0x1000;  // first number for private messages

// WM_COMMAND / WM_HELP sources (SHORT1FROMMP(mp2)).
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;
inline constexpr USHORT CMDSRC_MENU = 2;
inline constexpr USHORT CMDSRC_ACCELERATOR = 3;
inline constexpr USHORT CMDSRC_FONTDLG = 4;
inline constexpr USHORT CMDSRC_FILEDLG = 5;
inline constexpr USHORT CMDSRC_OTHER = 0;

// WM_VSCROLL / WM_HSCROLL commands (SHORT2FROMMP(mp2)). A thumb drag sends
// SB_SLIDERTRACK at each position on the way and SB_SLIDERPOSITION where it
// is let go; a mouse wheel sends a line up or down for each notch.
inline constexpr USHORT SB_LINEUP = 1;
inline constexpr USHORT SB_LINELEFT = 1;
inline constexpr USHORT SB_LINEDOWN = 2;
inline constexpr USHORT SB_LINERIGHT = 2;
inline constexpr USHORT SB_PAGEUP = 3;
inline constexpr USHORT SB_PAGELEFT = 3;
inline constexpr USHORT SB_PAGEDOWN = 4;
inline constexpr USHORT SB_PAGERIGHT = 4;
inline constexpr USHORT SB_SLIDERTRACK = 5;
inline constexpr USHORT SB_SLIDERPOSITION = 6;
inline constexpr USHORT SB_ENDSCROLL = 7;

// System commands.
inline constexpr USHORT SC_SIZE = 0x8000;
inline constexpr USHORT SC_MOVE = 0x8001;
inline constexpr USHORT SC_MINIMIZE = 0x8002;
inline constexpr USHORT SC_MAXIMIZE = 0x8003;
inline constexpr USHORT SC_CLOSE = 0x8004;
inline constexpr USHORT SC_RESTORE = 0x8008;

// WM_QUERYDLGCODE answers: how the dialog manager treats a control.
inline constexpr ULONG DLGC_ENTRYFIELD = 0x0001;  // an entry field: selects all text on Tab focus
inline constexpr ULONG DLGC_BUTTON = 0x0002;      // a button of any kind
inline constexpr ULONG DLGC_RADIOBUTTON = 0x0004;
inline constexpr ULONG DLGC_STATIC = 0x0008;      // never takes the focus
inline constexpr ULONG DLGC_DEFAULT = 0x0010;     // the default push button
inline constexpr ULONG DLGC_PUSHBUTTON = 0x0020;  // a push button that may become the default
inline constexpr ULONG DLGC_CHECKBOX = 0x0040;
inline constexpr ULONG DLGC_SCROLLBAR = 0x0080;
inline constexpr ULONG DLGC_MENU = 0x0100;
inline constexpr ULONG DLGC_TABONCLICK = 0x0200;
inline constexpr ULONG DLGC_MLE = 0x0400;             // wants Tab and Enter itself
inline constexpr ULONG DLGC_WANTARROWS = 0x0800;      // arrow keys do not move the focus
inline constexpr ULONG DLGC_WANTENTER = 0x1000;       // Enter does not press the default button
inline constexpr ULONG DLGC_WANTTAB = 0x2000;         // Tab does not move the focus
inline constexpr ULONG DLGC_NOPOINTERFOCUS = 0x4000;  // a click does not move the focus to it

// WM_CHAR flags.
inline constexpr USHORT KC_NONE = 0x0000;
inline constexpr USHORT KC_CHAR = 0x0001;
inline constexpr USHORT KC_VIRTUALKEY = 0x0002;
inline constexpr USHORT KC_SCANCODE = 0x0004;
inline constexpr USHORT KC_SHIFT = 0x0008;
inline constexpr USHORT KC_CTRL = 0x0010;
inline constexpr USHORT KC_ALT = 0x0020;
inline constexpr USHORT KC_KEYUP = 0x0040;
inline constexpr USHORT KC_PREVDOWN = 0x0080;
inline constexpr USHORT KC_LONEKEY = 0x0100;
inline constexpr USHORT KC_DEADKEY = 0x0200;
inline constexpr USHORT KC_COMPOSITE = 0x0400;
inline constexpr USHORT KC_INVALIDCOMP = 0x0800;
inline constexpr USHORT KC_TOGGLE = 0x1000;
inline constexpr USHORT KC_INVALIDCHAR = 0x2000;

// Virtual keys.
inline constexpr USHORT VK_BUTTON1 = 0x01;
inline constexpr USHORT VK_BUTTON2 = 0x02;
inline constexpr USHORT VK_BUTTON3 = 0x03;
inline constexpr USHORT VK_BREAK = 0x04;
inline constexpr USHORT VK_BACKSPACE = 0x05;
inline constexpr USHORT VK_TAB = 0x06;
inline constexpr USHORT VK_BACKTAB = 0x07;
inline constexpr USHORT VK_NEWLINE = 0x08;  // the main Enter key
inline constexpr USHORT VK_SHIFT = 0x09;
inline constexpr USHORT VK_CTRL = 0x0A;
inline constexpr USHORT VK_ALT = 0x0B;
inline constexpr USHORT VK_ALTGRAF = 0x0C;
inline constexpr USHORT VK_PAUSE = 0x0D;
inline constexpr USHORT VK_CAPSLOCK = 0x0E;
inline constexpr USHORT VK_ESC = 0x0F;
inline constexpr USHORT VK_SPACE = 0x10;
inline constexpr USHORT VK_PAGEUP = 0x11;
inline constexpr USHORT VK_PAGEDOWN = 0x12;
inline constexpr USHORT VK_END = 0x13;
inline constexpr USHORT VK_HOME = 0x14;
inline constexpr USHORT VK_LEFT = 0x15;
inline constexpr USHORT VK_UP = 0x16;
inline constexpr USHORT VK_RIGHT = 0x17;
inline constexpr USHORT VK_DOWN = 0x18;
inline constexpr USHORT VK_PRINTSCRN = 0x19;
inline constexpr USHORT VK_INSERT = 0x1A;
inline constexpr USHORT VK_DELETE = 0x1B;
inline constexpr USHORT VK_SCRLLOCK = 0x1C;
inline constexpr USHORT VK_NUMLOCK = 0x1D;
inline constexpr USHORT VK_ENTER = 0x1E;  // the numeric-pad Enter key
inline constexpr USHORT VK_SYSRQ = 0x1F;
inline constexpr USHORT VK_F1 = 0x20;
inline constexpr USHORT VK_F2 = 0x21;
inline constexpr USHORT VK_F3 = 0x22;
inline constexpr USHORT VK_F4 = 0x23;
inline constexpr USHORT VK_F5 = 0x24;
inline constexpr USHORT VK_F6 = 0x25;
inline constexpr USHORT VK_F7 = 0x26;
inline constexpr USHORT VK_F8 = 0x27;
inline constexpr USHORT VK_F9 = 0x28;
inline constexpr USHORT VK_F10 = 0x29;
inline constexpr USHORT VK_F11 = 0x2A;
inline constexpr USHORT VK_F12 = 0x2B;

// ---------------------------------------------------------------------------
// Errors (WinGetLastError). Small positive numbers: callers return them negated.
inline constexpr ERRORID PMERR_OK = 0;
inline constexpr ERRORID PMERR_INVALID_HWND = 0x1001;
inline constexpr ERRORID PMERR_INVALID_HAB = 0x1002;
inline constexpr ERRORID PMERR_INVALID_PARAMETER = 0x1003;
inline constexpr ERRORID PMERR_NO_MSG_QUEUE = 0x1004;
inline constexpr ERRORID PMERR_MSG_QUEUE_ALREADY_EXISTS = 0x1005;
inline constexpr ERRORID PMERR_INVALID_CLASS = 0x1006;         // class not registered
inline constexpr ERRORID PMERR_RESOURCE_NOT_FOUND = 0x1007;    // dialog template, menu, string, pointer ...
inline constexpr ERRORID PMERR_INVALID_TEMPLATE = 0x1008;      // a template item names an unknown class or style
inline constexpr ERRORID PMERR_WINDOW_CREATE_FAILED = 0x1009;  // WM_CREATE refused
inline constexpr ERRORID PMERR_NOT_A_DIALOG = 0x100A;
inline constexpr ERRORID PMERR_INVALID_ATOM = 0x100B;
inline constexpr ERRORID PMERR_INVALID_ATOM_NAME = 0x100C;
inline constexpr ERRORID PMERR_INVALID_HPTR = 0x100D;
inline constexpr ERRORID PMERR_INVALID_HELP_INSTANCE = 0x100E;
inline constexpr ERRORID PMERR_HELP_LIBRARY_NOT_FOUND = 0x100F;
inline constexpr ERRORID PMERR_WINDOW_NOT_OWNED = 0x1010;  // the call must come from the window's thread
inline constexpr ERRORID PMERR_SEND_TIMED_OUT = 0x1011;    // driver sessions only: a cross-thread send got no answer
inline constexpr ERRORID PMERR_DRIVER_ABORT = 0x1012;      // driver sessions only: a modal loop was ended by a failure

// ---------------------------------------------------------------------------
// Anchor blocks and message queues.
HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);
HAB WinQueryAnchorBlock(HWND hwnd);  // 0 for a handle that is no window
ERRORID WinGetLastError(HAB hab);    // the calling thread's last error; reading clears it

BOOL WinGetMsg(HAB hab, QMSG* pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast);
BOOL WinPeekMsg(HAB hab, QMSG* pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast, ULONG fl);
inline constexpr ULONG PM_REMOVE = 0x0001;
inline constexpr ULONG PM_NOREMOVE = 0x0000;
MRESULT WinDispatchMsg(HAB hab, const QMSG* pqmsg);
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);  // hwnd 0: to the calling thread's queue
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinInSendMsg(HAB hab);          // TRUE while handling a message sent from another thread
HMQ WinQueryWindowQueue(HWND hwnd);  // hmq of the window's thread

// Timers: WM_TIMER is posted to the window when the period elapses.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

// ---------------------------------------------------------------------------
// Classes and windows.
BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);
BOOL WinQueryClassName(HWND hwnd, LONG cchMax, PCHAR pch);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

struct CREATESTRUCT {
  PVOID pPresParams;
  PVOID pCtlData;
  ULONG id;
  HWND hwndInsertBehind;
  HWND hwndOwner;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  ULONG flStyle;
  PCSZ pszText;
  PCSZ pszClass;
  HWND hwndParent;
};

// A presentation-parameter block: cb bytes of PARAM entries follow, each an
// id, the size of its value and the value's bytes (entries follow each other
// without padding).
#pragma pack(push, 1)
typedef struct _PARAM {
  ULONG id;
  ULONG cb;
  BYTE ab[1];
} PARAM;
typedef struct _PRESPARAMS {
  ULONG cb;  // bytes of aparam
  PARAM aparam[1];
} PRESPARAMS;
#pragma pack(pop)
inline constexpr ULONG kMaxPresParamsBytes = 64u << 10;  // larger blocks are refused

// WM_CREATE returning TRUE refuses the creation (the window is destroyed, 0
// returned). pPresParams (a PRESPARAMS block, or null) gives the window its
// presentation parameters before WM_CREATE; a block whose entries do not fit
// its cb, or larger than kMaxPresParamsBytes, fails with
// PMERR_INVALID_PARAMETER.
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx, LONG cy,
                     HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData, PVOID pPresParams);
// A frame with the frame controls of flCreateFlags (title bar, menu from idResources
// of hmod when FCF_MENU) and a client window of pszClientClass (id FID_CLIENT).
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, ULONG* pflCreateFlags, PCSZ pszClientClass, PCSZ pszTitle,
                        ULONG flClientStyle, HMODULE hmod, ULONG idResources, HWND* phwndClient);
BOOL WinDestroyWindow(HWND hwnd);  // WM_DESTROY to the window, then to its children
BOOL WinIsWindow(HAB hab, HWND hwnd);
BOOL WinIsChild(HWND hwnd, HWND hwndParent);
HWND WinQueryDesktopWindow(HAB hab, ULONG hdc);
HWND WinQueryObjectWindow(HWND hwndDesktop);

PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);  // -> the previous procedure, 0 on failure
PFNWP WinQueryWindowProcedure(HWND hwnd);         // the current procedure

// Relatives.
inline constexpr LONG QW_NEXT = 0;
inline constexpr LONG QW_PREV = 1;
inline constexpr LONG QW_TOP = 2;
inline constexpr LONG QW_BOTTOM = 3;
inline constexpr LONG QW_OWNER = 4;
inline constexpr LONG QW_PARENT = 5;
inline constexpr LONG QW_NEXTTOP = 6;
inline constexpr LONG QW_PREVTOP = 7;
inline constexpr LONG QW_FRAMEOWNER = 8;
HWND WinQueryWindow(HWND hwnd, LONG cmd);
BOOL WinSetParent(HWND hwnd, HWND hwndNewParent, BOOL fRedraw);
BOOL WinSetOwner(HWND hwnd, HWND hwndNewOwner);
HWND WinWindowFromID(HWND hwndParent, ULONG id);  // a direct child with that id (hidden ones too)

HENUM WinBeginEnumWindows(HWND hwnd);  // the children of hwnd, top first
HWND WinGetNextWindow(HENUM henum);
BOOL WinEndEnumWindows(HENUM henum);

// Window words. Indexes >= 0 address the class's cbWindowData bytes; the
// negative ones are the system's values. Classes that keep a user pointer
// (frames, dialogs and every control class) reserve a pointer-sized slot at
// QWL_USER; their own data follows at QWL_USER + sizeof(PVOID).
inline constexpr LONG QWL_USER = 0;
inline constexpr LONG QWS_ID = -1;
inline constexpr LONG QWL_STYLE = -2;
inline constexpr LONG QWP_PFNWP = -3;
inline constexpr LONG QWL_HMQ = -4;
inline constexpr LONG QWL_RESERVED = -5;
inline constexpr LONG QWL_DEFBUTTON = -6;      // dialogs: the default push button
inline constexpr LONG QWL_HWNDFOCUSSAVE = -7;  // frames and dialogs: where the focus returns
inline constexpr LONG QWS_FLAGS = -8;
inline constexpr LONG QWS_RESULT = -9;  // dialogs: the dismissal code
inline constexpr LONG QWL_HELPINSTANCE = -10;
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
// Changes bits of a window word; QWL_STYLE changes are live (no message).
BOOL WinSetWindowBits(HWND hwnd, LONG index, ULONG flData, ULONG flMask);

// Text: WinSetWindowText sends WM_SETWINDOWPARAMS (WPM_TEXT), the query calls
// WM_QUERYWINDOWPARAMS; WinDefWindowProc keeps the text for classes that do
// not hold it themselves. Queries truncate to the buffer and return the
// length copied (without the terminating zero).
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer);
LONG WinQueryWindowTextLength(HWND hwnd);

// Position and size (pixels, origin bottom left of the parent).
inline constexpr ULONG SWP_SIZE = 0x0001;
inline constexpr ULONG SWP_MOVE = 0x0002;
inline constexpr ULONG SWP_ZORDER = 0x0004;
inline constexpr ULONG SWP_SHOW = 0x0008;
inline constexpr ULONG SWP_HIDE = 0x0010;
inline constexpr ULONG SWP_NOREDRAW = 0x0020;
inline constexpr ULONG SWP_NOADJUST = 0x0040;
inline constexpr ULONG SWP_ACTIVATE = 0x0080;
inline constexpr ULONG SWP_DEACTIVATE = 0x0100;
inline constexpr ULONG SWP_MINIMIZE = 0x0400;
inline constexpr ULONG SWP_MAXIMIZE = 0x0800;
inline constexpr ULONG SWP_RESTORE = 0x1000;
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinQueryWindowPos(HWND hwnd, SWP* pswp);
BOOL WinQueryWindowRect(HWND hwnd, RECTL* prcl);  // (0, 0, cx, cy)
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, POINTL* pptl, LONG cwpt);
BOOL WinMapDlgPoints(HWND hwndDlg, POINTL* prgwptl, ULONG cwpt, BOOL fCalcWindowCoords);
BOOL WinQueryPointerPos(HWND hwndDesktop, POINTL* pptl);
// System values: the desktop is 1024 by 768 pixels.
inline constexpr LONG SV_CXSCREEN = 20;
inline constexpr LONG SV_CYSCREEN = 21;
inline constexpr LONG SV_CXPOINTER = 22;
inline constexpr LONG SV_CYPOINTER = 23;
inline constexpr LONG SV_CXICON = 24;
inline constexpr LONG SV_CYICON = 25;
LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);  // 0 for an unknown value
BOOL WinSetPointerPos(HWND hwndDesktop, LONG x, LONG y);

// Visibility and enabled state. A window is visible when it and all its
// parents have WS_VISIBLE; enabled likewise for WS_DISABLED.
BOOL WinShowWindow(HWND hwnd, BOOL fShow);  // WM_SHOW when the bit changes
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);  // WM_ENABLE when the bit changes
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
BOOL WinUpdateWindow(HWND hwnd);

// Presentation parameters: stored per window, WM_PRESPARAMCHANGED on a change.
inline constexpr ULONG PP_FOREGROUNDCOLOR = 1;
inline constexpr ULONG PP_FOREGROUNDCOLORINDEX = 2;
inline constexpr ULONG PP_BACKGROUNDCOLOR = 3;
inline constexpr ULONG PP_BACKGROUNDCOLORINDEX = 4;
inline constexpr ULONG PP_HILITEFOREGROUNDCOLOR = 5;
inline constexpr ULONG PP_HILITEBACKGROUNDCOLOR = 7;
inline constexpr ULONG PP_DISABLEDFOREGROUNDCOLOR = 9;
inline constexpr ULONG PP_BORDERCOLOR = 13;
inline constexpr ULONG PP_FONTNAMESIZE = 15;  // "10.Helv": a zero-terminated text
inline constexpr ULONG PP_ACTIVECOLOR = 19;
inline constexpr ULONG PP_INACTIVECOLOR = 21;
inline constexpr ULONG PP_USER = 0x8000;
inline constexpr ULONG QPF_NOINHERIT = 0x0001;  // look at the window only, not its owners
inline constexpr ULONG QPF_ID1COLORINDEX = 0x0002;
inline constexpr ULONG QPF_ID2COLORINDEX = 0x0004;
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam);
// -> bytes copied (0 when neither id is set); *pulId = which id was found.
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* pulId, ULONG cbBuf, PVOID pbBuf, ULONG fs);
BOOL WinRemovePresParam(HWND hwnd, ULONG id);

// ---------------------------------------------------------------------------
// Focus and activation: one focus window per thread.
// WinSetFocus sends WM_SETFOCUS(mp1 = new, mp2 = FALSE) to the window losing
// the focus, then WM_SETFOCUS(mp1 = old, mp2 = TRUE) to the one gaining it.
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndSetFocus);  // 0 or HWND_DESKTOP: no focus
HWND WinQueryFocus(HWND hwndDesktop);
HWND WinQueryActiveWindow(HWND hwndDesktop);
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);

// ---------------------------------------------------------------------------
// Dialogs from the templates of a module.
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
// Creates the dialog and its controls, sends WM_INITDLG (mp2 = pCreateParams)
// and returns it without a modal loop. 0 and a last error on failure.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams);
// Runs the modal loop of a loaded dialog until WinDismissDlg; -> the code.
ULONG WinProcessDlg(HWND hwndDlg);
// WinLoadDlg + WinProcessDlg + WinDestroyWindow; DID_ERROR on failure.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
HWND WinWindowFromDlgId(HWND hwndDlg, ULONG id);  // same as WinWindowFromID
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
LONG WinQueryDlgItemTextLength(HWND hwndDlg, ULONG idItem);
BOOL WinSetDlgItemShort(HWND hwndDlg, ULONG idItem, USHORT usValue, BOOL fSigned);
BOOL WinQueryDlgItemShort(HWND hwndDlg, ULONG idItem, SHORT* pResult, BOOL fSigned);
BOOL WinEnableControl(HWND hwndDlg, ULONG idItem, BOOL fEnable);
BOOL WinIsControlEnabled(HWND hwndDlg, ULONG idItem);
inline constexpr ULONG EDI_FIRSTTABITEM = 0;
inline constexpr ULONG EDI_LASTTABITEM = 1;
inline constexpr ULONG EDI_NEXTTABITEM = 2;
inline constexpr ULONG EDI_PREVTABITEM = 3;
inline constexpr ULONG EDI_FIRSTGROUPITEM = 4;
inline constexpr ULONG EDI_LASTGROUPITEM = 5;
inline constexpr ULONG EDI_NEXTGROUPITEM = 6;
inline constexpr ULONG EDI_PREVGROUPITEM = 7;
HWND WinEnumDlgItem(HWND hwndDlg, HWND hwnd, ULONG code);
// Default push button of a dialog: the button answering DLGC_DEFAULT.
HWND WinQueryDefaultButton(HWND hwndDlg);

// ---------------------------------------------------------------------------
// Message boxes. Headless: the user driver answers them; the journal records them.
inline constexpr ULONG MB_OK = 0x0000;
inline constexpr ULONG MB_OKCANCEL = 0x0001;
inline constexpr ULONG MB_RETRYCANCEL = 0x0002;
inline constexpr ULONG MB_ABORTRETRYIGNORE = 0x0003;
inline constexpr ULONG MB_YESNO = 0x0004;
inline constexpr ULONG MB_YESNOCANCEL = 0x0005;
inline constexpr ULONG MB_CANCEL = 0x0006;
inline constexpr ULONG MB_ENTER = 0x0007;
inline constexpr ULONG MB_ENTERCANCEL = 0x0008;
inline constexpr ULONG MB_BUTTONMASK = 0x000F;
inline constexpr ULONG MB_NOICON = 0x0000;
inline constexpr ULONG MB_ICONQUESTION = 0x0010;
inline constexpr ULONG MB_ICONEXCLAMATION = 0x0020;
inline constexpr ULONG MB_ICONASTERISK = 0x0030;
inline constexpr ULONG MB_ICONHAND = 0x0040;
inline constexpr ULONG MB_ICONMASK = 0x00F0;
inline constexpr ULONG MB_QUERY = MB_ICONQUESTION;
inline constexpr ULONG MB_WARNING = MB_ICONEXCLAMATION;
inline constexpr ULONG MB_INFORMATION = MB_ICONASTERISK;
inline constexpr ULONG MB_CRITICAL = MB_ICONHAND;
inline constexpr ULONG MB_ERROR = MB_ICONHAND;
inline constexpr ULONG MB_DEFBUTTON1 = 0x0000;
inline constexpr ULONG MB_DEFBUTTON2 = 0x0100;
inline constexpr ULONG MB_DEFBUTTON3 = 0x0200;
inline constexpr ULONG MB_APPLMODAL = 0x0000;
inline constexpr ULONG MB_SYSTEMMODAL = 0x1000;
inline constexpr ULONG MB_HELP = 0x2000;
inline constexpr ULONG MB_MOVEABLE = 0x4000;
inline constexpr ULONG MB_NONMODAL = 0x8000;

inline constexpr ULONG MBID_OK = 1;
inline constexpr ULONG MBID_CANCEL = 2;
inline constexpr ULONG MBID_ABORT = 3;
inline constexpr ULONG MBID_RETRY = 4;
inline constexpr ULONG MBID_IGNORE = 5;
inline constexpr ULONG MBID_YES = 6;
inline constexpr ULONG MBID_NO = 7;
inline constexpr ULONG MBID_HELP = 8;
inline constexpr ULONG MBID_ENTER = 9;
inline constexpr ULONG MBID_ERROR = 0xFFFF;

// Runs a modal loop (sent messages are served) until the driver answers.
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle);

// ---------------------------------------------------------------------------
// Alarms and beeps (recorded by the journal). The warning alarm is type 2,
// the number the runtime library's validators sound.
inline constexpr ULONG WA_ERROR = 0;
inline constexpr ULONG WA_NOTE = 1;
inline constexpr ULONG WA_WARNING = 2;
BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType);
APIRET DosBeep(ULONG frequency, ULONG duration);

// ---------------------------------------------------------------------------
// Strings of a module's string table: copies at most cchMax - 1 characters
// and a zero; -> characters copied (0 and an empty buffer when missing).
LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
LONG WinLoadMessage(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);

// ---------------------------------------------------------------------------
// Pointers and icons.
inline constexpr LONG SPTR_ARROW = 1;
inline constexpr LONG SPTR_TEXT = 2;
inline constexpr LONG SPTR_WAIT = 3;
inline constexpr LONG SPTR_SIZE = 4;
inline constexpr LONG SPTR_MOVE = 5;
inline constexpr LONG SPTR_SIZENWSE = 6;
inline constexpr LONG SPTR_SIZENESW = 7;
inline constexpr LONG SPTR_SIZEWE = 8;
inline constexpr LONG SPTR_SIZENS = 9;
inline constexpr LONG SPTR_APPICON = 10;
inline constexpr LONG SPTR_ICONINFORMATION = 11;
inline constexpr LONG SPTR_ICONQUESTION = 12;
inline constexpr LONG SPTR_ICONERROR = 13;
inline constexpr LONG SPTR_ICONWARNING = 14;
inline constexpr LONG SPTR_ILLEGAL = 18;
inline constexpr LONG SPTR_FILE = 19;
inline constexpr LONG SPTR_FOLDER = 20;
inline constexpr LONG SPTR_MULTFILE = 21;
inline constexpr LONG SPTR_PROGRAM = 22;
inline constexpr LONG SPTR_HANDICON = SPTR_ICONERROR;
inline constexpr LONG SPTR_QUESICON = SPTR_ICONQUESTION;
inline constexpr LONG SPTR_BANGICON = SPTR_ICONWARNING;
inline constexpr LONG SPTR_NOTEICON = SPTR_ICONINFORMATION;
inline constexpr LONG SPTR_CPTR = 45;  // highest system pointer id

// fCopy FALSE: the shared system pointer (destroying it does nothing);
// TRUE: a private copy that the caller destroys.
HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fCopy);
HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idPointer);  // RT_POINTER, then RT_ICON
BOOL WinDestroyPointer(HPOINTER hptr);
BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptr);  // recorded by the journal
HPOINTER WinQueryPointer(HWND hwndDesktop);

// System bitmaps: every call returns a fresh bitmap of its own, so that
// deleting it is harmless.
inline constexpr LONG SBMP_MAXID = 48;
HBITMAP WinGetSysBitmap(HWND hwndDesktop, ULONG idBitmap);

// ---------------------------------------------------------------------------
// Atom tables. Equal names share an atom and count their uses; "#123" names
// the integer atom 123 (never counted, never deleted).
HATOMTBL WinQuerySystemAtomTable();
HATOMTBL WinCreateAtomTable(ULONG cbInitial, ULONG cBuckets);
HATOMTBL WinDestroyAtomTable(HATOMTBL hatomtbl);  // -> 0 on success
ATOM WinAddAtom(HATOMTBL hatomtbl, PCSZ pszAtomName);
ATOM WinFindAtom(HATOMTBL hatomtbl, PCSZ pszAtomName);
ATOM WinDeleteAtom(HATOMTBL hatomtbl, ATOM atom);  // -> 0 on success, else the atom
ULONG WinQueryAtomUsage(HATOMTBL hatomtbl, ATOM atom);
ULONG WinQueryAtomLength(HATOMTBL hatomtbl, ATOM atom);
ULONG WinQueryAtomName(HATOMTBL hatomtbl, ATOM atom, PSZ pchBuffer, ULONG cchBufferMax);

// ---------------------------------------------------------------------------
// The help manager. Headless: it records what was asked for (pm/driver.h).
// A help instance is created only when its help library is found on the
// help path (pm::win::setHelpPath); otherwise 0, with ulReturnCode set.
struct HELPINIT {
  ULONG cb;
  ULONG ulReturnCode;  // out: 0 or an HMERR_* code
  PSZ pszTutorialName;
  ULONG idHelpTable;  // help table resource id in hmodHelpTableModule
  HMODULE hmodHelpTableModule;
  HMODULE hmodAccelActionBarModule;
  ULONG idAccelTable;
  ULONG idActionBar;
  PSZ pszHelpWindowTitle;
  ULONG fShowPanelId;
  PSZ pszHelpLibraryName;  // e.g. "ZTCMN.HLP"; several names separated by blanks
};

inline constexpr ULONG HM_DISPLAY_HELP = 0x0700;  // mp1 = panel id (or name), mp2 = HM_RESOURCEID / HM_PANELNAME
inline constexpr ULONG HM_HELP_INDEX = 0x0701;
inline constexpr ULONG HM_EXT_HELP = 0x0702;  // extended help of the active window
inline constexpr ULONG HM_HELP_CONTENTS = 0x0703;
inline constexpr ULONG HM_KEYS_HELP = 0x0704;
inline constexpr ULONG HM_ERROR = 0x0705;  // help manager -> window: mp1 = HMERR_* code
inline constexpr ULONG HM_SET_ACTIVE_WINDOW = 0x0706;
inline constexpr ULONG HM_DISMISS_WINDOW = 0x0707;
inline constexpr ULONG HM_QUERY = 0x0708;
inline constexpr ULONG HM_SET_HELP_LIBRARY_NAME = 0x0709;  // mp1 = library names
inline constexpr ULONG HM_LOAD_HELP_TABLE = 0x070A;        // mp1 = MPFROMSHORT(id), mp2 = hmod
inline constexpr ULONG HM_SET_HELP_WINDOW_TITLE = 0x070B;
inline constexpr ULONG HM_HELPSUBITEM_NOT_FOUND = 0x070C;  // help manager -> window, before falling back
inline constexpr ULONG HM_QUERY_KEYS_HELP = 0x070D;
inline constexpr ULONG HM_INFORM = 0x070E;
inline constexpr ULONG HM_ACTIONBAR_COMMAND = 0x070F;

inline constexpr ULONG HM_RESOURCEID = 0;
inline constexpr ULONG HM_PANELNAME = 1;

inline constexpr ULONG HMERR_NO_FRAME_WND_IN_CHAIN = 0x00001001;
inline constexpr ULONG HMERR_INVALID_ASSOC_APP_WND = 0x00001002;
inline constexpr ULONG HMERR_INVALID_QUERY_APP_WND = 0x00001004;
inline constexpr ULONG HMERR_NO_HELP_INST_IN_CHAIN = 0x00001005;
inline constexpr ULONG HMERR_INVALID_HELP_INSTANCE_HDL = 0x00001006;
inline constexpr ULONG HMERR_INVALID_DESTROY_HELP_INST = 0x00001007;
inline constexpr ULONG HMERR_HELPTABLE_UNDEFINE = 0x00002001;  // help table resource missing
inline constexpr ULONG HMERR_HELPSUBTABLE_UNDEFINE = 0x00002003;
inline constexpr ULONG HMERR_HELPITEM_NOT_FOUND = 0x00002004;  // no entry for the window
inline constexpr ULONG HMERR_INVALID_HELP_LIBRARY = 0x00003001;
inline constexpr ULONG HMERR_OPEN_LIB_FILE = 0x00003002;  // library not found on the help path
inline constexpr ULONG HMERR_NO_MEMORY = 0x00003003;

HWND WinCreateHelpInstance(HAB hab, HELPINIT* phinitHMInitStructure);
BOOL WinDestroyHelpInstance(HWND hwndHelpInstance);
// hwnd 0 ends the association of the instance's current window.
BOOL WinAssociateHelpInstance(HWND hwndHelpInstance, HWND hwndApp);
// The instance associated with hwnd or the nearest of its owners and parents.
HWND WinQueryHelpInstance(HWND hwndApp);

// ---------------------------------------------------------------------------
// Services of the core for the controls and for other parts of the stand-in.
namespace pm::win {

// Hooks run once, in registration order, when the window system starts (the
// first WinInitialize of the process). Control areas register their classes
// and style names from such a hook:
//   static pm::win::StartupRegistration reg{[] { WinRegisterClass(...); ... }};
using StartupHook = void (*)();
struct StartupRegistration {
  explicit StartupRegistration(StartupHook hook);
};

// Style names of dialog templates ("WS_VISIBLE", "BS_DEFAULT", ...) and the
// bits they stand for. Core registers the WS_/FS_ names; controls register
// their own. A template naming an unknown style fails with PMERR_INVALID_TEMPLATE.
struct StyleName {
  const char* name;
  ULONG bits;
};
void registerStyleNames(std::span<const StyleName> names);
std::optional<ULONG> styleBits(std::string_view name);

// Control statements of templates that stand for a class plus styles, e.g.
// "DEFPUSHBUTTON" = "BUTTON" with BS_PUSHBUTTON | BS_DEFAULT | WS_TABSTOP.
// Template class names are matched without regard to case.
void registerClassAlias(std::string_view alias, std::string_view className, ULONG styleBits);

// The module and template a dialog was created from (0 when it was not).
ULONG dialogTemplateId(HWND hwndDlg);
HMODULE dialogModule(HWND hwndDlg);
// TRUE while hwndDlg runs a modal loop (WinProcessDlg, WinDlgBox, message box).
bool isModal(HWND hwndDlg);
// The innermost modal window of the calling thread, 0 when none.
HWND currentModal();
// Each thread keeps its own focus. The focus window of the thread that owns
// hwnd, 0 when it has none; any thread may ask (a page drawing the windows of
// every thread).
HWND focusOfThreadOf(HWND hwnd);
// The thread that owns hwnd (the thread of its message queue); a default id
// for the desktop, object windows and what is no window.
std::thread::id threadOf(HWND hwnd);

// Sends a notification to the control's owner: WM_CONTROL with
// MPFROM2SHORT(id of hwndControl, code) and mp2 (default: the control).
MRESULT notifyOwner(HWND hwndControl, USHORT code, MPARAM mp2 = nullptr);
// The thread's own queue: dispatches the posted and sent messages waiting now, without blocking.
void dispatchPending();

// The help path: directories searched for help libraries, separated by ';'.
// Starts from the HELP environment variable.
void setHelpPath(std::string_view path);
std::string helpPath();
// Fault injection: the next `count` calls of WinCreateHelpInstance fail with
// ulReturnCode in the HELPINIT: returning 0, or with withHandle a working
// instance all the same (the caller destroys it). count 0 switches it off.
void failHelpInstances(std::uint32_t count, ULONG ulReturnCode, bool withHandle = false);

// The clipboard: one text shared by every window of the process. Entry fields
// cut, copy and paste through it (Shift+Del, Ctrl+Ins, Shift+Ins, EM_CUT,
// EM_COPY, EM_PASTE); a test puts text on it as another program would.
void setClipboardText(std::string_view text);
std::optional<std::string> clipboardText();  // nullopt when it holds no text
void emptyClipboard();

}  // namespace pm::win
