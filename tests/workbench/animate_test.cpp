// animate: entry 2 of a class's designer gets a Step that names the object
// (or carries it, for an internal object), the display is worked by the
// script, and the ZTSN_DISPLAY_CLOSED it posts when it closes is journaled.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>

#include "testsupport/cli_runner.h"
#include "commands.h"
#include "dbl.h"
#include "host.h"
#include "pm/modules.h"
#include "pm/win.h"
#include "records/records.h"
#include "ztsn.h"

namespace {

using testing::HasSubstr;

// What the display was given.
struct Shown {
  char containment = 0;
  std::string path;
  std::string carriedDescription;
  USHORT number = 0;
};
Shown shown;

// A designer's object display: reads the Step, shows a message box a script
// answers, and tells the owner's parent that it closed.
ULONG showObject(HWND hwndOwner, USHORT usNumber, HMODULE, ULONG ulStepRef) {
  Step step{};
  if (!dblReadRef(ulStepRef, &step, sizeof step)) return 1;
  shown.containment = step.cContainment;
  shown.path = std::string(ztFieldText(step.szQualifiedRequirementsFile));
  shown.number = usNumber;
  ObjHead carried{};
  if (DBLCURSOR c = dblFirst(&step, offsetof(Step, lChildList)); c && dblNext(&carried, sizeof carried, c))
    shown.carriedDescription = std::string(ztFieldText(carried.szDescription));
  WinMessageBox(HWND_DESKTOP, hwndOwner, ("Showing " + shown.path).c_str(), "Display", 1, MB_OK);
  WinPostMsg(WinQueryWindow(hwndOwner, QW_PARENT), ZTSN_DISPLAY_CLOSED, MPFROMSHORT(usNumber), nullptr);
  return 0;
}

const pm::modules::ExportEntry kDisplayExports[] = {ZT_ENTRY(showObject, 2)};

TEST(Animate, TheDisplayGetsAStepNamingOrCarryingTheObjectAndItsCloseIsJournaled) {
  wbtest::SampleWorkbench sample(false);
  wbtest::writeFile(sample.folder() / "SHOW.JSON", "{\"type\": \"ObjHead\", \"szDescription\": \"Shown object\"}\n");
  ASSERT_EQ(sample.run({"import", (sample.folder() / "SHOW.JSON").string(), "W:\\OBJECTS\\SHOW.TST"}).status, 0);
  // The class of the object, whose designer is the display above.
  const auto ini = sample.folder() / "VORN.INI";
  wbtest::writeFile(ini, wbtest::readFile(ini) +
                             "\n[Class Display Test]\nDisplay=~Display Test\nModule=ZTSHOWTS\nExtension=TST\n"
                             "Directories=W:\\OBJECTS\nKnowledgebase=TSTKB\n");
  pm::modules::registerModule("ZTSHOWTS", kDisplayExports, {});
  wbtest::writeFile(sample.folder() / "S.TXT", "box ok\nwait-end\nexpect box \"Showing W:\\\\OBJECTS\\\\SHOW.TST\"\n");

  std::string reason;
  auto host = wb::Host::open(sample.folder().string(), &reason);
  ASSERT_TRUE(host) << reason;
  for (bool internal : {false, true}) {
    SCOPED_TRACE(internal ? "internal" : "external");
    shown = {};
    std::ostringstream out, err;
    const std::string journal = (sample.folder() / "J.JSON").string();
    const int status = wb::runAnimate(*host, "W:\\OBJECTS\\SHOW.TST", internal,
                                      {(sample.folder() / "S.TXT").string(), journal}, {out, err});
    ASSERT_EQ(status, 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr(std::to_string(ZTSN_DISPLAY_CLOSED) + ": the display 1 closed\n"));
    EXPECT_EQ(shown.containment, internal ? 'I' : 'E');
    EXPECT_EQ(shown.path, "W:\\OBJECTS\\SHOW.TST");
    EXPECT_EQ(shown.carriedDescription, internal ? "Shown object" : "");
    EXPECT_EQ(shown.number, 1);
    EXPECT_THAT(wbtest::readFile(journal), HasSubstr("{\"kind\":\"display-closed\",\"message\":" +
                                                     std::to_string(ZTSN_DISPLAY_CLOSED) + ",\"number\":1}"));
  }
}

}  // namespace
