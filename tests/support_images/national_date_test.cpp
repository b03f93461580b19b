// The workbench configuration's national date values reach the system profile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pm/profile.h"
#include "zts.h"

namespace {

struct National {
  std::string separator;
  LONG order;
  bool operator==(const National&) const = default;
};

National systemNational() {
  char separator[8] = {};
  PrfQueryProfileString(HINI_SYSTEMPROFILE, "PM_National", "sDate", "", separator, sizeof separator);
  return {separator, PrfQueryProfileInt(HINI_SYSTEMPROFILE, "PM_National", "iDate", -1)};
}

TEST(NationalDate, TheConfigurationSetsWhatItNamesAndLeavesTheRest) {
  const auto folder = std::filesystem::temp_directory_path() / ("ztsnat-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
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
    pm::prf::setNationalDate("/", 0);   // as the host's format would give
    std::ofstream(folder / "VORN.INI") << "[Workbench]\nDrive=W\n" << c.lines;
    ASSERT_EQ(ztsOpenWorkbench(folder.c_str()), 0) << ztsLastConfigError();
    EXPECT_EQ(systemNational(), c.expected);
    ztsCloseWorkbench();
  }
  for (const char* bad : {"DateOrder=3\n", "DateSeparator=::\n"}) {
    std::ofstream(folder / "VORN.INI") << "[Workbench]\nDrive=W\n" << bad;
    EXPECT_EQ(ztsOpenWorkbench(folder.c_str()), -2) << bad;
    EXPECT_NE(std::string(ztsLastConfigError()).find("Date"), std::string::npos) << ztsLastConfigError();
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
