// Control classes of the window-system stand-in: statics, buttons, entry
// fields, list boxes, combination boxes, multi-line entry fields, notebooks,
// menus and accelerator tables.
//
// Controls talk to their owner with WM_CONTROL (mp1 = MPFROM2SHORT(id, code),
// mp2 = the control or a notification block) and, for push buttons and menu
// items, WM_COMMAND. A change made by code notifies as a person's change does
// (EN_CHANGE after a text set, LN_SELECT after LM_SELECTITEM); only the
// combination box keeps CBN_ENTER for choices a person makes.
#pragma once

#include "pm/win.h"

// ---------------------------------------------------------------------------
// Class names (the names dialog templates use).
inline constexpr PCSZ WC_STATIC = "STATIC";
inline constexpr PCSZ WC_BUTTON = "BUTTON";
inline constexpr PCSZ WC_ENTRYFIELD = "ENTRYFIELD";
inline constexpr PCSZ WC_LISTBOX = "LISTBOX";
inline constexpr PCSZ WC_COMBOBOX = "COMBOBOX";
inline constexpr PCSZ WC_MLE = "MLE";
inline constexpr PCSZ WC_NOTEBOOK = "NOTEBOOK";
inline constexpr PCSZ WC_MENU = "MENU";

// ---------------------------------------------------------------------------
// Static controls. The kind is the low byte of the style.
inline constexpr ULONG SS_TEXT = 0x0001;
inline constexpr ULONG SS_GROUPBOX = 0x0002;
inline constexpr ULONG SS_ICON = 0x0003;
inline constexpr ULONG SS_BITMAP = 0x0004;
inline constexpr ULONG SS_FGNDRECT = 0x0005;
inline constexpr ULONG SS_HALFTONERECT = 0x0006;
inline constexpr ULONG SS_BKGNDRECT = 0x0007;
inline constexpr ULONG SS_FGNDFRAME = 0x0008;
inline constexpr ULONG SS_HALFTONEFRAME = 0x0009;
inline constexpr ULONG SS_BKGNDFRAME = 0x000A;
inline constexpr ULONG SS_SYSICON = 0x000B;
inline constexpr ULONG SS_KINDMASK = 0x00FF;
inline constexpr ULONG SS_AUTOSIZE = 0x0100;
// Text layout bits of text statics (stored, never drawn).
inline constexpr ULONG DT_LEFT = 0x0000;
inline constexpr ULONG DT_CENTER = 0x0200;
inline constexpr ULONG DT_RIGHT = 0x0400;
inline constexpr ULONG DT_TOP = 0x0000;
inline constexpr ULONG DT_VCENTER = 0x0800;
inline constexpr ULONG DT_BOTTOM = 0x1000;
inline constexpr ULONG DT_WORDBREAK = 0x2000;
inline constexpr ULONG DT_MNEMONIC = 0x4000;
inline constexpr ULONG DT_HALFTONE = 0x8000;

inline constexpr ULONG SM_SETHANDLE = 0x02C0;    // mp1 = bitmap or pointer handle
inline constexpr ULONG SM_QUERYHANDLE = 0x02C1;  // -> the handle

// ---------------------------------------------------------------------------
// Buttons. The kind is the low nibble of the style.
inline constexpr ULONG BS_PUSHBUTTON = 0x0000;
inline constexpr ULONG BS_CHECKBOX = 0x0001;
inline constexpr ULONG BS_AUTOCHECKBOX = 0x0002;
inline constexpr ULONG BS_RADIOBUTTON = 0x0003;
inline constexpr ULONG BS_AUTORADIOBUTTON = 0x0004;
inline constexpr ULONG BS_3STATE = 0x0005;
inline constexpr ULONG BS_AUTO3STATE = 0x0006;
inline constexpr ULONG BS_USERBUTTON = 0x0007;
inline constexpr ULONG BS_KINDMASK = 0x000F;
inline constexpr ULONG BS_HELP = 0x0100;  // a press sends WM_HELP, not WM_COMMAND
inline constexpr ULONG BS_SYSCOMMAND = 0x0200;
inline constexpr ULONG BS_DEFAULT = 0x0400;  // the dialog's default push button
inline constexpr ULONG BS_NOPOINTERFOCUS = 0x0800;
inline constexpr ULONG BS_NOBORDER = 0x1000;
inline constexpr ULONG BS_NOCURSORSELECT = 0x2000;
inline constexpr ULONG BS_AUTOSIZE = 0x4000;

inline constexpr ULONG BM_CLICK = 0x0200;            // press the button as a person does
inline constexpr ULONG BM_QUERYCHECKINDEX = 0x0201;  // -> index of the checked radio of the group, or -1
inline constexpr ULONG BM_QUERYHILITE = 0x0202;
inline constexpr ULONG BM_SETHILITE = 0x0203;
inline constexpr ULONG BM_QUERYCHECK = 0x0204;  // -> 0, 1 or 2
inline constexpr ULONG BM_SETCHECK = 0x0205;    // mp1 = 0, 1 or 2; -> the previous state
inline constexpr ULONG BM_SETDEFAULT = 0x0206;  // mp1 = TRUE/FALSE
inline constexpr ULONG BM_QUERYDEFAULT = 0x0207;

inline constexpr USHORT BN_CLICKED = 1;
inline constexpr USHORT BN_DBLCLICKED = 2;

// ---------------------------------------------------------------------------
// Entry fields.
inline constexpr ULONG ES_LEFT = 0x0000;
inline constexpr ULONG ES_CENTER = 0x0001;
inline constexpr ULONG ES_RIGHT = 0x0002;
inline constexpr ULONG ES_AUTOSCROLL = 0x0004;
inline constexpr ULONG ES_MARGIN = 0x0008;
inline constexpr ULONG ES_AUTOTAB = 0x0010;
inline constexpr ULONG ES_READONLY = 0x0020;
inline constexpr ULONG ES_COMMAND = 0x0040;
inline constexpr ULONG ES_UNREADABLE = 0x0080;
inline constexpr ULONG ES_AUTOSIZE = 0x0200;
inline constexpr ULONG ES_ANY = 0x0000;

inline constexpr USHORT ENTRYFIELD_DEFAULT_LIMIT = 32;

inline constexpr ULONG EM_QUERYCHANGED = 0x0220;  // -> TRUE once since the last query
inline constexpr ULONG EM_QUERYSEL = 0x0221;      // -> MRFROM2SHORT(first, last) (last exclusive)
inline constexpr ULONG EM_SETSEL = 0x0222;        // mp1 = MPFROM2SHORT(anchor, cursor)
inline constexpr ULONG EM_SETTEXTLIMIT = 0x0223;  // mp1 = limit; a longer text is cut
inline constexpr ULONG EM_QUERYTEXTLIMIT = 0x0224;
inline constexpr ULONG EM_CLEAR = 0x0225;  // delete the selection
inline constexpr ULONG EM_QUERYFIRSTCHAR = 0x0226;
inline constexpr ULONG EM_SETFIRSTCHAR = 0x0227;
inline constexpr ULONG EM_QUERYREADONLY = 0x0228;
inline constexpr ULONG EM_SETREADONLY = 0x0229;    // mp1 = TRUE/FALSE; -> previous
inline constexpr ULONG EM_SETINSERTMODE = 0x022A;  // mp1 = TRUE insert / FALSE overwrite; -> previous
inline constexpr ULONG EM_QUERYINSERTMODE = 0x022B;
inline constexpr ULONG EM_QUERYCURSOR = 0x022C;  // -> cursor position
inline constexpr ULONG EM_CUT = 0x022D;          // the selection to the clipboard, then deleted; -> TRUE
inline constexpr ULONG EM_COPY = 0x022E;         // the selection to the clipboard; -> TRUE
inline constexpr ULONG EM_PASTE = 0x022F;        // the clipboard's text replaces the selection; -> TRUE

inline constexpr USHORT EN_SETFOCUS = 0x0001;
inline constexpr USHORT EN_KILLFOCUS = 0x0002;
inline constexpr USHORT EN_CHANGE = 0x0004;
inline constexpr USHORT EN_SCROLL = 0x0008;
inline constexpr USHORT EN_MEMERROR = 0x0010;
inline constexpr USHORT EN_OVERFLOW = 0x0020;    // a typed or pasted text did not fit the limit
inline constexpr USHORT EN_INSERTMODE = 0x0040;  // Insert toggled the mode

// ---------------------------------------------------------------------------
// List boxes (and the list of a combination box).
inline constexpr ULONG LS_MULTIPLESEL = 0x0001;
inline constexpr ULONG LS_OWNERDRAW = 0x0002;
inline constexpr ULONG LS_NOADJUSTPOS = 0x0004;
inline constexpr ULONG LS_HORZSCROLL = 0x0008;
inline constexpr ULONG LS_EXTENDEDSEL = 0x0010;

inline constexpr SHORT LIT_END = -1;
inline constexpr SHORT LIT_SORTASCENDING = -2;
inline constexpr SHORT LIT_SORTDESCENDING = -3;
inline constexpr SHORT LIT_FIRST = -1;
inline constexpr SHORT LIT_NONE = -1;
inline constexpr SHORT LIT_MEMERROR = -2;
inline constexpr SHORT LIT_ERROR = -3;

// LM_SEARCHSTRING: neither prefix nor substring means an exact match.
inline constexpr USHORT LSS_SUBSTRING = 0x0001;
inline constexpr USHORT LSS_PREFIX = 0x0002;
inline constexpr USHORT LSS_CASESENSITIVE = 0x0004;

inline constexpr ULONG LM_QUERYITEMCOUNT = 0x0240;
inline constexpr ULONG LM_INSERTITEM = 0x0241;  // mp1 = index or LIT_*, mp2 = text; -> index or LIT_ERROR
inline constexpr ULONG LM_SETTOPINDEX = 0x0242;
inline constexpr ULONG LM_DELETEITEM = 0x0243;      // mp1 = index; -> items left
inline constexpr ULONG LM_SELECTITEM = 0x0244;      // mp1 = index or LIT_NONE, mp2 = TRUE/FALSE
inline constexpr ULONG LM_QUERYSELECTION = 0x0245;  // mp1 = LIT_FIRST or the index to continue after
inline constexpr ULONG LM_SETITEMTEXT = 0x0246;     // mp1 = index, mp2 = text
inline constexpr ULONG LM_QUERYITEMTEXTLENGTH = 0x0247;
inline constexpr ULONG LM_QUERYITEMTEXT = 0x0248;  // mp1 = MPFROM2SHORT(index, cchMax), mp2 = buffer; -> length
inline constexpr ULONG LM_SETITEMHANDLE = 0x0249;  // mp1 = index, mp2 = handle
inline constexpr ULONG LM_QUERYITEMHANDLE = 0x024A;
inline constexpr ULONG LM_SEARCHSTRING = 0x024B;  // mp1 = MPFROM2SHORT(LSS_*, start or LIT_FIRST), mp2 = text
inline constexpr ULONG LM_SETITEMHEIGHT = 0x024C;
inline constexpr ULONG LM_QUERYTOPINDEX = 0x024D;
inline constexpr ULONG LM_DELETEALL = 0x024E;
inline constexpr ULONG LM_INSERTMULTITEMS = 0x024F;  // mp1 = LBOXINFO*, mp2 = PSZ array; -> items inserted

struct LBOXINFO {
  LONG lItemIndex;  // where the first goes (an index or LIT_*)
  ULONG ulItemCount;
  ULONG reserved;
  ULONG reserved2;
};

inline constexpr USHORT LN_SELECT = 1;
inline constexpr USHORT LN_SETFOCUS = 2;
inline constexpr USHORT LN_KILLFOCUS = 3;
inline constexpr USHORT LN_SCROLL = 4;
inline constexpr USHORT LN_ENTER = 5;

// ---------------------------------------------------------------------------
// Combination boxes: every LM_* message works on the list; the window text is
// the entry text (for a drop-down list, the text of the selected item).
inline constexpr ULONG CBS_SIMPLE = 0x0001;
inline constexpr ULONG CBS_DROPDOWN = 0x0002;
inline constexpr ULONG CBS_DROPDOWNLIST = 0x0004;

inline constexpr ULONG CBM_SHOWLIST = 0x0270;  // mp1 = TRUE/FALSE
inline constexpr ULONG CBM_HILITE = 0x0271;
inline constexpr ULONG CBM_ISLISTSHOWING = 0x0272;

inline constexpr USHORT CBN_EFCHANGE = 1;
inline constexpr USHORT CBN_EFSCROLL = 2;
inline constexpr USHORT CBN_MEMERROR = 3;
inline constexpr USHORT CBN_LBSELECT = 4;  // the selection changed (by code or by a person)
inline constexpr USHORT CBN_LBSCROLL = 5;
inline constexpr USHORT CBN_SHOWLIST = 6;
inline constexpr USHORT CBN_ENTER = 7;  // a person chose an entry

// ---------------------------------------------------------------------------
// Multi-line entry fields. Text is kept with LF line ends; the import/export
// format decides how line ends cross the boundary.
inline constexpr ULONG MLS_WORDWRAP = 0x0001;
inline constexpr ULONG MLS_BORDER = 0x0002;
inline constexpr ULONG MLS_VSCROLL = 0x0004;
inline constexpr ULONG MLS_HSCROLL = 0x0008;
inline constexpr ULONG MLS_READONLY = 0x0010;
inline constexpr ULONG MLS_IGNORETAB = 0x0020;
inline constexpr ULONG MLS_DISABLEUNDO = 0x0040;

using IPT = LONG;  // an insertion point: a character offset

inline constexpr ULONG MLFIE_CFTEXT = 0;   // CR LF outside, LF inside
inline constexpr ULONG MLFIE_NOTRANS = 1;  // bytes as they are
inline constexpr ULONG MLFIE_WINFMT = 2;   // as MLFIE_CFTEXT

inline constexpr ULONG MLM_SETTEXTLIMIT = 0x0280;  // mp1 = limit (-1 = none)
inline constexpr ULONG MLM_QUERYTEXTLIMIT = 0x0281;
inline constexpr ULONG MLM_SETFORMATRECT = 0x0282;
inline constexpr ULONG MLM_QUERYFORMATRECT = 0x0283;
inline constexpr ULONG MLM_SETWRAP = 0x0284;
inline constexpr ULONG MLM_QUERYWRAP = 0x0285;
inline constexpr ULONG MLM_SETTABSTOP = 0x0286;
inline constexpr ULONG MLM_QUERYTABSTOP = 0x0287;
inline constexpr ULONG MLM_SETREADONLY = 0x0288;  // mp1 = TRUE/FALSE; -> previous
inline constexpr ULONG MLM_QUERYREADONLY = 0x0289;
inline constexpr ULONG MLM_QUERYCHANGED = 0x028A;
inline constexpr ULONG MLM_SETCHANGED = 0x028B;
inline constexpr ULONG MLM_QUERYLINECOUNT = 0x028C;
inline constexpr ULONG MLM_CHARFROMLINE = 0x028D;
inline constexpr ULONG MLM_LINEFROMCHAR = 0x028E;
inline constexpr ULONG MLM_QUERYLINELENGTH = 0x028F;
inline constexpr ULONG MLM_QUERYTEXTLENGTH = 0x0290;  // characters held (LF counts one)
inline constexpr ULONG MLM_FORMAT = 0x0291;           // mp1 = MLFIE_*
inline constexpr ULONG MLM_SETIMPORTEXPORT = 0x0292;  // mp1 = buffer, mp2 = its size
inline constexpr ULONG MLM_IMPORT = 0x0293;           // mp1 = IPT* (in/out), mp2 = bytes; -> characters inserted
inline constexpr ULONG MLM_EXPORT = 0x0294;  // mp1 = IPT* (in/out), mp2 = ULONG* bytes (in/out); -> bytes written
inline constexpr ULONG MLM_DELETE = 0x0295;  // mp1 = first, mp2 = count; -> deleted
inline constexpr ULONG MLM_QUERYFORMATLINELENGTH = 0x0296;
inline constexpr ULONG MLM_QUERYFORMATTEXTLENGTH = 0x0297;  // mp1 = first, mp2 = count; -> bytes in the export format
inline constexpr ULONG MLM_INSERT = 0x0298;                 // mp1 = text at the cursor
inline constexpr ULONG MLM_SETSEL = 0x0299;                 // mp1 = anchor, mp2 = cursor
inline constexpr ULONG MLM_QUERYSEL = 0x029A;               // mp1 = MLFQS_*
inline constexpr ULONG MLM_QUERYSELTEXT = 0x029B;
inline constexpr ULONG MLM_SETBACKCOLOR = 0x029C;  // mp1 = colour; -> previous
inline constexpr ULONG MLM_QUERYBACKCOLOR = 0x029D;
inline constexpr ULONG MLM_SETTEXTCOLOR = 0x029E;
inline constexpr ULONG MLM_QUERYTEXTCOLOR = 0x029F;
inline constexpr ULONG MLM_RESETUNDO = 0x02A0;
inline constexpr ULONG MLM_DISABLEREFRESH = 0x02A1;
inline constexpr ULONG MLM_ENABLEREFRESH = 0x02A2;

inline constexpr ULONG MLFQS_MINMAXSEL = 0;
inline constexpr ULONG MLFQS_MINSEL = 1;
inline constexpr ULONG MLFQS_MAXSEL = 2;
inline constexpr ULONG MLFQS_ANCHORSEL = 3;
inline constexpr ULONG MLFQS_CURSORSEL = 4;

inline constexpr USHORT MLN_OVERFLOW = 1;
inline constexpr USHORT MLN_PIXHORZOVERFLOW = 2;
inline constexpr USHORT MLN_PIXVERTOVERFLOW = 3;
inline constexpr USHORT MLN_TEXTOVERFLOW = 4;
inline constexpr USHORT MLN_VSCROLL = 5;
inline constexpr USHORT MLN_HSCROLL = 6;
inline constexpr USHORT MLN_CHANGE = 7;
inline constexpr USHORT MLN_SETFOCUS = 8;
inline constexpr USHORT MLN_KILLFOCUS = 9;
inline constexpr USHORT MLN_MARGIN = 10;
inline constexpr USHORT MLN_SEARCHPAUSE = 11;
inline constexpr USHORT MLN_MEMERROR = 12;
inline constexpr USHORT MLN_UNDOOVERFLOW = 13;
inline constexpr USHORT MLN_CLPBDFAIL = 15;

// Colour indexes used by the controls (system colours are negative).
inline constexpr LONG CLR_FALSE = -5;
inline constexpr LONG CLR_TRUE = -4;
inline constexpr LONG CLR_DEFAULT = -3;
inline constexpr LONG CLR_WHITE = -2;
inline constexpr LONG CLR_BLACK = -1;
inline constexpr LONG CLR_BACKGROUND = 0;
inline constexpr LONG CLR_BLUE = 1;
inline constexpr LONG CLR_RED = 2;
inline constexpr LONG CLR_PINK = 3;
inline constexpr LONG CLR_GREEN = 4;
inline constexpr LONG CLR_CYAN = 5;
inline constexpr LONG CLR_YELLOW = 6;
inline constexpr LONG CLR_NEUTRAL = 7;
inline constexpr LONG CLR_DARKGRAY = 8;
inline constexpr LONG CLR_DARKBLUE = 9;
inline constexpr LONG CLR_DARKRED = 10;
inline constexpr LONG CLR_DARKPINK = 11;
inline constexpr LONG CLR_DARKGREEN = 12;
inline constexpr LONG CLR_DARKCYAN = 13;
inline constexpr LONG CLR_BROWN = 14;
inline constexpr LONG CLR_PALEGRAY = 15;

// ---------------------------------------------------------------------------
// Notebooks. Style bits and page styles are the values the designers store.
inline constexpr ULONG BKS_BACKPAGESBR = 0x0001;
inline constexpr ULONG BKS_BACKPAGESBL = 0x0002;
inline constexpr ULONG BKS_BACKPAGESTR = 0x0004;
inline constexpr ULONG BKS_BACKPAGESTL = 0x0008;
inline constexpr ULONG BKS_MAJORTABRIGHT = 0x0010;
inline constexpr ULONG BKS_MAJORTABLEFT = 0x0020;
inline constexpr ULONG BKS_MAJORTABTOP = 0x0040;
inline constexpr ULONG BKS_MAJORTABBOTTOM = 0x0080;
inline constexpr ULONG BKS_SQUARETABS = 0x0000;
inline constexpr ULONG BKS_ROUNDEDTABS = 0x0100;
inline constexpr ULONG BKS_POLYGONTABS = 0x0200;
inline constexpr ULONG BKS_SOLIDBIND = 0x0000;
inline constexpr ULONG BKS_SPIRALBIND = 0x0400;
inline constexpr ULONG BKS_STATUSTEXTLEFT = 0x0000;
inline constexpr ULONG BKS_STATUSTEXTRIGHT = 0x1000;
inline constexpr ULONG BKS_STATUSTEXTCENTER = 0x2000;
inline constexpr ULONG BKS_TABTEXTLEFT = 0x0000;
inline constexpr ULONG BKS_TABTEXTRIGHT = 0x4000;
inline constexpr ULONG BKS_TABTEXTCENTER = 0x8000;

// Page styles (BKM_INSERTPAGE mp2 low word).
inline constexpr USHORT BKA_STATUSTEXTON = 0x0001;
inline constexpr USHORT BKA_MAJOR = 0x0040;
inline constexpr USHORT BKA_MINOR = 0x0080;
inline constexpr USHORT BKA_AUTOPAGESIZE = 0x0100;
// Orders and query directions (BKM_INSERTPAGE mp2 high word, BKM_QUERYPAGEID).
inline constexpr USHORT BKA_LAST = 0x0002;
inline constexpr USHORT BKA_FIRST = 0x0004;
inline constexpr USHORT BKA_NEXT = 0x0008;
inline constexpr USHORT BKA_PREV = 0x0010;
inline constexpr USHORT BKA_TOP = 0x0020;
// BKM_DELETEPAGE mp2.
inline constexpr USHORT BKA_SINGLE = 0x0001;
inline constexpr USHORT BKA_TAB = 0x0002;
inline constexpr USHORT BKA_ALL = 0x0004;
// BKM_SETDIMENSIONS mp2.
inline constexpr USHORT BKA_MAJORTAB = 1;
inline constexpr USHORT BKA_MINORTAB = 2;
inline constexpr USHORT BKA_PAGEBUTTON = 3;
// BKM_SETNOTEBOOKCOLORS mp2: colour attributes.
inline constexpr ULONG BKA_BACKGROUNDPAGECOLORINDEX = 1;
inline constexpr ULONG BKA_BACKGROUNDPAGECOLOR = 2;
inline constexpr ULONG BKA_BACKGROUNDMAJORCOLORINDEX = 3;
inline constexpr ULONG BKA_BACKGROUNDMAJORCOLOR = 4;
inline constexpr ULONG BKA_BACKGROUNDMINORCOLORINDEX = 5;
inline constexpr ULONG BKA_BACKGROUNDMINORCOLOR = 6;
inline constexpr ULONG BKA_FOREGROUNDMAJORCOLORINDEX = 7;
inline constexpr ULONG BKA_FOREGROUNDMAJORCOLOR = 8;
inline constexpr ULONG BKA_FOREGROUNDMINORCOLORINDEX = 9;
inline constexpr ULONG BKA_FOREGROUNDMINORCOLOR = 10;

inline constexpr ULONG BKM_CALCPAGERECT = 0x0300;
inline constexpr ULONG BKM_DELETEPAGE = 0x0301;  // mp1 = page id, mp2 = BKA_SINGLE/TAB/ALL; -> TRUE
inline constexpr ULONG BKM_INSERTPAGE =
    0x0302;  // mp1 = reference page id, mp2 = MPFROM2SHORT(style, order); -> page id or 0
inline constexpr ULONG BKM_INVALIDATETABS = 0x0303;
inline constexpr ULONG BKM_TURNTOPAGE = 0x0304;      // mp1 = page id; -> TRUE
inline constexpr ULONG BKM_QUERYPAGECOUNT = 0x0305;  // mp1 = 0 (all), mp2 = 0
inline constexpr ULONG BKM_QUERYPAGEID =
    0x0306;  // mp1 = reference, mp2 = MPFROM2SHORT(BKA_FIRST/LAST/NEXT/PREV/TOP, BKA_MAJOR/MINOR filter)
inline constexpr ULONG BKM_QUERYPAGEDATA = 0x0307;
inline constexpr ULONG BKM_QUERYPAGEWINDOWHWND = 0x0308;
inline constexpr ULONG BKM_QUERYTABBITMAP = 0x0309;
inline constexpr ULONG BKM_QUERYTABTEXT = 0x030A;  // mp1 = page id, mp2 = BOOKTEXT*; -> length
inline constexpr ULONG BKM_SETDIMENSIONS =
    0x030B;  // mp1 = MPFROM2SHORT(cx, cy), mp2 = BKA_MAJORTAB/MINORTAB/PAGEBUTTON
inline constexpr ULONG BKM_SETPAGEDATA = 0x030C;
inline constexpr ULONG BKM_SETPAGEWINDOWHWND = 0x030D;  // mp1 = page id, mp2 = window
inline constexpr ULONG BKM_SETSTATUSLINETEXT = 0x030E;  // mp1 = page id, mp2 = text
inline constexpr ULONG BKM_SETTABBITMAP = 0x030F;
inline constexpr ULONG BKM_SETTABTEXT = 0x0310;           // mp1 = page id, mp2 = text
inline constexpr ULONG BKM_QUERYSTATUSLINETEXT = 0x0311;  // mp1 = page id, mp2 = BOOKTEXT*; -> length
inline constexpr ULONG BKM_QUERYDIMENSIONS = 0x0312;      // mp2 = BKA_MAJORTAB/...; -> MRFROM2SHORT(cx, cy)
inline constexpr ULONG BKM_QUERYPAGESTYLE = 0x0313;       // mp1 = page id; -> page style
inline constexpr ULONG BKM_QUERYNOTEBOOKCOLORS = 0x0314;  // mp2 = attribute; -> colour
inline constexpr ULONG BKM_SETNOTEBOOKCOLORS = 868;  // mp1 = colour, mp2 = attribute (number fixed by the designers)

struct BOOKTEXT {
  PSZ pString;
  ULONG textLen;  // size of the buffer
};

inline constexpr USHORT BKN_PAGESELECTED = 130;  // only when the top page changes

struct PAGESELECTNOTIFY {
  HWND hwndBook;
  ULONG ulPageIdCur;  // the page that was on top (0 = none)
  ULONG ulPageIdNew;
};

// ---------------------------------------------------------------------------
// Menus. A menu is a window of class WC_MENU; a submenu is a menu window of
// its own owned by the item that carries it.
inline constexpr USHORT MIS_TEXT = 0x0001;
inline constexpr USHORT MIS_BITMAP = 0x0002;
inline constexpr USHORT MIS_SEPARATOR = 0x0004;
inline constexpr USHORT MIS_OWNERDRAW = 0x0008;
inline constexpr USHORT MIS_SUBMENU = 0x0010;
inline constexpr USHORT MIS_BREAK = 0x0020;
inline constexpr USHORT MIS_STATIC = 0x0040;
inline constexpr USHORT MIS_HELP = 0x0080;  // choosing it sends WM_HELP

inline constexpr USHORT MIA_CHECKED = 0x0001;
inline constexpr USHORT MIA_DISABLED = 0x0002;
inline constexpr USHORT MIA_HILITED = 0x0004;
inline constexpr USHORT MIA_FRAMED = 0x0008;
inline constexpr USHORT MIA_NODISMISS = 0x0010;

inline constexpr ULONG MS_ACTIONBAR = 0x0001;
inline constexpr ULONG MS_TITLEBUTTON = 0x0002;
inline constexpr ULONG MS_VERTICALFLIP = 0x0004;
inline constexpr ULONG MS_CONDITIONALCASCADE = 0x0040;

inline constexpr SHORT MIT_END = -1;
inline constexpr SHORT MIT_NONE = -1;
inline constexpr SHORT MIT_ERROR = -1;
inline constexpr SHORT MIT_MEMERROR = -1;
inline constexpr SHORT MIT_FIRST = -2;
inline constexpr SHORT MIT_LAST = -3;

struct MENUITEM {
  SHORT iPosition;
  USHORT afStyle;
  USHORT afAttribute;
  USHORT id;
  HWND hwndSubMenu;
  ULONG hItem;
};

inline constexpr ULONG MM_INSERTITEM = 0x02D0;  // mp1 = MENUITEM*, mp2 = text; -> position or MIT_ERROR
inline constexpr ULONG MM_DELETEITEM = 0x02D1;  // mp1 = MPFROM2SHORT(id, fIncludeSubmenus); -> items left
inline constexpr ULONG MM_QUERYITEM = 0x02D2;   // mp1 = MPFROM2SHORT(id, fIncludeSubmenus), mp2 = MENUITEM*
inline constexpr ULONG MM_SETITEM = 0x02D3;
inline constexpr ULONG MM_QUERYITEMCOUNT = 0x02D4;
inline constexpr ULONG MM_STARTMENUMODE = 0x02D5;
inline constexpr ULONG MM_ENDMENUMODE = 0x02D6;
inline constexpr ULONG MM_REMOVEITEM = 0x02D7;  // as MM_DELETEITEM, but a submenu window survives
inline constexpr ULONG MM_SELECTITEM = 0x02D8;
inline constexpr ULONG MM_QUERYSELITEMID = 0x02D9;
inline constexpr ULONG MM_QUERYITEMTEXT = 0x02DA;  // mp1 = MPFROM2SHORT(id, cchMax), mp2 = buffer; -> length
inline constexpr ULONG MM_QUERYITEMTEXTLENGTH = 0x02DB;
inline constexpr ULONG MM_SETITEMHANDLE = 0x02DC;
inline constexpr ULONG MM_SETITEMTEXT = 0x02DD;  // mp1 = id, mp2 = text
inline constexpr ULONG MM_ITEMPOSITIONFROMID = 0x02DE;
inline constexpr ULONG MM_ITEMIDFROMPOSITION = 0x02DF;
inline constexpr ULONG MM_QUERYITEMATTR =
    0x02E0;  // mp1 = MPFROM2SHORT(id, fIncludeSubmenus), mp2 = mask; -> attrs & mask
inline constexpr ULONG MM_SETITEMATTR =
    0x02E1;  // mp1 = MPFROM2SHORT(id, fIncludeSubmenus), mp2 = MPFROM2SHORT(mask, data)
inline constexpr ULONG MM_ISITEMVALID = 0x02E2;
inline constexpr ULONG MM_QUERYITEMRECT = 0x02E3;
inline constexpr ULONG MM_QUERYDEFAULTITEMID = 0x02E4;
inline constexpr ULONG MM_SETDEFAULTITEMID = 0x02E5;  // mp1 = id

// WinPopupMenu options (the stand-in records them).
inline constexpr ULONG PU_POSITIONONITEM = 0x0001;
inline constexpr ULONG PU_HCONSTRAIN = 0x0002;
inline constexpr ULONG PU_VCONSTRAIN = 0x0004;
inline constexpr ULONG PU_NONE = 0x0000;
inline constexpr ULONG PU_MOUSEBUTTON1DOWN = 0x0008;
inline constexpr ULONG PU_MOUSEBUTTON2DOWN = 0x0010;
inline constexpr ULONG PU_MOUSEBUTTON3DOWN = 0x0018;
inline constexpr ULONG PU_SELECTITEM = 0x0020;
inline constexpr ULONG PU_MOUSEBUTTON1 = 0x0040;
inline constexpr ULONG PU_MOUSEBUTTON2 = 0x0080;
inline constexpr ULONG PU_MOUSEBUTTON3 = 0x0100;
inline constexpr ULONG PU_KEYBOARD = 0x0200;

// Loads a menu resource as a menu window owned (and parented) by hwndFrame;
// a frame takes it as its FID_MENU. Returns 0 when the resource is missing.
HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);
// Shows a popup menu: sends WM_INITMENU to the owner and keeps a picture of
// the items as they were when shown; the user driver then picks one, and the
// choice reaches the owner as WM_COMMAND (source menu).
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs);

// ---------------------------------------------------------------------------
// Accelerator tables.
using HACCEL = LHANDLE;

inline constexpr USHORT AF_CHAR = 0x0001;
inline constexpr USHORT AF_VIRTUALKEY = 0x0002;
inline constexpr USHORT AF_SCANCODE = 0x0004;
inline constexpr USHORT AF_SHIFT = 0x0008;
inline constexpr USHORT AF_CONTROL = 0x0010;
inline constexpr USHORT AF_ALT = 0x0020;
inline constexpr USHORT AF_LONEKEY = 0x0040;
inline constexpr USHORT AF_SYSCOMMAND = 0x0100;
inline constexpr USHORT AF_HELP = 0x0200;

struct ACCEL {
  USHORT fs;
  USHORT key;
  USHORT cmd;
};

HACCEL WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable);
HACCEL WinCreateAccelTable(HAB hab, const ACCEL* pAccel, ULONG cAccel);
BOOL WinDestroyAccelTable(HACCEL haccel);
// hwndFrame 0 sets the table of the queue (the thread).
BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame);
HACCEL WinQueryAccelTable(HAB hab, HWND hwndFrame);
// Turns a WM_CHAR in *pqmsg into the table's command for hwnd: the message
// becomes WM_COMMAND (WM_SYSCOMMAND, WM_HELP) with source accelerator.
BOOL WinTranslateAccel(HAB hab, HWND hwnd, HACCEL haccel, QMSG* pqmsg);

namespace pm::win {
// The frame's table (else the thread's) applied to a key: for the frame's
// handling of WM_TRANSLATEACCEL. True when *pqmsg became a command.
bool translateAccelerator(HWND hwndFrame, QMSG* pqmsg);
}  // namespace pm::win
