#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "generate/ztgenerate.h"
#include "generate_env.h"

namespace {

using gentest::crlf;
using gentest::Workbench;

std::string stripped(const std::string& text, LONG column) {
  PSZ result = ztRemoveKNBIndents(text.c_str(), column);
  std::string s = result ? result : "<null>";
  std::free(result);
  return s;
}

TEST(RemoveIndents, DropsUpToTheColumnOfBlanksPerLineAndTheLastCharacter) {
  struct Case {
    const char* text;
    LONG column;
    const char* expected;
  } cases[] = {
      {"    a\n      b\n", 4, "a\n  b"},   // the marker's indentation goes, deeper indentation stays
      {"  a\n b\nc\n", 4, "a\nb\nc"},       // fewer blanks than the column: all of them go
      {"\ta\n", 4, "\ta"},                  // only blanks count as indentation
      {"  x  y\n", 4, "x  y"},              // blanks behind the first other character stay
      {"    a\n", 0, "    a"},
      {"      a", 4, "  "},                 // the last character goes even when it is no newline
      {"\n\n", 4, "\n"},
      {"", 4, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(stripped(c.text, c.column), c.expected) << '"' << c.text << '"';
  EXPECT_EQ(ztRemoveKNBIndents(nullptr, 4), nullptr);
}

class RefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::dos::resetDrives();
    workbench_ = std::make_unique<Workbench>();
    Workbench::userCode("HELLO.UDC", "old hello");
    Workbench::userCode("OTHER.UDC", "old other");
  }
  void TearDown() override { workbench_.reset(); }

  // One generated source MAIN.CPP listed by MAIN.MOD, then the refresh.
  LONG refreshWith(const std::string& source) {
    Workbench::bytes("W:\\OBJ\\MAIN.CPP", crlf(source));
    Workbench::bytes("W:\\OBJ\\MAIN.MOD", "MAIN.CPP\r\n");
    return ztRefreshUDCComponents("W:\\OBJ\\MAIN.TST");
  }

  std::unique_ptr<Workbench> workbench_;
};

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
      {"an end line with a blank behind $$ does not close the block",
       "  //$$UDC:HELLO.UDC: BEGIN $$\n  edited\n  //$$UDC:HELLO.UDC: END $$ \n", "old hello", "old other"},
      {"two begin lines in a row: the second opens the block",
       "//$$UDC:OTHER.UDC: BEGIN $$\nlost\n//$$UDC:HELLO.UDC: BEGIN $$\nkept\n//$$UDC:HELLO.UDC: END $$\n", "kept",
       "old other"},
      {"an end line of another object drops the block",
       "//$$UDC:HELLO.UDC: BEGIN $$\nx\n//$$UDC:OTHER.UDC: END $$\n", "old hello", "old other"},
      {"a block without its end line is dropped", "//$$UDC:HELLO.UDC: BEGIN $$\nx\ny\n", "old hello", "old other"},
      {"a lone end line opens nothing; the scan goes on",
       "//$$UDC:HELLO.UDC: END $$\nz\n//$$UDC:OTHER.UDC: BEGIN $$\no\n//$$UDC:OTHER.UDC: END $$\n", "old hello",
       "o"},
      {"a name that is not found is skipped",
       "//$$UDC:NOSUCH.UDC: BEGIN $$\nn\n//$$UDC:NOSUCH.UDC: END $$\n", "old hello", "old other"},
      {"an empty body stores an empty text", "//$$UDC:HELLO.UDC: BEGIN $$\n//$$UDC:HELLO.UDC: END $$\n", "",
       "old other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workbench::userCode("HELLO.UDC", "old hello");
    Workbench::userCode("OTHER.UDC", "old other");
    EXPECT_EQ(refreshWith(c.source), REFRESH_DONE);
    EXPECT_EQ(Workbench::codeOf("HELLO.UDC"), c.hello);
    EXPECT_EQ(Workbench::codeOf("OTHER.UDC"), c.other);
  }
}

TEST_F(RefreshTest, MarkersNeverChooseFilesOutsideTheObjectSearch) {
  // An object whose file name begins with "INTERNAL " still is an internal block.
  Workbench::userCode("INTERNAL HELLO.UDC", "internal");
  std::string longName(300, 'A');
  EXPECT_EQ(refreshWith("//$$UDC:INTERNAL HELLO.UDC: BEGIN $$\nx\n//$$UDC:INTERNAL HELLO.UDC: END $$\n"
                        "//$$UDC:..\\OBJ\\HELLO.UDC: BEGIN $$\nx\n//$$UDC:..\\OBJ\\HELLO.UDC: END $$\n"
                        "//$$UDC:W:\\OBJ\\HELLO.UDC: BEGIN $$\nx\n//$$UDC:W:\\OBJ\\HELLO.UDC: END $$\n"
                        "//$$UDC:../HELLO.UDC: BEGIN $$\nx\n//$$UDC:../HELLO.UDC: END $$\n"
                        "//$$UDC:" + longName + ": BEGIN $$\nx\n//$$UDC:" + longName + ": END $$\n"),
            REFRESH_DONE);
  EXPECT_EQ(Workbench::codeOf("INTERNAL HELLO.UDC"), "internal");
  EXPECT_EQ(Workbench::codeOf("HELLO.UDC"), "old hello");
}

TEST_F(RefreshTest, LongSourceLinesArriveWhole) {
  std::string wide(3000, 'x');
  EXPECT_EQ(refreshWith("    //$$UDC:HELLO.UDC: BEGIN $$\n    " + wide + "\n    //$$UDC:HELLO.UDC: END $$\n"),
            REFRESH_DONE);
  EXPECT_EQ(Workbench::codeOf("HELLO.UDC"), wide);
}

TEST_F(RefreshTest, ModuleFileLines) {
  const std::string block = "//$$UDC:HELLO.UDC: BEGIN $$\nnew\n//$$UDC:HELLO.UDC: END $$\n";
  Workbench::bytes("W:\\OBJ\\A.CPP", crlf(block));
  struct Case {
    const char* what;
    std::string moduleFile;
    std::string hello;
  } cases[] = {
      {"a missing source is passed over", "MISSING.CPP\r\nA.CPP\r\n", "new"},
      {"the last line without CR LF is not used", "A.CPP", "old hello"},
      {"a last line ended by CR alone counts", "A.CPP\r", "new"},
      {"empty lines are passed over", "\r\n\r\nA.CPP\r\n", "new"},
      {"a line whose CR lies behind the first 32768 bytes is not used",
       std::string(32764, ' ') + "\r\nA.CPP\r\n", "old hello"},
      {"a line ending within the first 32768 bytes is used", std::string(32756, ' ') + "\r\nA.CPP\r\n", "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workbench::userCode("HELLO.UDC", "old hello");
    Workbench::bytes("W:\\OBJ\\MAIN.MOD", c.moduleFile);
    EXPECT_EQ(ztRefreshUDCComponents("W:\\OBJ\\MAIN.TST"), REFRESH_DONE);
    EXPECT_EQ(Workbench::codeOf("HELLO.UDC"), c.hello);
  }
}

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
  EXPECT_EQ(ztModuleFileName(name, 8, "W:\\MAIN.TST"), -1);
}

TEST_F(RefreshTest, FailuresChangeNothing) {
  Workbench::bytes("W:\\OBJ\\MAIN.CPP", crlf("//$$UDC:HELLO.UDC: BEGIN $$\nnew\n//$$UDC:HELLO.UDC: END $$\n"));
  EXPECT_EQ(ztRefreshUDCComponents("W:\\OBJ\\MAIN.TST"), REFRESH_NO_MODULE_FILE) << "no module file";
  EXPECT_EQ(Workbench::codeOf("HELLO.UDC"), "old hello");
}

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
  auto host = pm::dos::hostPath("W:\\OBJ\\SAME.UDC");
  ASSERT_TRUE(host);
  const auto before = std::filesystem::last_write_time(*host);
  EXPECT_EQ(ztUdcStoreCode("kept();", "W:\\OBJ\\SAME.UDC"), 0);
  EXPECT_EQ(std::filesystem::last_write_time(*host), before) << "nothing was written";
  EXPECT_EQ(ztUdcStoreCode("changed();", "W:\\OBJ\\SAME.UDC"), 0);
  EXPECT_EQ(Workbench::codeOf("SAME.UDC"), "changed();");
  EXPECT_EQ(ztUdcStoreCode("kept();", "W:\\OBJ\\NOSUCH.UDC"), -1);
}

}  // namespace

namespace {

// The user-code designer answers "unchanged" from what it last read while
// the object file's stamp is the same; a file put in its place, or written
// anew, between two refreshes is read again, and the block goes into it.
TEST_F(RefreshTest, AnObjectFileReplacedBetweenRefreshesGetsTheBlockAgain) {
  const std::string source = "//$$UDC:HELLO.UDC: BEGIN $$\nsame();\n//$$UDC:HELLO.UDC: END $$\n";
  struct Case {
    const char* what;
    void (*replace)(const std::filesystem::path& folder);
  } cases[] = {
      {"another file renamed over it",
       [](const std::filesystem::path& folder) {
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
    ASSERT_EQ(Workbench::codeOf("HELLO.UDC"), "other();");
    ASSERT_EQ(refreshWith(source), REFRESH_DONE);
    EXPECT_EQ(Workbench::codeOf("HELLO.UDC"), "same();");
  }
}

}  // namespace
