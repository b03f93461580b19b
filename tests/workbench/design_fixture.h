// What the tests of `workbench design` share: a copy of the sample with its
// application built, a designer run by a script, and an object's text form.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/cli_runner.h"
#include "ztsn.h"

namespace wbtest {

// What the host prints for a message that reached its main window.
inline std::string received(const char* kind, ULONG msg) {
  return std::string(kind) + " message=" + std::to_string(msg);
}
// A designer that ended without naming an object.
inline std::string endedWithoutAtom() { return received("atom", UM_DESIGNER_END) + " atom=0"; }

class DesignTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_THAT(sample_.buildProblems(), testing::IsEmpty()); }

  // `workbench design ARGS` worked by the script.
  Outcome design(const std::string& script, std::vector<std::string> args) {
    args.insert(args.begin(), "design");
    return sample_.runScript(args, script);
  }

  // The object's text form (`workbench export`), which must succeed.
  std::string exported(const std::string& object) {
    Outcome o = sample_.run({"export", object});
    EXPECT_EQ(o.status, 0) << o.err;
    return o.out;
  }

  SampleWorkbench sample_;
};

}  // namespace wbtest
