// ZProgram starts a program in a session of its own: no shell, the platform's
// split of the parameters, the environment given or inherited.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classes_fixture.h"
#include "classes_test_ids.h"
#include "pm/dos.h"
#include "uiclass/iexception.h"
#include "ztclass/zprogram.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Starts a small echo program through ZProgram and checks the arguments and environment it
// received. SetUp copies the program onto a mapped drive D and names an output file in
// ZT_ECHO_FILE, which a child inherits unless the test supplies its own value. run() starts the
// program, waits for it to end and reads the arguments back from the file the caller expects it to
// have written. Tests that start it repeatedly with the same file remove that file in between.
// TearDown undoes the variable, the drive map and the folder.
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string folder = (fs::temp_directory_path() / "ztprog-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    root_ = folder;
    fs::create_directories(root_ / "d" / "Bin");
    fs::copy_file(ZT_ECHO_ARGS, root_ / "d" / "Bin" / "echoargs");
    pm::dos::resetDrives();
    ASSERT_EQ(pm::dos::mapDrive('D', root_ / "d"), NO_ERROR);
    inherited_ = root_ / "inherited.txt";
    given_ = root_ / "given.txt";
    setenv("ZT_ECHO_FILE", inherited_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ZT_ECHO_FILE");
    pm::dos::resetDrives();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Runs the program, waits for it and returns what it wrote (its arguments
  // first, "arg:" before each).
  Lines run(ZProgram& program, const fs::path& written) {
    EXPECT_EQ(program.run(), NO_ERROR);
    // Starts at -1 so that a wait which never sets the code cannot pass for a successful exit.
    int code = -1;
    EXPECT_EQ(pm::dos::waitProgram(static_cast<int>(program.processId()), &code), NO_ERROR);
    EXPECT_EQ(code, 0);
    Lines lines;
    std::ifstream in(written);
    // rfind with position 0 is a prefix test. A line holding just "arg:" yields an empty string,
    // which is how an empty quoted argument differs from no argument.
    for (std::string line; std::getline(in, line);)
      if (line.rfind("arg:", 0) == 0) lines.push_back(line.substr(4));
    return lines;
  }

  fs::path root_, inherited_, given_;
};

TEST_F(Program, ParametersAreSplitByThePlatformsRuleAndEmptyGivesNoArgument) {
  // Blanks and tabs separate arguments and leading ones are dropped; quotes keep blanks together;
  // a backslash before a quote makes it an ordinary character. Shell signs such as $( and ; stay
  // plain text.
  const struct {
    const char* parameters;
    Lines arguments;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"  two   blanks\t", {"two", "blanks"}},
      {"\"in quotes\" $(touch pwned) ;ls", {"in quotes", "$(touch", "pwned)", ";ls"}},
      {"\"\"", {""}},
      {"say\\\"hi\\\"", {"say\"hi\""}},
  };
  for (const auto& c : cases) {
    // Without this, output left by the previous case could be read as the result of the current
    // one.
    fs::remove(inherited_);
    // The copied file is Bin/echoargs, so starting it also relies on the name being found
    // regardless of case and of the .EXE ending.
    ZProgram program("D:\\BIN\\ECHOARGS.EXE", "Echo", c.parameters, "");
    EXPECT_EQ(run(program, inherited_), c.arguments) << c.parameters;
  }
  EXPECT_FALSE(fs::exists(root_ / "d" / "pwned")) << "no shell ran the text";
}

TEST_F(Program, TheEnvironmentIsAddedToTheInheritedOne) {
  // The environment text holds NAME=value entries separated by newlines.
  ZProgram given("D:\\BIN\\ECHOARGS.EXE", "Echo", "given",
                 ("ZT_ECHO_FILE=" + given_.string() + "\nZT_ECHO_EXIT=0").c_str());
  EXPECT_EQ(run(given, given_), Lines{"given"});
  // The inherited file must be absent: had the old value won, the output would have gone there.
  EXPECT_FALSE(fs::exists(inherited_)) << "the given variable replaced the inherited one";

  ZProgram inherited("D:\\BIN\\ECHOARGS.EXE", "Echo", "inherited", "");
  EXPECT_EQ(run(inherited, inherited_), Lines{"inherited"});
}

TEST_F(Program, AMissingProgramGivesThePlatformsCode) {
  ZProgram missing("D:\\BIN\\NOTHERE.EXE", "Missing", "x", "");
  EXPECT_EQ(missing.run(), ERROR_FILE_NOT_FOUND);
  // The process id stays 0 when nothing was started.
  EXPECT_EQ(missing.processId(), 0u);
  ZProgram noName("", "Nothing", "", "");
  EXPECT_NE(noName.run(), NO_ERROR) << "no name never starts a command shell";
}

TEST_F(Program, TheResourceFormLoadsItsStringsAndIgnoresIdZero) {
  const IResourceLibrary library = classes_test::testLibrary();
  // Id 0 stands for no string and gives an empty environment, whereas an unknown id such as 999
  // below throws.
  ZProgram program(IResourceId(CT_STR_PROGRAM, library), IResourceId(CT_STR_TITLE, library),
                   IResourceId(CT_STR_PARAMETERS, library), IResourceId(0, library));
  EXPECT_EQ(program.name().str(), "D:\\BIN\\ECHOARGS.EXE");
  EXPECT_EQ(program.title().str(), "Echo");
  EXPECT_TRUE(program.environment().isEmpty());
  EXPECT_EQ(run(program, inherited_), (Lines{"first", "second one"}));

  ZProgram bare(IResourceId(CT_STR_PROGRAM, library), IResourceId(CT_STR_TITLE, library), IResourceId(0, library),
                IResourceId(0, library));
  EXPECT_TRUE(bare.parameters().isEmpty());
  // The run above wrote this same file, so it must go before checking that no arguments arrive.
  fs::remove(inherited_);
  EXPECT_EQ(run(bare, inherited_), Lines{});
  EXPECT_THROW(ZProgram(IResourceId(999, library), IResourceId(CT_STR_TITLE, library), 0, 0), IResourceNotFound);
}

}  // namespace
