// The support services around classes, object names and paths.
#include <gtest/gtest.h>

#include <string>

#include "message_env.h"
#include "zts_objects.h"

namespace {

// Exercises the zts services directly, each test calling the functions with fixed inputs and
// checking both the return code and the output buffer. Class names, extensions and directories
// such as Menu, PNL and W:\OBJ are expected here but set up by the base fixture, so a change there
// shows here. The lookups report failure by value, so the tests also pin down what is left in the
// buffer.
class ObjectServicesTest : public msgtest::MessageTest {};

TEST_F(ObjectServicesTest, PathAnalysisTellsBareNamesFromPathsAndNamesTheFault) {
  struct Case {
    std::string name;
    LONG expected;
  };
  // The two runs of A mark the length limit: 259 characters pass and 260 do not, which leaves room
  // for the terminator in a 260-byte buffer.
  const Case cases[] = {
      {"MENU1.MNU", ZTS_PATH_BARE},
      {"MENU1", ZTS_PATH_BARE},
      {"my.app.MNU", ZTS_PATH_BARE},
      {"W:\\OBJ\\MENU1.MNU", ZTS_PATH_QUALIFIED},
      {"OBJ\\MENU1", ZTS_PATH_QUALIFIED},
      {"W:MENU1", ZTS_PATH_QUALIFIED},
      {"\\MENU1", ZTS_PATH_QUALIFIED},
      {"D:\\MY.APP\\MENU1.MNU", ZTS_PATH_QUALIFIED},
      {"", ZTS_PATH_EMPTY},
      {std::string(260, 'A'), ZTS_PATH_TOO_LONG},
      {std::string(259, 'A'), ZTS_PATH_BARE},
      {"MY MENU", ZTS_PATH_BAD_CHARACTER},
      {"MENU*", ZTS_PATH_BAD_CHARACTER},
      {"A:B:C", ZTS_PATH_BAD_CHARACTER},
      {"W:/OBJ", ZTS_PATH_BAD_CHARACTER},
      {"1:\\X", ZTS_PATH_BAD_CHARACTER},
      {"MENU\x01", ZTS_PATH_BAD_CHARACTER},
      {"W:\\OBJ\\", ZTS_PATH_NO_FILE_NAME},
      {"W:", ZTS_PATH_NO_FILE_NAME},
      {"W:\\OBJ\\\\X", ZTS_PATH_NO_FILE_NAME},
      {".MNU", ZTS_PATH_BAD_NAME},
      {"W:\\..\\X.MNU", ZTS_PATH_BAD_NAME},
  };
  for (const auto& c : cases) EXPECT_EQ(ztsAnalyzePath(c.name.c_str()), c.expected) << c.name;
  // Tested apart from the table because a std::string cannot be made from a null pointer.
  EXPECT_EQ(ztsAnalyzePath(nullptr), ZTS_PATH_EMPTY);
}

TEST_F(ObjectServicesTest, ClassesAreFoundByExtensionAndByDisplayText) {
  char sz[90] = {};
  EXPECT_EQ(ztsClassDisplayNameOfExtension("mnu", sz, sizeof sz), 0);
  EXPECT_STREQ(sz, "Menu") << "without its mnemonic";
  EXPECT_EQ(ztsClassDisplayNameOfExtension("*.PNL", sz, sizeof sz), 0);
  EXPECT_STREQ(sz, "Panel");
  // The buffer still holds "Panel" from the call before, so the empty string checked next proves
  // that a failed lookup clears it.
  EXPECT_EQ(ztsClassDisplayNameOfExtension("XYZ", sz, sizeof sz), -1);
  EXPECT_STREQ(sz, "");
  // "Menu" needs five bytes with its terminator, one more than the four offered.
  EXPECT_EQ(ztsClassDisplayNameOfExtension("MNU", sz, 4), -1) << "a name that does not fit is not cut";

  EXPECT_EQ(ztsClassFileFlagByExtension("MNU"), 1);
  EXPECT_EQ(ztsClassFileFlagByExtension(".udc"), 0);
  EXPECT_EQ(ztsClassFileFlagByExtension("XYZ"), 0) << "no class";
  EXPECT_EQ(ztsClassFileFlagByExtension(""), 0);
  EXPECT_EQ(ztsClassFileFlagByText("User Code"), 0);
  EXPECT_EQ(ztsClassFileFlagByText("~menu"), 1);
  EXPECT_EQ(ztsClassFileFlagByText("Nothing"), 0);

  EXPECT_EQ(ztsClassExtensionOfText("P~anel", sz, sizeof sz), 0);
  EXPECT_STREQ(sz, "PNL");
  EXPECT_EQ(ztsClassExtensionOfText("Nothing", sz, sizeof sz), -1);

  EXPECT_EQ(ztsStripMnemonic("~Data ~Object", sz, sizeof sz), 11);
  EXPECT_STREQ(sz, "Data Object");
  // Unlike the display name lookup, this one cuts: four bytes hold "Pro" and the terminator, and
  // the result is the length written.
  EXPECT_EQ(ztsStripMnemonic("~Process", sz, 4), 3);
  EXPECT_STREQ(sz, "Pro");
}

TEST_F(ObjectServicesTest, AnObjectPathLiesInTheClassesFirstDirectoryElseTheWorkingDirectory) {
  char sz[260] = {};
  EXPECT_EQ(ztsMakeObjectPath("MENU2.MNU", "MNU", sz, sizeof sz), 0);
  EXPECT_STREQ(sz, "W:\\OBJ\\MENU2.MNU");
  EXPECT_EQ(ztsMakeObjectPath("SCREEN.PNL", "PNL", sz, sizeof sz), 0) << "the panel class has no directory";
  EXPECT_STREQ(sz, "W:\\WORK\\SCREEN.PNL");
  EXPECT_EQ(ztsMakeObjectPath("W:\\X\\MENU2.MNU", "MNU", sz, sizeof sz), -1) << "only bare names";
  EXPECT_STREQ(sz, "");
  // The full path W:\OBJ\MENU2.MNU takes 16 characters and a terminator, so ten bytes cannot hold
  // it.
  EXPECT_EQ(ztsMakeObjectPath("MENU2.MNU", "MNU", sz, 10), -1) << "too long for the buffer";
  // Closed last, since the successful calls above depend on the open workbench.
  ztsCloseWorkbench();
  EXPECT_EQ(ztsMakeObjectPath("MENU2.MNU", "MNU", sz, sizeof sz), -1) << "no workbench";
}

}  // namespace
