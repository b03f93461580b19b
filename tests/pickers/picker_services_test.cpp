/*
 * Calls the picker library's services one at a time and checks what they return or do to a window.
 * The name and path tests walk tables of inputs, while the window tests create real windows and
 * destroy them again. The path table needs a mapped W: drive with ALPHA.CNR and a folder SUB under
 * CNR, and no Q: drive.
 */
#include <gtest/gtest.h>

#include <string>

#include "testsupport/dialog_env.h"
#include "zts_pickers.h"

namespace {

class PickerServicesTest : public dlgtest::DialogTest {};

TEST_F(PickerServicesTest, FileNameCharactersAreConvertedOrDropped) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Hyphen, plus, equals sign and blank become underscores; other punctuation and the byte 0xE4
  // vanish, so "..." leaves an empty name with length 0.
  for (const Case& c : {Case{"Plain_Name42", "Plain_Name42"}, Case{"my-obj+v2=x y", "my_obj_v2_x_y"},
                        Case{"a!b@c#d$e%f&g(h)i", "abcdefghi"}, Case{"\xe4quivalent", "quivalent"}, Case{"...", ""}}) {
    char out[64];
    EXPECT_EQ(ztsConvertFileChars(c.in, out, sizeof out), static_cast<LONG>(std::strlen(c.out))) << c.in;
    EXPECT_STREQ(out, c.out) << c.in;
  }
  // Four bytes hold three characters and the NUL. The result counts what was written, 3, not the
  // six characters offered.
  char small[4];
  EXPECT_EQ(ztsConvertFileChars("ABCDEF", small, sizeof small), 3);
  EXPECT_STREQ(small, "ABC");
}

TEST_F(PickerServicesTest, PathsAreValidatedAgainstTheDrives) {
  struct Case {
    std::string path;
    LONG rc;
  };
  // Case does not matter for an existing file. "W:ALPHA.CNR" counts as having no drive because no
  // backslash follows the colon, and a doubled backslash or a second colon is a bad character.
  for (const Case& c :
       {Case{"W:\\CNR\\ALPHA.CNR", ZTS_VALIDATE_EXISTS}, Case{"w:\\cnr\\alpha.cnr", ZTS_VALIDATE_EXISTS},
        Case{"W:\\CNR\\NEW.CNR", ZTS_VALIDATE_NEW_FILE}, Case{"", ZTS_VALIDATE_EMPTY},
        Case{"W:\\" + std::string(260, 'N'), ZTS_VALIDATE_TOO_LONG}, Case{"ALPHA.CNR", ZTS_VALIDATE_NO_DRIVE},
        Case{"W:ALPHA.CNR", ZTS_VALIDATE_NO_DRIVE}, Case{"W:\\CNR\\A?.CNR", ZTS_VALIDATE_BAD_CHARACTER},
        Case{"W:\\CNR\\\\A.CNR", ZTS_VALIDATE_BAD_CHARACTER}, Case{"W:\\CNR\\A:B", ZTS_VALIDATE_BAD_CHARACTER},
        Case{"Q:\\A.CNR", ZTS_VALIDATE_UNMAPPED_DRIVE}, Case{"W:\\NONE\\A.CNR", ZTS_VALIDATE_NO_DIRECTORY},
        Case{"W:\\CNR\\SUB", ZTS_VALIDATE_DIRECTORY}}) {
    EXPECT_EQ(ztsValidatePath(c.path.c_str()), c.rc) << c.path;
  }
}

TEST_F(PickerServicesTest, TheMainWindowIsTheRegisteredOneWhileItLives) {
  EXPECT_EQ(ztsQueryMainWindow(), NULLHANDLE);
  HWND main = WinCreateWindow(HWND_DESKTOP, "DLGTESTWINDOW", "VORN:C++ Workbench", 0, 0, 0, 10, 10, NULLHANDLE,
                              HWND_TOP, 9, nullptr, nullptr);
  ztsRegisterMainWindow(main);
  EXPECT_EQ(ztsQueryMainWindow(), main);
  WinDestroyWindow(main);
  EXPECT_EQ(ztsQueryMainWindow(), NULLHANDLE) << "a destroyed window is no main window";
  // The registration outlives this test's window, so it is cleared for tests that expect none.
  ztsRegisterMainWindow(NULLHANDLE);
}

TEST_F(PickerServicesTest, DialogsAreCentredOverTheirOwnerInsideTheDesktop) {
  RECTL desktop{};
  WinQueryWindowRect(HWND_DESKTOP, &desktop);
  HWND dlg =
      WinCreateWindow(HWND_DESKTOP, "DLGTESTWINDOW", "", 0, 0, 0, 200, 100, owner_, HWND_TOP, 10, nullptr, nullptr);
  WinSetWindowPos(owner_, NULLHANDLE, 100, 50, 600, 400, SWP_MOVE | SWP_SIZE);
  ztsPositionDialog(dlg);
  SWP pos{};
  WinQueryWindowPos(dlg, &pos);
  EXPECT_EQ(pos.x, 100 + (600 - 200) / 2);
  EXPECT_EQ(pos.y, 50 + (400 - 100) / 2);

  // Centring would now put the left edge at xRight - 100 + 200, beyond the desktop, so the dialog
  // is pulled back by its own width to xRight - 200. SWP_MOVE alone leaves the owner's size as it
  // was.
  WinSetWindowPos(owner_, NULLHANDLE, desktop.xRight - 100, desktop.yTop - 50, 600, 400, SWP_MOVE);
  ztsPositionDialog(dlg);
  WinQueryWindowPos(dlg, &pos);
  EXPECT_EQ(pos.x, desktop.xRight - 200) << "kept inside the desktop";
  EXPECT_EQ(pos.y, desktop.yTop - 100);
  WinDestroyWindow(dlg);
}

}  // namespace
