// The slider control (class WC_SLIDER): an arm that moves along a scale of
// increments 0 .. count - 1 (SLDCDATA.usScale1Increments).
//
// Headless layout: a horizontal slider spreads the increments evenly over
// its width (a vertical one over its height, 0 at the bottom).
#pragma once

#include "pm/win.h"

inline constexpr PCSZ WC_SLIDER = "SLIDER";

// Styles.
inline constexpr ULONG SLS_HORIZONTAL = 0x0000;
inline constexpr ULONG SLS_VERTICAL = 0x0001;
inline constexpr ULONG SLS_CENTER = 0x0000;
inline constexpr ULONG SLS_BOTTOM = 0x0002;
inline constexpr ULONG SLS_TOP = 0x0004;
inline constexpr ULONG SLS_LEFT = 0x0002;
inline constexpr ULONG SLS_RIGHT = 0x0004;
inline constexpr ULONG SLS_SNAPTOINCREMENT = 0x0008;
inline constexpr ULONG SLS_BUTTONSBOTTOM = 0x0010;
inline constexpr ULONG SLS_BUTTONSTOP = 0x0020;
inline constexpr ULONG SLS_BUTTONSLEFT = 0x0010;
inline constexpr ULONG SLS_BUTTONSRIGHT = 0x0020;
inline constexpr ULONG SLS_OWNERDRAW = 0x0040;
inline constexpr ULONG SLS_READONLY = 0x0080;
inline constexpr ULONG SLS_RIBBONSTRIP = 0x0100;
inline constexpr ULONG SLS_HOMEBOTTOM = 0x0000;
inline constexpr ULONG SLS_HOMETOP = 0x0200;
inline constexpr ULONG SLS_HOMELEFT = 0x0000;
inline constexpr ULONG SLS_HOMERIGHT = 0x0200;
inline constexpr ULONG SLS_PRIMARYSCALE1 = 0x0000;
inline constexpr ULONG SLS_PRIMARYSCALE2 = 0x0400;

struct SLDCDATA {
  ULONG cbSize;
  USHORT usScale1Increments;
  USHORT usScale1Spacing;
  USHORT usScale2Increments;
  USHORT usScale2Spacing;
};

// Messages (0x0500-0x051F).
inline constexpr ULONG SLM_ADDDETENT = 0x0500;  // mp1 = increment -> detent id
inline constexpr ULONG SLM_QUERYDETENTPOS = 0x0501;
inline constexpr ULONG SLM_QUERYSCALETEXT = 0x0502;   // mp1 = MPFROM2SHORT(increment, cb), mp2 = buffer -> length
inline constexpr ULONG SLM_QUERYSLIDERINFO = 0x0503;  // mp1 = MPFROM2SHORT(SMA_*, SMA_*) -> value
inline constexpr ULONG SLM_QUERYTICKPOS = 0x0504;
inline constexpr ULONG SLM_QUERYTICKSIZE = 0x0505;  // mp1 = increment -> size
inline constexpr ULONG SLM_REMOVEDETENT = 0x0506;
inline constexpr ULONG SLM_SETSCALETEXT = 0x0507;   // mp1 = increment, mp2 = text -> TRUE
inline constexpr ULONG SLM_SETSLIDERINFO = 0x0508;  // mp1 = MPFROM2SHORT(SMA_*, SMA_*), mp2 = value -> TRUE
inline constexpr ULONG SLM_SETTICKSIZE = 0x0509;    // mp1 = MPFROM2SHORT(increment or SMA_ALLINCREMENTS, size)

inline constexpr USHORT SMA_SCALE1 = 0x0001;
inline constexpr USHORT SMA_SCALE2 = 0x0002;
inline constexpr USHORT SMA_SHAFTDIMENSIONS = 0x0000;
inline constexpr USHORT SMA_SHAFTPOSITION = 0x0001;
inline constexpr USHORT SMA_SLIDERARMDIMENSIONS = 0x0002;
inline constexpr USHORT SMA_SLIDERARMPOSITION = 0x0003;
inline constexpr USHORT SMA_RANGEVALUE = 0x0000;
inline constexpr USHORT SMA_INCREMENTVALUE = 0x0001;
inline constexpr USHORT SMA_ALLINCREMENTS = 0xFFFF;

// Notifications (mp2 = the arm's increment).
inline constexpr USHORT SLN_CHANGE = 1;       // the arm came to rest at a new increment
inline constexpr USHORT SLN_SLIDERTRACK = 2;  // the arm is being dragged
inline constexpr USHORT SLN_SETFOCUS = 3;
inline constexpr USHORT SLN_KILLFOCUS = 4;
