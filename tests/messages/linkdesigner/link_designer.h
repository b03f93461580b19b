// ZTTLNK: a designer for the classes of the link tests. Started (ordinal 1)
// on its own thread, it does what the plan says to the object of the launch
// block and reports back with UM_DESIGNER_END, as a designer does:
// - a new internal object: a temporary file of the class's extension, with
//   a header and one main record (a Process for "PRC", else a Step);
// - an object opened (open mode 1): its header's description is rewritten.
#pragma once

#include <string>
#include <vector>

#include "ztsn.h"

namespace tld {

struct Plan {
  std::string description = "made by the designer";
  bool report = true;    // false: UM_DESIGNER_END with atom 0
  bool newFile = false;  // an internal object opened is saved into a new temporary file
};

struct Run {
  DesignerLaunch block{};  // the launch block as the designer got it
  bool otherThread = false;
  std::string path;  // the object written ("" when none)
};

__attribute__((visibility("default"))) void setPlan(const Plan& plan);
__attribute__((visibility("default"))) std::vector<Run> runs();
__attribute__((visibility("default"))) void clearRuns();
// Serves the calling thread's messages until `count` designer runs have
// reported (false after two seconds).
__attribute__((visibility("default"))) bool waitForRuns(std::size_t count);

}  // namespace tld
