// A form dialog with one control of each kind, a procedure that records what
// reaches it, and input helpers that send what a keyboard and a mouse send.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "controls_test_ids.h"
#include "pm/win.h"
#include "pm/win_controls.h"

std::span<const std::byte> controlsTestResources();

namespace ctltest {

// What the form's procedure saw, one line per message.
std::string ctl(USHORT id, USHORT code);                        // WM_CONTROL
std::string cmd(USHORT id, USHORT source = CMDSRC_PUSHBUTTON);  // WM_COMMAND
std::string help(USHORT id);                                    // WM_HELP
std::string initMenu(USHORT id);                                // WM_INITMENU
std::string key(USHORT vkey, bool up = false);                  // WM_CHAR of a virtual key
std::string pageSelected(ULONG from, ULONG to);                 // BKN_PAGESELECTED of the notebook

struct Recorder {
  std::vector<std::string> events;
  USHORT disableOnInitMenu = 0;  // an item the form disables when a menu opens
  bool dismissOnOk = false;      // OK ends the dialog with 1
};

MRESULT FormProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

class FormTest : public ::testing::Test {
 public:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  static HMODULE module();
  HWND item(USHORT id) const { return WinWindowFromID(dlg_, id); }
  std::string text(USHORT id) const;
  MRESULT send(USHORT id, ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr) const {
    return WinSendDlgItemMsg(dlg_, id, msg, mp1, mp2);
  }
  std::vector<std::string> take() {
    auto out = std::move(rec_.events);
    rec_.events.clear();
    return out;
  }

  // Input. Keys go to the focus window, down and then up.
  void focus(USHORT id) const { WinSetFocus(HWND_DESKTOP, item(id)); }
  void type(std::string_view text) const;
  void press(USHORT vkey, USHORT modifiers = 0) const;
  // The focus moves to the control as a click moves it, then button 1 goes
  // down and up at (x, y) of the control (its middle by default).
  void click(USHORT id) const;

  HWND dlg_ = 0;
  Recorder rec_;
};

void sendKey(USHORT fs, USHORT ch, USHORT vkey);

}  // namespace ctltest
