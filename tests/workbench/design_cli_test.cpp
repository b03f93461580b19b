// workbench design: the object-designer stand-in of each class worked by a
// person-action script through the command line, on copies of the sample.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "design_fixture.h"
#include "testsupport/cli_runner.h"
#include "commands.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using wbtest::Outcome;
using wbtest::SampleWorkbench;

// Replaces the description (7002) and types into the text (7004).
std::string editLines(const std::string& description, const std::string& text) {
  // Home followed by Shift+End selects the whole description, so the typed words replace it. The
  // text field gets no such selection, so what is typed there joins the existing text. Both
  // arguments go between the script's quotes as they are, so pass text without quotes or
  // backslashes.
  return "dialog 7000\n"
         "focus 7002\nkey Home\nkey Shift+End\ntype \"" +
         description +
         "\"\n"
         "type 7004 \"" +
         text + "\"\n";
}

class DesignCli : public wbtest::DesignTest {};

TEST_F(DesignCli, EachClassIsEditedSavedAndExported) {
  // Each row runs the same edit, save and close. The third field adds lines before the save, and
  // the fourth must appear in the printed export.
  struct Case {
    std::string object;
    std::string title;
    std::string extra;  // lines of the class's own
    std::string shows;  // in the export
  };
  const std::vector<Case> cases = {
      {"W:\\OBJECTS\\REPORT.PRC", "Process Designer - (REPORT.PRC)", "", "\"Prints the report of the day's orders\""},
      {"W:\\OBJECTS\\MAINPOP.MNU", "Menu Designer - (MAINPOP.MNU)", "", "\"szLabel\": \"MAINPOP\""},
      {"W:\\OBJECTS\\ORDER.DOB", "Data Object Designer - (ORDER.DOB)",
       "type 7011 \"ORDER\"\ntype 7013 \"AMOUNT\"\nclick 7014\nclick 7015\nlist 7016\n", "\"type\": \"DobMember\""},
      {"W:\\OBJECTS\\INIT.UDC", "User Code Designer - (INIT.UDC)", "",
       "TEXT OF INIT.UDC/* Fill the container when the window opens. */"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    // The first 11 characters are "W:\OBJECTS\", so substr(11) leaves the bare file name:
    // "W:\OBJECTS\INIT.UDC" gives "INIT.UDC". A case from another folder would need a different
    // offset. Saving ahead of the close is what lets the script end here without answering a
    // prompt.
    Outcome o = design(editLines("Edited by a script", "TEXT OF " + c.object.substr(11)) + "expect title \"" + c.title +
                           "\"\n" + c.extra + "menu \"~Save\"\nclose\nwait-end\n",
                       {c.object, "--export"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_THAT(o.out, HasSubstr("saved " + c.object + "\n"));
    EXPECT_THAT(o.out, HasSubstr("the designer ended without a completion atom"));
    EXPECT_THAT(o.out, HasSubstr("\"szDescription\": \"Edited by a script\""));
    // The pattern has no closing quote because old text may follow the typed words, as it does for
    // INIT.UDC, where the original comment comes right after them.
    EXPECT_THAT(o.out, HasSubstr("\"szText\": \"TEXT OF " + c.object.substr(11)));
    EXPECT_THAT(o.out, HasSubstr(c.shows)) << "records the designer keeps or adds";
    // This export is a second run of the program that reads the file again, so it shows that the
    // save reached the disk and not just the output of --export.
    EXPECT_THAT(exported(c.object), HasSubstr("\"szDescription\": \"Edited by a script\""));
  }
}

TEST_F(DesignCli, ANewObjectIsSavedAsANewName) {
  // The title is checked on both sides of the save: it must go from untitled to the picked name.
  // The four backslashes in the source become two in the script, which stand for one in the path.
  Outcome o = design(editLines("A new report", "RUN") +
                         "expect title \"Process Designer - (untitled)\"\n"
                         "menu \"Save ~as...\"\n"
                         "pick \"W:\\\\OBJECTS\\\\NEWREP.PRC\"\n"
                         "expect title \"Process Designer - (NEWREP.PRC)\"\n"
                         "close\nwait-end\n",
                     {"--new", "PRC"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_THAT(o.out, HasSubstr("saved W:\\OBJECTS\\NEWREP.PRC\n"));
  // Asserted before the export, so that a missing file is reported as such and not as a failed
  // export.
  ASSERT_TRUE(fs::exists(sample_.objects() / "NEWREP.PRC"));
  EXPECT_THAT(exported("W:\\OBJECTS\\NEWREP.PRC"), HasSubstr("\"szDescription\": \"A new report\""));
}

TEST_F(DesignCli, AnInternalObjectComesBackThroughATemporaryCopy) {
  // Exported before the designer runs, to be compared with a second export at the end.
  const std::string before = exported("W:\\OBJECTS\\REPORT.PRC");
  // The edit is closed without a save. That brings up dialog 150, and push button 101 there hands
  // the changed object back to the parent. Without that click the script would stay at the prompt
  // and never get through wait-end.
  Outcome o = design(editLines("Carried", "INSIDE") +
                         "expect title \"Process Designer - (Internal Object)\"\n"
                         "close\n"
                         "dialog 150\n"
                         "expect 107 text \"Object data has changed.  Select the Continue push button to internalize "
                         "this object within Parent Designer\"\n"
                         "click 101\n"
                         "wait-end\n",
                     {"W:\\OBJECTS\\REPORT.PRC", "--linkage", "I", "--from-parent", "--export"});
  EXPECT_EQ(o.status, 0) << o.err;
  // Only the start of the atom's text is matched: the containment letter I, the separator and the
  // drive of the temporary copy. The rest of the path is left open.
  EXPECT_THAT(o.out, HasSubstr("the designer ended: I#T:\\"));
  EXPECT_THAT(o.out, Not(HasSubstr("saved ")));
  EXPECT_THAT(o.out, HasSubstr("\"szText\": \"INSIDE\""));
  EXPECT_THAT(o.out, HasSubstr("\"szLabel\": \"Internal (PRC)\""));
  EXPECT_EQ(exported("W:\\OBJECTS\\REPORT.PRC"), before) << "the object it was copied from stays";
}

TEST_F(DesignCli, StartsThatFailAndDesignersThatAreLeftWaiting) {
  // Three different ways to fail at the start. PNL is a known class, since the message can name it
  // Panel, but its designer does not start.
  Outcome noModule = design("", {"--new", "PNL"});
  EXPECT_EQ(noModule.status, wb::kExitFailure);
  EXPECT_THAT(noModule.err, HasSubstr("the designer of the class Panel could not be started"));

  Outcome missing = design("", {"W:\\OBJECTS\\NOSUCH.PRC"});
  EXPECT_EQ(missing.status, wb::kExitFailure);

  // XYZ is not a class at all, so the message repeats the letters as given and speaks of no
  // designer.
  Outcome noClass = design("", {"--new", "XYZ"});
  EXPECT_EQ(noClass.status, wb::kExitFailure);
  EXPECT_THAT(noClass.err, HasSubstr("no class XYZ"));

  // The close prompt is left unanswered: nothing is guessed, nothing saved.
  const std::string before = exported("W:\\OBJECTS\\REPORT.PRC");
  // The script has no wait-end and no answer to the prompt, so it runs out while the designer is
  // still open. That has an exit status of its own, kExitIncomplete, apart from the kExitFailure
  // of the starts above.
  Outcome waiting = design(editLines("Never saved", "LOST") + "close\n", {"W:\\OBJECTS\\REPORT.PRC"});
  EXPECT_EQ(waiting.status, wb::kExitIncomplete);
  EXPECT_THAT(waiting.err, Not(IsEmpty()));
  EXPECT_EQ(exported("W:\\OBJECTS\\REPORT.PRC"), before);
}

}  // namespace
