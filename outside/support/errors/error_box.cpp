// ZTERRDY: the workbench's error box, shown through the window system; an
// installed observer sees every error as well.
#include <mutex>

#include "zte.h"
#include "zts.h"

#include "pm/win.h"

namespace {

struct ObserverSlot {
  std::mutex mutex;
  zte::ErrorObserver observer;
};

ObserverSlot& observerSlot() {
  static ObserverSlot slot;
  return slot;
}

// The caption follows the edition of the workbench.
const char* captionForEdition(USHORT edition) {
  switch (edition) {
    case 1:
      return "VORN:DYL/COBOL Error";
    case 2:
      return "VORN:Lum Error";
    case 4:
      return "MO:DYL Error";
    case 5:
      return "VORN:C++ Error";
    default:
      return "VORN:DYL Error";
  }
}

USHORT currentEdition() {
  PZTSDLLINFO info = nullptr;
  if (ztsGetDllInfo(1, &info) != 0) return 0;
  USHORT edition = info->usEdition;
  DosFreeMem(info);
  return edition;
}

}  // namespace

void zte::setErrorObserver(ErrorObserver observer) {
  std::lock_guard lock(observerSlot().mutex);
  observerSlot().observer = std::move(observer);
}

ZTEXPORT LONG zteShowError(HWND hwnd, PCSZ pszText) try {
  std::string text = pszText ? pszText : "";
  zte::ErrorObserver observer;
  {
    std::lock_guard lock(observerSlot().mutex);
    observer = observerSlot().observer;
  }
  if (observer) observer(hwnd, text);
  const char* caption = captionForEdition(currentEdition());
  WinMessageBox(HWND_DESKTOP, hwnd, text.c_str(), caption, 0, MB_OK | MB_ERROR | MB_MOVEABLE);
  return 0;
} catch (...) {
  return -1;
}
