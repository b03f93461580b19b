// How key presses reach a keyboard handler, typed with the user driver.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pm/driver.h"
#include "pm/win.h"
#include "testsupport/pm_thread.h"
#include "uiclass/ientryfield.h"
#include "uiclass/ikeyboardhandler.h"

namespace {

// Logs each call as text, in order. The result of virtualKeyPress decides whether the character
// call follows, and characterKeyPress returns false so that the field still gets the key.
class KeyLog : public IKeyboardHandler {
 public:
  std::vector<std::string> calls;
  bool consumeVirtual = false;
  bool virtualKeyPress(IKeyboardEvent& e) override {
    calls.push_back("virtual " + std::to_string(e.virtualKey()));
    return consumeVirtual;
  }
  bool characterKeyPress(IKeyboardEvent& e) override {
    calls.push_back(std::string("char ") + e.mixedCharacter());
    return false;
  }
};

class KeyboardRouting : public ::testing::Test {
 protected:
  // Every member exists when this body runs, so log can attach although it is declared last. Being
  // last also means it is destroyed first, while the field is still there to detach from. The
  // field needs the focus to receive the typed keys.
  KeyboardRouting() {
    log.handleEventsFor(&field);
    WinSetFocus(HWND_DESKTOP, field.handle());
  }
  zttest::PmThread thread;
  IEntryField field{20, nullptr, nullptr, IRectangle(0, 0, 100, 20)};
  pm::driver::Window user{field.handle()};
  KeyLog log;
};

}  // namespace

TEST_F(KeyboardRouting, KeysReachTheRightOperation) {
  struct Case {
    const char* name;
    std::function<void(pm::driver::Window&)> act;
    std::vector<std::string> calls;
  };
  const std::string space = "virtual " + std::to_string(VK_SPACE);
  // Space is both a virtual key and a character, so it makes two calls, the virtual one first.
  // Backspace, tab and enter make only the virtual call, and a character typed with Ctrl makes
  // none.
  const Case cases[] = {
      {"letter", [](auto& u) { u.type("a"); }, {"char a"}},
      {"space", [](auto& u) { u.press(VK_SPACE); }, {space, "char  "}},
      {"backspace", [](auto& u) { u.press(VK_BACKSPACE); }, {"virtual " + std::to_string(VK_BACKSPACE)}},
      {"tab", [](auto& u) { u.press(VK_TAB); }, {"virtual " + std::to_string(VK_TAB)}},
      {"enter", [](auto& u) { u.press(VK_NEWLINE); }, {"virtual " + std::to_string(VK_NEWLINE)}},
      {"ctrl+a", [](auto& u) { u.pressChar('a', KC_CTRL); }, {}},
      {"left", [](auto& u) { u.press(VK_LEFT); }, {"virtual " + std::to_string(VK_LEFT)}},
  };
  for (const Case& c : cases) {
    // All cases share one field and one log, so the calls of the previous case must go first.
    log.calls.clear();
    c.act(user);
    // Key releases are never handled: one press, one set of calls.
    EXPECT_EQ(log.calls, c.calls) << c.name;
  }
}

TEST_F(KeyboardRouting, ConsumedVirtualKeySkipsTheCharacter) {
  log.consumeVirtual = true;
  user.press(VK_SPACE);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"virtual " + std::to_string(VK_SPACE)}));
  EXPECT_EQ(field.text(), IString(""));  // the field never saw it
}
