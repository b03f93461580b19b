// A window-system thread with a client window (a class-library window
// object) to put controls in, and the test module with its resources.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <span>

#include "pm/driver.h"
#include "pm/modules.h"
#include "pm/win.h"
#include "uiclass/iresourceid.h"
#include "uiclass/iwindow.h"
#include "testsupport/pm_thread.h"

std::span<const std::byte> classTestResources();

namespace classes_test {

inline HMODULE testModule() {
  static const HMODULE module = pm::modules::registerModule("ZTCLSTST", {}, classTestResources());
  return module;
}

inline IResourceLibrary testLibrary() { return IResourceLibrary(testModule()); }

// A client window whose own procedure takes every message quietly.
inline MRESULT quietProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CLOSE || msg == WM_CHAR) return nullptr;
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

inline HWND createClient() {
  WinRegisterClass(0, "ZTCLASSTEST", quietProcedure, 0, 0);
  return WinCreateWindow(HWND_DESKTOP, "ZTCLASSTEST", "", WS_VISIBLE, 0, 0, 400, 300, NULLHANDLE, HWND_TOP, 1, nullptr,
                         nullptr);
}

class ClientTest : public ::testing::Test {
 protected:
  ~ClientTest() override {
    client.reset();
    if (WinIsWindow(0, clientHandle)) WinDestroyWindow(clientHandle);
  }

  zttest::PmThread thread;
  HWND clientHandle = createClient();
  std::unique_ptr<IWindow> client = std::make_unique<IWindow>(clientHandle);
  pm::driver::Window user{clientHandle};
};

}  // namespace classes_test
