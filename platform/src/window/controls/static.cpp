// Static controls: text, group box, icon, bitmap and frames. Text is kept by
// the default window procedure; icon and bitmap statics hold an image handle.
#include "window/controls/controls.h"
#include "window/controls/control_support.h"

namespace pm::controls {

namespace {

struct StaticState {
  ULONG handle = 0;
};

StateStore<StaticState>& states() {
  static StateStore<StaticState> store;
  return store;
}

}  // namespace

MRESULT StaticWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) {
    states().create(hwnd);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
  StaticState* sp = states().find(hwnd);
  if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  StaticState& st = *sp;
  switch (msg) {
    case WM_DESTROY:
      states().destroy(hwnd);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_MATCHMNEMONIC:
      return mrBool(hasMnemonic(hwnd, mp1));
    case WM_QUERYDLGCODE:
      return MRFROMLONG(DLGC_STATIC);
    case SM_SETHANDLE:
      st.handle = LONGFROMMP(mp1);
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return MRFROMLONG(0);
    case SM_QUERYHANDLE:
      return MRFROMLONG(st.handle);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace pm::controls
