// The spin button control (class WC_SPINBUTTON): an entry part holding a
// number between limits (numeric) or one text of an array, and up and down
// arrows. Spinning past a limit wraps round to the other one.
//
// Typing is not checked against the limits: SPBM_QUERYVALUE gives the typed
// number even outside them, and only reports FALSE (leaving the current
// value in the buffer) when the text is no number or no item of the array.
// Changes by code (SPBM_SETCURRENTVALUE, SPBM_SETLIMITS moving the value
// into range) send SPBN_CHANGE when the text shown changes, as typing does.
//
// Gaining the focus selects the whole text, so what a person types then
// replaces it. Before SPBM_SETLIMITS a numeric spin button has no limits.
//
// Master and servants: a servant names its master (SPBM_SETMASTER); the
// master's arrows spin the last of them that had the focus (the master
// itself until one did).
//
// Headless layout: the arrows are the right-most SPB_ARROW_WIDTH pixels,
// the up arrow in the upper half.
#pragma once

#include "pm/win.h"

inline constexpr PCSZ WC_SPINBUTTON = "SPINBUTTON";
inline constexpr LONG SPB_ARROW_WIDTH = 16;

// Styles.
inline constexpr ULONG SPBS_ALLCHARACTERS = 0x0000;
inline constexpr ULONG SPBS_NUMERICONLY = 0x0001;
inline constexpr ULONG SPBS_READONLY = 0x0002;
inline constexpr ULONG SPBS_JUSTLEFT = 0x0000;
inline constexpr ULONG SPBS_JUSTRIGHT = 0x0004;
inline constexpr ULONG SPBS_JUSTCENTER = 0x000C;
inline constexpr ULONG SPBS_MASTER = 0x0010;
inline constexpr ULONG SPBS_SERVANT = 0x0000;
inline constexpr ULONG SPBS_NOBORDER = 0x0020;
inline constexpr ULONG SPBS_PADWITHZEROS = 0x0080;
inline constexpr ULONG SPBS_FASTSPIN = 0x0100;

// Messages (0x04C0-0x04DF).
inline constexpr ULONG SPBM_OVERRIDESETLIMITS = 0x04C0;  // as SPBM_SETLIMITS, without moving the value
inline constexpr ULONG SPBM_QUERYLIMITS = 0x04C1;        // mp1 = LONG* upper, mp2 = LONG* lower -> TRUE
inline constexpr ULONG SPBM_SETTEXTLIMIT = 0x04C2;       // mp1 = characters a person may type -> TRUE
inline constexpr ULONG SPBM_SPINUP = 0x04C3;             // mp1 = steps -> TRUE
inline constexpr ULONG SPBM_SPINDOWN = 0x04C4;           // mp1 = steps -> TRUE
inline constexpr ULONG SPBM_QUERYVALUE =
    0x04C5;                                     // mp1 = LONG* (numeric) or char* buffer, mp2 = MPFROM2SHORT(cb, SPBQ_*)
inline constexpr ULONG SPBM_SETARRAY = 0x04C6;  // mp1 = PSZ array (copied), mp2 = count -> TRUE
inline constexpr ULONG SPBM_SETLIMITS = 0x04C7;        // mp1 = upper, mp2 = lower (numeric) -> TRUE
inline constexpr ULONG SPBM_SETCURRENTVALUE = 0x04C8;  // mp1 = value (numeric) or index (array) -> TRUE
inline constexpr ULONG SPBM_SETMASTER = 0x04C9;        // mp1 = master window (0: none) -> TRUE

inline constexpr USHORT SPBQ_UPDATEIFVALID = 0;  // a valid text becomes the current value
inline constexpr USHORT SPBQ_ALWAYSUPDATE = 1;   // an invalid one is replaced by the current value
inline constexpr USHORT SPBQ_DONOTUPDATE = 3;

// Notifications (mp2 = the spin button).
inline constexpr USHORT SPBN_UPARROW = 0x020A;
inline constexpr USHORT SPBN_DOWNARROW = 0x020B;
inline constexpr USHORT SPBN_ENDSPIN = 0x020C;
inline constexpr USHORT SPBN_CHANGE = 0x020D;
inline constexpr USHORT SPBN_SETFOCUS = 0x020E;
inline constexpr USHORT SPBN_KILLFOCUS = 0x020F;
