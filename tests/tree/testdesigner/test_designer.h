// ZTTSTD: a designer library for test objects (extension "TST"), built for
// the generation tree's tests.
//
// A test object is an ObjHead whose lists name what it uses:
//   lChildList     Steps: children to expand      ("Test Child", kind 1)
//   lWorklist1     Steps: leaves                  ("Test Leaf", kind 0)
//   lEditList      Browsers with object links     ("Test Message", kind 1)
//   lPasteList     one object link                ("Test Link", kind 1)
//   lReservedList  Steps named by their file name ("Test Listed", kind 1)
//   szReserved     an icon file                   ("Test Icon", kind 0)
// An internal test object carries only lChildList.
#pragma once

#include <string>
#include <vector>

namespace ttd {

// One call of ztBuildChildTree as the designer saw it.
struct Visit {
  std::string name;
  std::string path;
  bool fileExisted;
};

__attribute__((visibility("default"))) std::vector<Visit> visits();
__attribute__((visibility("default"))) void clearVisits();
// Whether calls are recorded (they are unless a benchmark says otherwise:
// a record asks the file layer whether the node's file exists).
__attribute__((visibility("default"))) void recordVisits(bool on);

// What the designer's entry (ordinal 1) saw when a test started it.
struct Launch {
  std::vector<unsigned char> block;
  bool onOtherThread;
};
__attribute__((visibility("default"))) void expectLaunchFrom(unsigned long callerThread);
// Waits up to a second for a launch; false when none came.
__attribute__((visibility("default"))) bool waitForLaunch(Launch& launch);

}  // namespace ttd
