// A test workbench for the shared dialogs: real directories and object files
// on drive W:, a second drive D:, a help library on the help path, the window
// system with a message queue and the user driver.
//
//   W:\WORK    the working directory          W:\CNR       ALPHA.CNR, A.B.CNR, BROKEN.CNR, NOTES.TXT
//   W:\CNR\SUB a sub-directory                W:\OTHER     the caller's current directory
//   W:\EXCL    the excluded directory         D:\          an empty drive
// The environment of "*.CNR" is "W:\CNR;W:\EXCL;W:\MISSING;" (W:\MISSING does
// not exist); of "*.BMP" (extension table) "W:\OTHER;".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "testsupport/object_files.h"
#include "pm/dos.h"
#include "pm/driver.h"
#include "pm/driver_controls.h"
#include "pm/win.h"
#include "pm/win_controls.h"
#include "testsupport/workbench_fixture.h"
#include "zts.h"

namespace dlgtest {

inline std::string workbenchIni(int edition = 5, bool closePrompt = true) {
  return "[Workbench]\nDrive=W\nTempDrive=T\nEdition=" + std::to_string(edition) +
         "\nClosePrompt=" + (closePrompt ? "1" : "0") +
         "\nWorkingDir=W:\\WORK\\\nExcludedDir=W:\\EXCL\n"
         "\n[Drives]\nD=DATA\n"
         "\n[Class Container]\nExtension=CNR\nDirectories=W:\\CNR;W:\\EXCL;W:\\MISSING;\n"
         "\n[Class Notebook]\nExtension=NBK\nDirectories=W:\\CNR;\n"
         "\n[Extensions]\nBMP=W:\\OTHER;\n";
}

inline MRESULT plainWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { open(workbenchIni()); }

  void open(const std::string& ini) {
    closeWorkbench();
    pm::dos::resetDrives();
    auto folder = std::make_unique<zttest::TempFolder>();
    std::filesystem::create_directories(folder->path() / "DATA");
    zttest::writeFile(folder->path() / "VORN.INI", ini);
    workbench_ = std::move(folder);
    ASSERT_EQ(ztsOpenWorkbench(workbench_->path().c_str()), 0) << ztsLastConfigError();
    for (const char* dir : {"WORK", "CNR/SUB", "OTHER", "EXCL", "HELP"})
      std::filesystem::create_directories(workbench_->path() / dir);
    zttest::writeFile(workbench_->path() / "HELP" / "ZTCMN.HLP", "help");
    pm::win::setHelpPath(pm::dos::platformPathOf(workbench_->path() / "HELP").value_or(""));
    zttest::ObjectSpec alpha;
    alpha.description = "The alpha container";
    ASSERT_TRUE(zttest::writeObject("W:\\CNR\\ALPHA.CNR", alpha));
    ASSERT_TRUE(zttest::writeObject("W:\\CNR\\A.B.CNR", {}));
    ASSERT_EQ(pm::dos::writeFileBytes("W:\\CNR\\BROKEN.CNR", "this is no object file"), NO_ERROR);
    ASSERT_EQ(pm::dos::writeFileBytes("W:\\CNR\\NOTES.TXT", "notes"), NO_ERROR);

    if (!hab_) {
      hab_ = WinInitialize(0);
      hmq_ = WinCreateMsgQueue(hab_, 0);
      WinRegisterClass(hab_, "DLGTESTWINDOW", plainWindowProc, 0, 0);
      owner_ = WinCreateWindow(HWND_DESKTOP, "DLGTESTWINDOW", "Owner", WS_VISIBLE, 0, 0, 640, 480, NULLHANDLE, HWND_TOP,
                               1, nullptr, nullptr);
      session_ = std::make_unique<pm::driver::Session>([](const std::string& m) { ADD_FAILURE() << m; });
    }
    pm::driver::clearJournal();
    changeTo("W:\\OTHER");
  }

  void TearDown() override {
    session_.reset();
    if (owner_) WinDestroyWindow(owner_);
    if (hmq_) WinDestroyMsgQueue(hmq_);
    closeWorkbench();
    pm::dos::resetDrives();
  }

  void closeWorkbench() {
    if (workbench_) ztsCloseWorkbench();
    workbench_.reset();
  }

  static void changeTo(const std::string& dir) {
    ASSERT_EQ(DosSetDefaultDisk(static_cast<ULONG>(dir[0] - 'A' + 1)), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir(dir.c_str() + 2), NO_ERROR);
  }

  static std::string currentDirectory() { return pm::dos::qualify(".").value_or(""); }

  std::filesystem::path hostFolder() const { return workbench_->path(); }

  // The texts of the message boxes shown so far, in order.
  static std::vector<std::string> messageTexts() {
    std::vector<std::string> texts;
    for (const auto& m : pm::driver::messageBoxes()) texts.push_back(m.text);
    return texts;
  }

  HAB hab_ = NULLHANDLE;
  HMQ hmq_ = NULLHANDLE;
  HWND owner_ = NULLHANDLE;
  std::unique_ptr<zttest::TempFolder> workbench_;
  std::unique_ptr<pm::driver::Session> session_;
};

}  // namespace dlgtest
