/*
 * Checks the way back from generated sources to user-code objects. A module file named after the
 * test object lists the sources; the blocks between their //$$UDC markers are cut out, freed of
 * the marker's indentation and stored in the objects the markers name. The fixture writes a
 * source, runs the refresh and keeps its report, so that tests can compare result, report and
 * stored code. A block that fails is reported by line and object while the others are still
 * stored. The remaining tests call the indentation helper, the module file naming and the
 * designer's store and read entries directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dbl.h"
#include "generate/ztgenerate.h"
#include "generate_env.h"
#include "testsupport/object_files.h"

namespace {

using gentest::crlf;
using gentest::Workbench;

// The caller owns the result and releases it with free, so the text is copied first. A null result
// becomes a visible text, because a string must not be built from null.
std::string stripped(const std::string& text, LONG column) {
  PSZ result = ztRemoveKNBIndents(text.c_str(), column);
  std::string s = result ? result : "<null>";
  std::free(result);
  return s;
}

// The count of blanks starts again on each line, and the last character of the whole text is cut
// as well. With column 4, six blanks and an "a" first become two blanks and an "a", then two
// blanks.
TEST(RemoveIndents, DropsUpToTheColumnOfBlanksPerLineAndTheLastCharacter) {
  struct Case {
    const char* text;
    LONG column;
    const char* expected;
  } cases[] = {
      {"    a\n      b\n", 4, "a\n  b"},  // the marker's indentation goes, deeper indentation stays
      {"  a\n b\nc\n", 4, "a\nb\nc"},     // fewer blanks than the column: all of them go
      {"\ta\n", 4, "\ta"},                // only blanks count as indentation
      {"  x  y\n", 4, "x  y"},            // blanks behind the first other character stay
      {"    a\n", 0, "    a"},
      {"      a", 4, "  "},  // the last character goes even when it is no newline
      {"\n\n", 4, "\n"},
      {"", 4, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(stripped(c.text, c.column), c.expected) << '"' << c.text << '"';
  EXPECT_EQ(ztRemoveKNBIndents(nullptr, 4), nullptr);
}

class RefreshTest : public ::testing::Test {
 protected:
  // Both objects start with known code, so finding it again means that nothing was stored.
  // MAIN.TST is not created here: the refresh works from its path, which leads to MAIN.MOD, and
  // does not need the file.
  void SetUp() override {
    pm::dos::resetDrives();
    workbench_ = std::make_unique<Workbench>();
    Workbench::userCode("HELLO.UDC", "old hello");
    Workbench::userCode("OTHER.UDC", "old other");
  }
  void TearDown() override { workbench_.reset(); }

  // One generated source MAIN.CPP listed by MAIN.MOD, then the refresh; its
  // report goes to report_.
  LONG refreshWith(const std::string& source) {
    // Sources are written in the tests with LF alone and get the line ends of generated files
    // here; the stored code is expected with LF again.
    Workbench::bytes("W:\\OBJ\\MAIN.CPP", crlf(source));
    Workbench::bytes("W:\\OBJ\\MAIN.MOD", "MAIN.CPP\r\n");
    char report[UDC_REPORT_SIZE];
    // The report must be a terminated string on success too, since it is copied whatever the
    // result is.
    LONG rc = ztRefreshUDCComponentsEx("W:\\OBJ\\MAIN.TST", report, sizeof report);
    report_ = report;
    return rc;
  }

  std::unique_ptr<Workbench> workbench_;
  std::string report_;
};

// In the first case the marker stands behind four blanks: first() loses all of its four, second()
// keeps two of its six, and the newline before the end marker goes.
TEST_F(RefreshTest, BlocksOfGeneratedSourcesGoBackIntoTheirObjects) {
  struct Case {
    const char* what;
    std::string source;
    std::string hello;  // HELLO.UDC's code afterwards
    std::string other;  // OTHER.UDC's code afterwards
  } cases[] = {
      {"indentation of the marker is taken off, without the final newline",
       "void f()\n{\n    //$$UDC:HELLO.UDC: BEGIN $$ generated\n    first();\n      second();\n"
       "    //$$UDC:HELLO.UDC: END $$\n}\n",
       "first();\n  second();", "old other"},
      {"two blocks of two objects in one file",
       "//$$UDC:HELLO.UDC: BEGIN $$\nh\n//$$UDC:HELLO.UDC: END $$\n"
       "  //$$UDC:OTHER.UDC: BEGIN $$\n  o1\n  o2\n  //$$UDC:OTHER.UDC: END $$\n",
       "h", "o1\no2"},
      {"a lone end line opens nothing; the scan goes on",
       "//$$UDC:HELLO.UDC: END $$\nz\n//$$UDC:OTHER.UDC: BEGIN $$\no\n//$$UDC:OTHER.UDC: END $$\n", "old hello", "o"},
      {"any marker text but an end opens a block", "//$$UDC:HELLO.UDC: BEGN $$\nb\n//$$UDC:HELLO.UDC: END $$\n", "b",
       "old other"},
      {"an empty body stores an empty text", "//$$UDC:HELLO.UDC: BEGIN $$\n//$$UDC:HELLO.UDC: END $$\n", "",
       "old other"},
      {"internal blocks are left alone and are no failure",
       "//$$UDC:INTERNAL 1: BEGIN $$\nx\n//$$UDC:INTERNAL 1: END $$\n", "old hello", "old other"},
  };
  // Both objects are set back in each round, so no case can pass on code stored by the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workbench::userCode("HELLO.UDC", "old hello");
    Workbench::userCode("OTHER.UDC", "old other");
    EXPECT_EQ(refreshWith(c.source), REFRESH_DONE) << report_;
    EXPECT_EQ(report_, "");
    EXPECT_EQ(Workbench::codeOf("HELLO.UDC"), c.hello);
    EXPECT_EQ(Workbench::codeOf("OTHER.UDC"), c.other);
  }
}

// A block that cannot be stored back fails the refresh and is named in the
// report; the other blocks are stored all the same.
TEST_F(RefreshTest, BlocksThatCannotBeStoredFailTheRefreshAndAreNamed) {
  // One case names MAIN.TST in a marker, so it must exist as a real test object. Under the name
  // FAKE.UDC the same content has a user-code extension and is refused only on storing, hence its
  // different report line.
  zttest::ObjectSpec usesHello;
  usesHello.children.resize(1);
  usesHello.children[0].file = "HELLO.UDC";
  ASSERT_TRUE(zttest::writeObject("W:\\OBJ\\MAIN.TST", usesHello));
  // A file with the user-code extension that holds another class's object.
  ASSERT_TRUE(zttest::writeObject("W:\\OBJ\\FAKE.UDC", usesHello));
  Workbench::bytes("W:\\OBJ\\BROKEN.UDC", "this is no object file");
  const std::string stored = "//$$UDC:OTHER.UDC: BEGIN $$\nstored\n//$$UDC:OTHER.UDC: END $$\n";
  const std::string longName(256, 'N');
  struct Case {
    const char* what;
    std::string source;
    std::string report;  // the one line naming the failed block
    std::string hello = "old hello";
  } cases[] = {
      {"(a) the store entry fails", "//$$UDC:BROKEN.UDC: BEGIN $$\nx\n//$$UDC:BROKEN.UDC: END $$\n",
       "MAIN.CPP, line 4, BROKEN.UDC: the code cannot be stored in W:\\OBJ\\BROKEN.UDC (result -1)"},
      {"(b) an edited block lost its end line", "\n//$$UDC:HELLO.UDC: BEGIN $$\nedited\n",
       "MAIN.CPP, line 5, HELLO.UDC: the block has no end line"},
      {"(c) a comment in the block holds another block's begin marker",
       "//$$UDC:HELLO.UDC: BEGIN $$\n// see //$$UDC:OTHER.UDC: BEGIN $$\nedited\n//$$UDC:HELLO.UDC: END $$\n",
       "MAIN.CPP, line 4, HELLO.UDC: another block begins before its end line (line 5)\n"
       "MAIN.CPP, line 5, OTHER.UDC: the block ends with the end line of another object (line 7)"},
      {"(d) a damaged end line abandons its block and opens none",
       "//$$UDC:HELLO.UDC: BEGIN $$\nedited\n//$$UDC:HELLO.UDC: END $$ \n",
       "MAIN.CPP, line 4, HELLO.UDC: the end line is damaged: \": END $$\" must end it (line 6)"},
      {"(e) a name of 256 characters", "//$$UDC:" + longName + ": BEGIN $$\nx\n//$$UDC:" + longName + ": END $$\n",
       "MAIN.CPP, line 4, " + longName.substr(0, 255) + ": the object name is longer than 255 characters"},
      {"an object that cannot be found", "//$$UDC:NOSUCH.UDC: BEGIN $$\nn\n//$$UDC:NOSUCH.UDC: END $$\n",
       "MAIN.CPP, line 4, NOSUCH.UDC: the user-code object cannot be found"},
      {"an object of another class", "//$$UDC:MAIN.TST: BEGIN $$\nn\n//$$UDC:MAIN.TST: END $$\n",
       "MAIN.CPP, line 4, MAIN.TST: the object is no user-code object"},
      {"a user-code name on another class's object", "//$$UDC:FAKE.UDC: BEGIN $$\nn\n//$$UDC:FAKE.UDC: END $$\n",
       "MAIN.CPP, line 4, FAKE.UDC: the code cannot be stored in W:\\OBJ\\FAKE.UDC (result -3)"},
      {"a NUL byte in the body",
       std::string("//$$UDC:HELLO.UDC: BEGIN $$\nab") + '\0' + "c\n//$$UDC:HELLO.UDC: END $$\n",
       "MAIN.CPP, line 4, HELLO.UDC: the block holds a NUL byte (line 5)"},
      {"a body line over the cap",
       "//$$UDC:HELLO.UDC: BEGIN $$\n" + std::string(UDC_LINE_MAX + 1, 'x') + "\n//$$UDC:HELLO.UDC: END $$\n",
       "MAIN.CPP, line 4, HELLO.UDC: a line is longer than 1048576 characters (line 5)"},
      {"a marker behind the cap of a line",
       std::string(UDC_LINE_MAX + 10, ' ') + "//$$UDC:HELLO.UDC: BEGIN $$\nedited\n//$$UDC:HELLO.UDC: END $$\n",
       "MAIN.CPP, line 4, (marker): a line is longer than 1048576 characters"},
      {"a drive", "//$$UDC:W:HELLO.UDC: BEGIN $$\nx\n//$$UDC:W:HELLO.UDC: END $$\n",
       "MAIN.CPP, line 4, W: the object is no user-code object"},
      {"a separator", "//$$UDC:..\\OBJ\\HELLO.UDC: BEGIN $$\nx\n//$$UDC:..\\OBJ\\HELLO.UDC: END $$\n",
       "MAIN.CPP, line 4, ..\\OBJ\\HELLO.UDC: the marker names no plain object file name"},
      {"a slash", "//$$UDC:../HELLO.UDC: BEGIN $$\nx\n//$$UDC:../HELLO.UDC: END $$\n",
       "MAIN.CPP, line 4, ../HELLO.UDC: the marker names no plain object file name"},
      {"the name ..", "//$$UDC:..: BEGIN $$\nx\n//$$UDC:..: END $$\n",
       "MAIN.CPP, line 4, ..: the marker names no plain object file name"},
      {"the name .", "//$$UDC:.: BEGIN $$\nx\n//$$UDC:.: END $$\n",
       "MAIN.CPP, line 4, .: the marker names no plain object file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workbench::userCode("HELLO.UDC", "old hello");
    Workbench::userCode("OTHER.UDC", "old other");
    EXPECT_EQ(refreshWith(stored + c.source), REFRESH_BLOCKS_FAILED);
    EXPECT_EQ(report_, c.report + "\n");
    EXPECT_EQ(Workbench::codeOf("HELLO.UDC"), c.hello);
    EXPECT_EQ(Workbench::codeOf("OTHER.UDC"), "stored") << "the other blocks are stored";
  }
  // The designer never wrote into the other class's file.
  EXPECT_EQ(dblCheckFile("W:\\OBJ\\FAKE.UDC"), DBL_CHECK_VALID);
  EXPECT_EQ(Workbench::codeOf("FAKE.UDC"), "");
}

// Lines far over the cap are passed over whole, and what they hide is
// still reported where the shorter lines of the tests above are.
TEST_F(RefreshTest, LinesFarOverTheCapAreReportedAsShortOnesAre) {
  const std::string stored = "//$$UDC:OTHER.UDC: BEGIN $$\nstored\n//$$UDC:OTHER.UDC: END $$\n";
  // This is 3 * 1048576 + 5 = 3145733 characters, so one such line goes past the cap several times
  // over and must still count as one.
  const std::string wide(3 * UDC_LINE_MAX + 5, 'x');
  const std::string cut = "a line is longer than 1048576 characters";
  const std::string block = "//$$UDC:HELLO.UDC: BEGIN $$\nedited\n//$$UDC:HELLO.UDC: END $$\n";
  struct Case {
    const char* what;
    std::string source;
    std::string report;
    std::string hello = "old hello";
  } cases[] = {
      {"a begin line over the cap names its object",
       "//$$UDC:HELLO.UDC: BEGIN $$" + wide + "\nedited\n" + "//$$UDC:HELLO.UDC: END $$\n",
       "MAIN.CPP, line 4, HELLO.UDC: " + cut},
      {"a marker far behind the cap", wide + "//$$UDC:HELLO.UDC: BEGIN $$\nedited\n//$$UDC:HELLO.UDC: END $$\n",
       "MAIN.CPP, line 4, (marker): " + cut},
      {"a marker across the cap", std::string(UDC_LINE_MAX - 4, ' ') + block, "MAIN.CPP, line 4, (marker): " + cut},
      {"a marker just before the cap shows the name the cap leaves",
       std::string(UDC_LINE_MAX - 8 - 5, ' ') + "//$$UDC:HELLO.UDC: BEGIN $$\nedited\n//$$UDC:HELLO.UDC: END $$\n",
       "MAIN.CPP, line 4, HELLO: " + cut},
      {"a body line far over the cap", "//$$UDC:HELLO.UDC: BEGIN $$\n" + wide + "\n//$$UDC:HELLO.UDC: END $$\n",
       "MAIN.CPP, line 4, HELLO.UDC: " + cut + " (line 5)"},
      {"a body line far over the cap with a NUL byte and a marker behind it",
       "//$$UDC:HELLO.UDC: BEGIN $$\n" + wide + '\0' + "//$$UDC:HELLO.UDC: END $$\n//$$UDC:HELLO.UDC: END $$\n",
       "MAIN.CPP, line 4, HELLO.UDC: " + cut + " (line 5)"},
      {"a long line counts one", wide + "\n" + wide + "\n//$$UDC:NOSUCH.UDC: BEGIN $$\n",
       "MAIN.CPP, line 6, NOSUCH.UDC: the user-code object cannot be found"},
      {"a block ending in a long last line", "//$$UDC:HELLO.UDC: BEGIN $$\nedited\n" + wide,
       "MAIN.CPP, line 4, HELLO.UDC: the block has no end line"},
      {"a long line before a block leaves the block alone", wide + "\n" + block, "", "edited"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workbench::userCode("HELLO.UDC", "old hello");
    Workbench::userCode("OTHER.UDC", "old other");
    // An empty report in the table stands for success, so it selects the expected result as well.
    EXPECT_EQ(refreshWith(stored + c.source), c.report.empty() ? REFRESH_DONE : REFRESH_BLOCKS_FAILED);
    EXPECT_EQ(report_, c.report.empty() ? "" : c.report + "\n");
    EXPECT_EQ(Workbench::codeOf("HELLO.UDC"), c.hello);
    EXPECT_EQ(Workbench::codeOf("OTHER.UDC"), "stored");
  }
}

// Wherever in a large source a block stands, it is found, taken whole and
// its lines counted.
TEST_F(RefreshTest, BlocksAreFoundWhereverTheyStandInALargeSource) {
  const std::string tail =
      "    //$$UDC:HELLO.UDC: BEGIN $$\n    edited();\n\r    more();\n    //$$UDC:HELLO.UDC: END $$\n"
      "//$$UDC:NOSUCH.UDC: BEGIN $$\n";
  // The tail has 118 characters. Around each power of two its start moves in steps of 11 from 130
  // characters before to 2 behind, so the boundary falls behind the tail, at many places inside it
  // and in front of it. A reader working in pieces of that size could lose or split a block there.
  for (size_t base : {size_t{1} << 16, size_t{1} << 18, size_t{1} << 20}) {
    for (size_t at = base - 130; at < base + 10; at += 11) {
      SCOPED_TRACE(at);
      // Two lines of filler, so that the block's begin line starts at `at` of the folded text.
      const size_t first = at / 2;
      // With at = 65406, first is 32703, and two lines of 32702 letters and a newline make 65406
      // characters. Near 1 << 20 each line is still only about half the line cap, so the rule for
      // long lines does not interfere.
      const std::string filler = std::string(first - 1, 'a') + "\n" + std::string(at - first - 1, 'b') + "\n";
      Workbench::userCode("HELLO.UDC", "old hello");
      EXPECT_EQ(refreshWith(filler + tail), REFRESH_BLOCKS_FAILED);
      EXPECT_EQ(report_, "MAIN.CPP, line 7, NOSUCH.UDC: the user-code object cannot be found\n");
      EXPECT_EQ(Workbench::codeOf("HELLO.UDC"), "edited();\n\r    more();");
    }
  }
}

TEST_F(RefreshTest, AnObjectWhoseNameBeginsLikeAnInternalBlockIsNeverStored) {
  // The object exists and could take the code. It is left alone because the name in the marker
  // begins like an internal block, and that counts as success.
  Workbench::userCode("INTERNAL HELLO.UDC", "internal");
  EXPECT_EQ(refreshWith("//$$UDC:INTERNAL HELLO.UDC: BEGIN $$\nx\n//$$UDC:INTERNAL HELLO.UDC: END $$\n"), REFRESH_DONE);
  EXPECT_EQ(Workbench::codeOf("INTERNAL HELLO.UDC"), "internal");
}

// The names . and .. are refused only as whole names, so dots inside a longer name must pass.
TEST_F(RefreshTest, ANameWithTwoDotsInsideIsAFileName) {
  Workbench::userCode("A..B.UDC", "old");
  EXPECT_EQ(refreshWith("//$$UDC:A..B.UDC: BEGIN $$\nnew\n//$$UDC:A..B.UDC: END $$\n"), REFRESH_DONE) << report_;
  EXPECT_EQ(Workbench::codeOf("A..B.UDC"), "new");
}

TEST_F(RefreshTest, LongSourceLinesArriveWhole) {
  std::string wide(3000, 'x');
  EXPECT_EQ(refreshWith("    //$$UDC:HELLO.UDC: BEGIN $$\n    " + wide + "\n    //$$UDC:HELLO.UDC: END $$\n"),
            REFRESH_DONE);
  EXPECT_EQ(Workbench::codeOf("HELLO.UDC"), wide);
}

TEST_F(RefreshTest, ModuleFileIsReadWhole) {
  const std::string block = "//$$UDC:HELLO.UDC: BEGIN $$\nnew\n//$$UDC:HELLO.UDC: END $$\n";
  Workbench::bytes("W:\\OBJ\\A.CPP", crlf(block));
  std::string longList;
  while (longList.size() < 40000) longList += "MISSING" + std::to_string(longList.size()) + ".CPP\r\n";
  // Behind 32764 blanks and CR LF, A.CPP starts at offset 32766, so its first two characters lie
  // before the 32768 mark and the rest behind it. The line of blanks has to pass as naming no
  // source, not as a failure.
  struct Case {
    const char* what;
    std::string moduleFile;
    std::string hello;
  } cases[] = {
      {"a missing source is passed over", "MISSING.CPP\r\nA.CPP\r\n", "new"},
      {"the last line without CR LF is used too", "A.CPP", "new"},
      {"a last line ended by CR alone counts", "A.CPP\r", "new"},
      {"empty lines are passed over", "\r\n\r\nA.CPP\r\n", "new"},
      {"a line behind the first 32768 bytes is used", std::string(32764, ' ') + "\r\nA.CPP\r\n", "new"},
      {"the last of many lines of a list over 32 KB", longList + "A.CPP\r\n", "new"},
      {"a list naming no source changes nothing", "\r\n", "old hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workbench::userCode("HELLO.UDC", "old hello");
    Workbench::bytes("W:\\OBJ\\MAIN.MOD", c.moduleFile);
    EXPECT_EQ(ztRefreshUDCComponents("W:\\OBJ\\MAIN.TST"), REFRESH_DONE);
    EXPECT_EQ(Workbench::codeOf("HELLO.UDC"), c.hello);
  }
}

// Only a dot behind the last backslash starts the extension, and of several the last one counts,
// so A.B.C loses just its .C.
TEST_F(RefreshTest, ModuleFileIsNamedAfterTheObjectsFileName) {
  char name[CCHMAXPATH];
  struct Case {
    const char* object;
    const char* module;
  } cases[] = {
      {"W:\\OBJ\\MAIN.TST", "W:\\OBJ\\MAIN.MOD"},
      {"W:\\OBJ\\MAIN", "W:\\OBJ\\MAIN.MOD"},
      {"W:\\V1.2\\MAIN", "W:\\V1.2\\MAIN.MOD"},  // a "." in a folder's name is not the extension's
      {"A.B.C", "A.B.MOD"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ztModuleFileName(name, sizeof name, c.object), 0);
    EXPECT_STREQ(name, c.module);
  }
  // W:\MAIN.MOD takes 11 characters and the ending NUL, 12 bytes in all, so a size of 8 is refused
  // although the array is larger.
  EXPECT_EQ(ztModuleFileName(name, 8, "W:\\MAIN.TST"), -1);
}

TEST_F(RefreshTest, FailuresChangeNothing) {
  // The source holds a complete block, but without MAIN.MOD nothing leads to it, and the result
  // says so instead of reporting success.
  Workbench::bytes("W:\\OBJ\\MAIN.CPP", crlf("//$$UDC:HELLO.UDC: BEGIN $$\nnew\n//$$UDC:HELLO.UDC: END $$\n"));
  EXPECT_EQ(ztRefreshUDCComponents("W:\\OBJ\\MAIN.TST"), REFRESH_NO_MODULE_FILE) << "no module file";
  EXPECT_EQ(Workbench::codeOf("HELLO.UDC"), "old hello");
}

// Stands outside the fixture because that one sets up the User Code class. MAIN.CPP does not
// exist, so the result does not depend on finding a block.
TEST(RefreshWithoutUserCodeClass, ReportsTheMissingStoreEntry) {
  pm::dos::resetDrives();
  Workbench bench(gentest::workbenchIni(5, 1, false));
  Workbench::bytes("W:\\OBJ\\MAIN.MOD", "MAIN.CPP\r\n");
  EXPECT_EQ(ztRefreshUDCComponents("W:\\OBJ\\MAIN.TST"), REFRESH_NO_STORE_ENTRY);
}

TEST(UserCodeDesigner, StoresAndReadsCodeOfAnySize) {
  pm::dos::resetDrives();
  Workbench bench;
  std::string big;
  // The lines add up to 10 * 8 + 90 * 9 + 300 * 10 = 3890 bytes. They replace 5 bytes and are then
  // replaced by nothing, so the object has to grow and shrink.
  for (int i = 0; i < 400; ++i) big += "line " + std::to_string(i) + ";\n";
  Workbench::userCode("BIG.UDC", "small");
  EXPECT_EQ(ztUdcStoreCode(big.c_str(), "W:\\OBJ\\BIG.UDC"), 0);
  EXPECT_EQ(Workbench::codeOf("BIG.UDC"), big);
  EXPECT_EQ(ztUdcStoreCode("", "W:\\OBJ\\BIG.UDC"), 0);
  EXPECT_EQ(Workbench::codeOf("BIG.UDC"), "");
  EXPECT_EQ(ztUdcStoreCode("x", "W:\\OBJ\\NOSUCH.UDC"), -1);
  char out[8];
  Workbench::userCode("S.UDC", "abc");
  EXPECT_EQ(ztUdcQueryCode("W:\\OBJ\\S.UDC", out, sizeof out), 3);
  EXPECT_STREQ(out, "abc");
}

TEST(UserCodeDesigner, TheSameCodeAgainLeavesTheFileAlone) {
  pm::dos::resetDrives();
  Workbench bench;
  Workbench::userCode("SAME.UDC", "kept();");
  // The write time comes from the host's file system, which knows no drive W, so the path has to
  // be translated first.
  auto host = pm::dos::hostPath("W:\\OBJ\\SAME.UDC");
  ASSERT_TRUE(host);
  const auto before = std::filesystem::last_write_time(*host);
  EXPECT_EQ(ztUdcStoreCode("kept();", "W:\\OBJ\\SAME.UDC"), 0);
  EXPECT_EQ(std::filesystem::last_write_time(*host), before) << "nothing was written";
  EXPECT_EQ(ztUdcStoreCode("changed();", "W:\\OBJ\\SAME.UDC"), 0);
  EXPECT_EQ(Workbench::codeOf("SAME.UDC"), "changed();");
  // The designer has stored this same code before, but in another object; a missing object must
  // fail all the same.
  EXPECT_EQ(ztUdcStoreCode("kept();", "W:\\OBJ\\NOSUCH.UDC"), -1);
}

}  // namespace

namespace {

// The user-code designer answers "unchanged" from what it last read while
// the object file's stamp is the same; a file put in its place, or written
// anew, between two refreshes is read again, and the block goes into it.
TEST_F(RefreshTest, AnObjectFileReplacedBetweenRefreshesGetsTheBlockAgain) {
  // Each round first refreshes with the code the object already holds, so that the designer has
  // read the file. The file is then exchanged and the same block refreshed again; an answer from
  // memory would leave other() in place.
  const std::string source = "//$$UDC:HELLO.UDC: BEGIN $$\nsame();\n//$$UDC:HELLO.UDC: END $$\n";
  struct Case {
    const char* what;
    void (*replace)(const std::filesystem::path& folder);
  } cases[] = {
      {"another file renamed over it",
       [](const std::filesystem::path& folder) {
         // The new object is complete before it is moved over HELLO.UDC on the host, so the path
         // stays the same while the file behind it is a different one.
         Workbench::userCode("OTHER2.UDC", "other();");
         std::filesystem::rename(folder / "OBJ" / "OTHER2.UDC", folder / "OBJ" / "HELLO.UDC");
       }},
      {"made anew under its name", [](const std::filesystem::path&) { Workbench::userCode("HELLO.UDC", "other();"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Workbench::userCode("HELLO.UDC", "same();");
    // Past the clock ticks of the write, so that the designer trusts the file's stamp.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_EQ(refreshWith(source), REFRESH_DONE);
    ASSERT_EQ(Workbench::codeOf("HELLO.UDC"), "same();");
    c.replace(workbench_->folder());
    // Without this check the last one could pass on a replacement that never took effect.
    ASSERT_EQ(Workbench::codeOf("HELLO.UDC"), "other();");
    ASSERT_EQ(refreshWith(source), REFRESH_DONE);
    EXPECT_EQ(Workbench::codeOf("HELLO.UDC"), "same();");
  }
}

}  // namespace
