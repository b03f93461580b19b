// The window system once per test program: initialised, with a message queue
// on the thread that first asks for it.
#pragma once

#include "pm/win.h"

namespace zttest {

inline HAB windowSystem() {
  static HAB hab = [] {
    HAB h = WinInitialize(0);
    WinCreateMsgQueue(h, 0);
    return h;
  }();
  return hab;
}

}  // namespace zttest
