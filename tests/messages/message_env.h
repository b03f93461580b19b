// A test workbench for the link dialog, the browser and the components page:
// the dialogs' workbench of dialog_env.h with classes whose designer is
// ZTTLNK, object files in W:\OBJ and a notebook for pages.
//
//   Process  PRC  open action, file flag 1     W:\OBJ\REPORT.PRC  "The report process"
//   Menu     MNU  open action, file flag 1     W:\OBJ\MENU1.MNU   "The first menu"
//   User Code UDC open action, file flag 0     W:\OBJ\TOOL.EXE    a plain file
//   Data Object DOB data source, its designer module is missing   W:\OBJ\BROKEN.MNU  no object file
//   Panel    PNL  open action, no designer
#pragma once

#include <span>
#include <string>

#include "testsupport/dialog_env.h"
#include "link_designer.h"
#include "pm/modules.h"

std::span<const std::byte> testMessageStrings();

namespace msgtest {

inline std::string ini(int targetKind = 1, const std::string& processModule = "ZTTLNK") {
  return "[Workbench]\nDrive=W\nTempDrive=T\nEdition=5\nWorkingDir=W:\\WORK\\\nTargetKind=" +
         std::to_string(targetKind) + "\n\n[Class Process]\nDisplay=~Process\nModule=" + processModule +
         "\nExtension=PRC\nDirectories=W:\\OBJ\n"
         "Knowledgebase=PRCKB\nOpenAction=1\n"
         "\n[Class Menu]\nDisplay=~Menu\nModule=ZTTLNK\nExtension=MNU\nDirectories=W:\\OBJ\nKnowledgebase=MNUKB\n"
         "OpenAction=1\n"
         "\n[Class User Code]\nDisplay=~User Code\nModule=ZTTLNK\nExtension=UDC\nDirectories=W:\\OBJ\n"
         "Knowledgebase=UDCKB\nOpenAction=1\nFile=0\n"
         "\n[Class Data Object]\nDisplay=~Data Object\nModule=ZTNOSUCH\nExtension=DOB\nDirectories=W:\\OBJ\n"
         "DataSource=1\n"
         "\n[Class Panel]\nDisplay=P~anel\nExtension=PNL\nOpenAction=1\n";
}

inline MRESULT recorderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class MessageTest : public dlgtest::DialogTest {
 protected:
  void SetUp() override { reopen(1); }

  void reopen(int targetKind, const std::string& processModule = "ZTTLNK") {
    open(ini(targetKind, processModule));
    std::filesystem::create_directories(hostFolder() / "OBJ");
    zttest::ObjectSpec menu;
    menu.description = "The first menu";
    ASSERT_TRUE(zttest::writeObject("W:\\OBJ\\MENU1.MNU", menu));
    zttest::ObjectSpec report;
    report.description = "The report process";
    ASSERT_TRUE(zttest::writeObject("W:\\OBJ\\REPORT.PRC", report));
    ASSERT_EQ(pm::dos::writeFileBytes("W:\\OBJ\\TOOL.EXE", "a program"), NO_ERROR);
    ASSERT_EQ(pm::dos::writeFileBytes("W:\\OBJ\\BROKEN.MNU", "no object file"), NO_ERROR);
    static const HMODULE strings = pm::modules::registerModule("ZTTMSGS", {}, testMessageStrings());
    strings_ = strings;
    tld::clearRuns();
    tld::setPlan({});
  }

  void TearDown() override {
    if (notify_) WinDestroyWindow(notify_);
    notify_ = book_ = NULLHANDLE;
    dlgtest::DialogTest::TearDown();
  }

  // A notebook for pages, inside a plain client window, and a window that
  // is told of a link page's choices.
  HWND notebook() {
    if (!book_) {
      WinRegisterClass(hab_, "MSGTESTRECORDER", recorderProc, 0, 0);
      book_ =
          WinCreateWindow(owner_, WC_NOTEBOOK, "", WS_VISIBLE, 0, 0, 600, 400, owner_, HWND_TOP, 77, nullptr, nullptr);
      notify_ = WinCreateWindow(HWND_OBJECT, "MSGTESTRECORDER", "", 0, 0, 0, 0, 0, NULLHANDLE, HWND_TOP, 78, nullptr,
                                nullptr);
    }
    return book_;
  }

  static bool exists(const std::string& path) { return pm::dos::fileExists(path); }

  static std::vector<std::string> tempFiles() {
    std::vector<std::string> names;
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF3 found{};
    ULONG count = 1;
    for (APIRET rc = DosFindFirst("T:\\*", &hdir, FILE_NORMAL, &found, sizeof found, &count, FIL_STANDARD);
         rc == NO_ERROR && count == 1; rc = DosFindNext(hdir, &found, sizeof found, &count))
      names.emplace_back(found.achName);
    DosFindClose(hdir);
    return names;
  }

  HMODULE strings_ = NULLHANDLE;
  HWND book_ = NULLHANDLE;
  HWND notify_ = NULLHANDLE;
};

}  // namespace msgtest
