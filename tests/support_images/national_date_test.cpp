// The workbench configuration's national date values reach the system
// profile, its help path reaches the help manager, and closing the workbench
// gives back what the process had before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pm/profile.h"
#include "pm/win.h"
#include "zts.h"

namespace {

// Both values are compared together, so a case that sets one also proves that the other was kept.
struct National {
  std::string separator;
  LONG order;
  bool operator==(const National&) const = default;
};

// The defaults, an empty text and -1, match no expected value, so a missing profile entry fails
// the comparison instead of passing for a real one.
National systemNational() {
  char separator[8] = {};
  PrfQueryProfileString(HINI_SYSTEMPROFILE, "PM_National", "sDate", "", separator, sizeof separator);
  return {separator, PrfQueryProfileInt(HINI_SYSTEMPROFILE, "PM_National", "iDate", -1)};
}

TEST(NationalDate, TheConfigurationSetsWhatItNamesAndLeavesTheRest) {
  const auto folder = std::filesystem::temp_directory_path() / ("ztsnat-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // Each case starts from "/" and 0. With DateOrder=2 alone, for example, the separator stays "/"
  // and the result is {"/", 2}.
  struct Case {
    const char* lines;
    National expected;
  } cases[] = {
      {"", {"/", 0}},
      {"DateSeparator=.\nDateOrder=1\n", {".", 1}},
      {"DateOrder=2\n", {"/", 2}},
      {"DateSeparator=-\n", {"-", 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    pm::prf::setNationalDate("/", 0);  // as the host's format would give
    // Opening the file anew drops the lines of the case before, and the stream closes at the end
    // of the statement, before the workbench reads it.
    std::ofstream(folder / "VORN.INI") << "[Workbench]\nDrive=W\n" << c.lines;
    ASSERT_EQ(ztsOpenWorkbench(folder.c_str()), 0) << ztsLastConfigError();
    EXPECT_EQ(systemNational(), c.expected);
    ztsCloseWorkbench();
    EXPECT_EQ(systemNational(), (National{"/", 0})) << "closing gives back the values of before";
  }
  // An order of 3 and a separator of two characters are refused. The open fails with -2, so there
  // is no workbench to close, and the message must mention the date setting.
  for (const char* bad : {"DateOrder=3\n", "DateSeparator=::\n"}) {
    std::ofstream(folder / "VORN.INI") << "[Workbench]\nDrive=W\n" << bad;
    EXPECT_EQ(ztsOpenWorkbench(folder.c_str()), -2) << bad;
    EXPECT_NE(std::string(ztsLastConfigError()).find("Date"), std::string::npos) << ztsLastConfigError();
  }
  std::filesystem::remove_all(folder);
}

TEST(WorkbenchHelpPath, HelpLibrariesAreFoundOnTheConfiguredPathWhileTheWorkbenchIsOpen) {
  const auto folder = std::filesystem::temp_directory_path() / ("ztshelp-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "HELP");
  std::ofstream(folder / "HELP" / "ZTCMN.HLP") << "help";
  std::ofstream(folder / "VORN.INI") << "[Workbench]\nDrive=W\nHelpPath=W:\\HELP\n";
  // Starts from an empty path, so that finding the library can only come from the configuration
  // and the value to be given back is known.
  pm::win::setHelpPath("");
  const HAB hab = WinInitialize(0);
  // A help instance is a window, and creating windows needs a message queue on this thread.
  const HMQ hmq = WinCreateMsgQueue(hab, 0);

  ASSERT_EQ(ztsOpenWorkbench(folder.c_str()), 0) << ztsLastConfigError();
  EXPECT_EQ(pm::win::helpPath(), "W:\\HELP");
  HELPINIT init{};
  init.cb = sizeof init;
  // A writable array, because the field takes a pointer to non-const characters. The name carries
  // no folder, so the lookup depends on the help path.
  char library[] = "ZTCMN.HLP";
  init.pszHelpLibraryName = library;
  const HWND instance = WinCreateHelpInstance(hab, &init);
  EXPECT_NE(instance, 0u) << "the library lies on the configured help path";
  if (instance) WinDestroyHelpInstance(instance);
  ztsCloseWorkbench();

  EXPECT_EQ(pm::win::helpPath(), "");
  // The same init succeeded above, so only the path given back at the close can make this call
  // fail.
  EXPECT_EQ(WinCreateHelpInstance(hab, &init), 0u) << "closed: the help path of before holds no library";
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  std::filesystem::remove_all(folder);
}

}  // namespace
