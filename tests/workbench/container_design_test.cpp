// workbench design on container objects: the Container Designer started by
// the launcher and worked by person-action scripts, on copies of the sample.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_runner.h"
#include "commands.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using wbtest::Outcome;
using wbtest::SampleWorkbench;

constexpr const char* kMain = "W:\\OBJECTS\\MAIN.CNR";

// Types a new frame window title on the General page.
std::string retitle(const std::string& title) {
  return "dialog 6000\ntab \"General\"\nfocus 5552\nkey Home\nkey Shift+End\ntype \"" + title + "\"\n";
}

class ContainerDesign : public testing::Test {
 protected:
  void SetUp() override { ASSERT_THAT(sample_.buildProblems(), IsEmpty()); }

  Outcome design(const std::string& script, std::vector<std::string> args) {
    const fs::path file = sample_.folder() / "WORK" / "design.txt";
    wbtest::writeFile(file, script);
    args.insert(args.begin(), "design");
    args.push_back("--script");
    args.push_back(file.string());
    return sample_.run(args);
  }

  std::string exported(const std::string& object) {
    Outcome o = sample_.run({"export", object});
    EXPECT_EQ(o.status, 0) << o.err;
    return o.out;
  }

  SampleWorkbench sample_;
};

TEST_F(ContainerDesign, TheSampleContainersFrameTitleIsEditedAndSaved) {
  const std::string before = exported(kMain);
  Outcome o = design("dialog 6000\nexpect title \"Container Designer - (MAIN.CNR)\"\n" + retitle("Order Entry") +
                         "menu 5003\nclose\nwait-end\n",
                     {kMain});
  EXPECT_EQ(o.status, 0) << o.err << o.out;
  EXPECT_THAT(o.out, HasSubstr("atom message=4405"));
  EXPECT_THAT(o.out, HasSubstr("atom message=4401 atom=0"));
  const std::string after = exported(kMain);
  EXPECT_THAT(after, HasSubstr("\"szFrameWindowTitle\": \"Order Entry\""));
  EXPECT_THAT(after, HasSubstr("\"szObjectName\": \"MAIN\""));
}

}  // namespace
