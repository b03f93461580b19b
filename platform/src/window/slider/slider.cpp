// The slider control: an arm on a scale of increments, moved by the mouse,
// the arrow keys or by code, with scale texts and tick sizes.
#include "window/slider/slider.h"

#include <algorithm>
#include <map>
#include <string>

#include "window/controls/control_support.h"

namespace pm::slider {

namespace {

using pm::controls::mrBool;
using pm::controls::windowStyle;

// increments is at least 1: it starts there, and WM_CREATE ignores a count of 0. This keeps
// increments - 1 from going below 0, and moveTo keeps position below increments.
struct State {
  HWND hwnd = 0;
  USHORT increments = 1;
  USHORT position = 0;
  bool tracking = false;
  std::map<USHORT, std::string> scaleText;
  std::map<USHORT, USHORT> tickSize;
};

pm::controls::StateStore<State> states;

bool vertical(const State& s) { return (windowStyle(s.hwnd) & SLS_VERTICAL) != 0; }
bool readOnly(const State& s) { return (windowStyle(s.hwnd) & SLS_READONLY) != 0; }

// Length in pixels along the axis that the window style picks; the floor of 1 covers an empty
// window.
LONG extent(const State& s) {
  RECTL rc{};
  WinQueryWindowRect(s.hwnd, &rc);
  return std::max<LONG>(1, vertical(s) ? rc.yTop : rc.xRight);
}

// Counts whole steps: 200 pixels with 10 increments make a step of 20, so 95 gives 4. Points
// beyond the ends are clamped, -5 to 0 and 250 to 9. With more increments than pixels the step is
// 0, and so is the result.
USHORT incrementAt(const State& s, LONG x, LONG y) {
  const LONG along = vertical(s) ? y : x;
  if (s.increments <= 1) return 0;
  const LONG step = extent(s) / s.increments;
  const LONG i = step > 0 ? along / step : 0;
  return static_cast<USHORT>(std::clamp<LONG>(i, 0, s.increments - 1));
}

// The position is stored before the owner is told, so a query made in reply sees the new value.
// SLN_CHANGE is sent even if the arm stays put; SLN_SLIDERTRACK needs a real move, so mouse motion
// within one increment is silent.
void moveTo(State& s, USHORT position, USHORT code) {
  position = std::min<USHORT>(position, static_cast<USHORT>(s.increments - 1));
  const bool moved = position != s.position;
  s.position = position;
  if (moved || code == SLN_CHANGE) pm::win::notifyOwner(s.hwnd, code, MPFROMLONG(position));
}

}  // namespace

MRESULT SliderWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) {
    State& s = states.create(hwnd);
    s.hwnd = hwnd;
    const auto* cd = static_cast<const SLDCDATA*>(PVOIDFROMMP(mp1));
    if (cd && cd->cbSize >= sizeof(SLDCDATA) && cd->usScale1Increments) s.increments = cd->usScale1Increments;
    return mrBool(false);
  }
  State* sp = states.find(hwnd);
  // Messages that come before WM_CREATE or after WM_DESTROY find no state and take the default
  // path.
  if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  State& s = *sp;
  switch (msg) {
    case WM_DESTROY:
      states.destroy(hwnd);
      return nullptr;
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_WANTARROWS);
    case WM_SETFOCUS:
      pm::win::notifyOwner(hwnd, LONGFROMMP(mp2) ? SLN_SETFOCUS : SLN_KILLFOCUS, MPFROMLONG(s.position));
      return nullptr;
    case WM_BUTTON1DOWN:
      if (readOnly(s)) return mrBool(true);
      s.tracking = true;
      moveTo(s, incrementAt(s, pm::controls::sshort1(mp1), pm::controls::sshort2(mp1)), SLN_SLIDERTRACK);
      return mrBool(true);
    case WM_MOUSEMOVE:
      if (s.tracking)
        moveTo(s, incrementAt(s, pm::controls::sshort1(mp1), pm::controls::sshort2(mp1)), SLN_SLIDERTRACK);
      return mrBool(true);
    case WM_BUTTON1UP:
      // A release without a drag in progress sends nothing. After a drag, SLN_CHANGE closes the
      // series of SLN_SLIDERTRACK codes, even if the arm ended where it began.
      if (s.tracking) {
        s.tracking = false;
        pm::win::notifyOwner(hwnd, SLN_CHANGE, MPFROMLONG(s.position));
      }
      return mrBool(true);
    case WM_CHAR: {
      const auto k = pm::controls::keyEvent(mp1, mp2);
      const bool back = k.virtualKey(VK_LEFT) || k.virtualKey(VK_DOWN);
      const bool forward = k.virtualKey(VK_RIGHT) || k.virtualKey(VK_UP);
      if (!(back || forward) || readOnly(s)) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      // The key's release is consumed without a second step. A press at the end of the scale is
      // consumed too, with no notification.
      if (k.up()) return mrBool(true);
      if (back && s.position > 0) moveTo(s, static_cast<USHORT>(s.position - 1), SLN_CHANGE);
      if (forward && s.position + 1 < s.increments) moveTo(s, static_cast<USHORT>(s.position + 1), SLN_CHANGE);
      return mrBool(true);
    }
    case SLM_QUERYSLIDERINFO:
      if (SHORT1FROMMP(mp1) == SMA_SLIDERARMPOSITION) {
        if (SHORT2FROMMP(mp1) == SMA_INCREMENTVALUE) return MRFROMLONG(s.position);
        // Pixel offset of the increment's start, not its middle as in pointOf: position 3 of 10 on
        // 200 pixels gives 3 * 200 / 10 = 60.
        return MRFROMLONG(static_cast<ULONG>(s.position) * static_cast<ULONG>(extent(s)) /
                          std::max<ULONG>(1, s.increments));
      }
      if (SHORT1FROMMP(mp1) == SMA_SHAFTDIMENSIONS) return MRFROM2SHORT(static_cast<USHORT>(extent(s)), 0);
      return nullptr;
    case SLM_SETSLIDERINFO:
      if (SHORT1FROMMP(mp1) != SMA_SLIDERARMPOSITION) return mrBool(false);
      if (SHORT2FROMMP(mp1) == SMA_INCREMENTVALUE) {
        const ULONG v = LONGFROMMP(mp2);
        // Compared before the cast, since 65536 cut down to a USHORT would pass as 0.
        if (v >= s.increments) return mrBool(false);
        moveTo(s, static_cast<USHORT>(v), SLN_CHANGE);
      } else {
        // The offset is passed as both x and y because incrementAt uses the one on the slider's
        // axis. Offsets out of range are clamped here, not refused as above.
        moveTo(s, incrementAt(s, static_cast<LONG>(LONGFROMMP(mp2)), static_cast<LONG>(LONGFROMMP(mp2))), SLN_CHANGE);
      }
      return mrBool(true);
    case SLM_SETSCALETEXT: {
      const USHORT i = SHORT1FROMMP(mp1);
      if (i >= s.increments) return mrBool(false);
      const char* t = static_cast<const char*>(PVOIDFROMMP(mp2));
      s.scaleText[i] = t ? t : "";
      return mrBool(true);
    }
    case SLM_QUERYSCALETEXT: {
      const USHORT i = SHORT1FROMMP(mp1);
      auto it = s.scaleText.find(i);
      const std::string t = it == s.scaleText.end() ? std::string() : it->second;
      if (mp2) pm::controls::copyOut(t, SHORT2FROMMP(mp1), static_cast<char*>(PVOIDFROMMP(mp2)));
      // The full length is returned whatever the buffer size, so a null mp2 can ask for the length
      // alone.
      return MRFROMLONG(t.size());
    }
    case SLM_SETTICKSIZE: {
      const USHORT i = SHORT1FROMMP(mp1);
      if (i == SMA_ALLINCREMENTS) {
        for (USHORT n = 0; n < s.increments; ++n) s.tickSize[n] = SHORT2FROMMP(mp1);
        return mrBool(true);
      }
      if (i >= s.increments) return mrBool(false);
      s.tickSize[i] = SHORT2FROMMP(mp1);
      return mrBool(true);
    }
    case SLM_QUERYTICKSIZE: {
      auto it = s.tickSize.find(SHORT1FROMMP(mp1));
      return MRFROMLONG(it == s.tickSize.end() ? 0 : it->second);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

bool isSlider(HWND hwnd) { return states.find(hwnd) != nullptr; }

std::optional<POINTL> pointOf(HWND hwnd, USHORT position) {
  State* s = states.find(hwnd);
  if (!s || position >= s->increments) return std::nullopt;
  const LONG step = extent(*s) / std::max<USHORT>(1, s->increments);
  // Half a step leads to the middle of the increment: 200 pixels, 10 increments and position 3
  // give 60 + 10 = 70, which incrementAt maps back to 3.
  const LONG along = position * step + step / 2;
  RECTL rc{};
  WinQueryWindowRect(hwnd, &rc);
  return vertical(*s) ? POINTL{rc.xRight / 2, along} : POINTL{along, rc.yTop / 2};
}

}  // namespace pm::slider
