// Person-action scripts through the workbench program, on copies of the
// sample workbench: the generation dialogs, the file picker, the profile
// page, the close prompt and the about box, and what a script that finds
// problems, or leaves a box unanswered, ends with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "testsupport/cli_runner.h"
#include "commands.h"
#include "generate/ztgenerate.h"
#include "pages/closeprompt.h"
#include "zts_pickers.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using wbtest::Outcome;
using wbtest::SampleWorkbench;

// The platform name of the object; on the host the same folder is sample_.objects(), which the
// tests use to read generated files.
constexpr const char* kMain = "W:\\OBJECTS\\MAIN.CNR";

// Googletest builds a new fixture object for each test, so a test may edit MAIN.CPP, the INI file
// or an object without affecting the others. Within one test the runs share the folder, and
// several tests depend on what an earlier run left there.
class ScriptCli : public testing::Test {
 protected:
  // A sample that failed to build stops the test here, before its missing objects can show up as
  // misleading failures of the commands.
  void SetUp() override { ASSERT_THAT(sample_.buildProblems(), IsEmpty()); }

  // Writes the script into the workbench folder; its host path.
  std::string script(const std::string& text, const std::string& name = "S.TXT") const {
    // The same name is written over on each call. A test that also passes a block names that file
    // B.JSON, because dialog() writes its script to S.TXT before the program starts.
    const fs::path path = sample_.folder() / name;
    wbtest::writeFile(path, text);
    return path.string();
  }
  std::string journalPath() const { return (sample_.folder() / "JOURNAL.JSON").string(); }

  // The journal's entries.
  std::vector<json> journal() const {
    // The journal holds one JSON value per line, so it is parsed line by line; a malformed line
    // throws and fails the test.
    std::vector<json> entries;
    std::istringstream in(wbtest::readFile(journalPath()));
    for (std::string line; std::getline(in, line);) entries.push_back(json::parse(line));
    return entries;
  }
  // Keeps the order of the entries, so an index into the result follows the order in which the
  // events were recorded.
  std::vector<json> journal(const std::string& kind) const {
    std::vector<json> out;
    for (auto& e : journal())
      if (e["kind"] == kind) out.push_back(e);
    return out;
  }

  // `dialog NAME ...` with a script and the journal in its file: the status
  // and the printed JSON.
  std::pair<Outcome, json> dialog(const std::vector<std::string>& args, const std::string& scriptText) const {
    // The caller's arguments come right after the command, since the first one is the dialog's
    // name; script and journal are then added to every run.
    std::vector<std::string> all{"dialog"};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"--script", script(scriptText), "--journal", journalPath()});
    Outcome o = sample_.run(all);
    json printed;
    // Parsing without exceptions lets a test still report the status and error text when the
    // output isn't JSON. With no output at all the value stays null.
    if (!o.out.empty()) printed = json::parse(o.out, nullptr, false);
    return {o, printed};
  }

  // Carriage returns are removed so that expected text can be written with plain \n line ends.
  std::string generated(const std::string& file) const {
    return wbtest::withoutCR(wbtest::readFile(sample_.objects() / file));
  }
  // Stands in for a person editing the user code of INIT.UDC in the generated source: the call
  // goes just before the block's end mark. MAIN.CPP must have been generated first, because
  // without the mark the insert position is npos and insert throws.
  void editInitBlock() const {
    std::string edited = generated("MAIN.CPP");
    edited.insert(edited.find("    //$$UDC:INIT.UDC: END $$"), "    ShowTotals(hwndCnr);\n");
    wbtest::writeFile(sample_.objects() / "MAIN.CPP", edited);
  }

  SampleWorkbench sample_;
};

// ---- generation ------------------------------------------------------------------

TEST_F(ScriptCli, TheGenerationDialogIsWorkedByItsScript) {
  // The dialog needs a generated MAIN.CPP with an edited block, as its refresh has nothing to
  // bring back otherwise.
  ASSERT_EQ(sample_.run({"generate", kMain}).status, 0);
  editInitBlock();

  // Generate with the refresh check box on: the edited user code goes back
  // into the object first.
  Outcome refreshed = sample_.run({"generate", kMain, "--script",
                                   script("dialog 1000\n"
                                          "expect title \"Generate - W:\\\\OBJECTS\\\\MAIN.CNR\"\n"
                                          "expect 1009 checked\n"
                                          "expect 1004 hidden   # an event-based target\n"
                                          "click 1006\n"
                                          "click 1005\n"),
                                   "--journal", journalPath()});
  // The script must reach 1005 with the refresh box 1009 still checked; it only looks at the box
  // and doesn't click it. The help button 1006 comes before, because 1005 ends the dialog.
  ASSERT_EQ(refreshed.status, 0) << refreshed.out << refreshed.err;
  // The edit was made in MAIN.CPP alone, so finding it in the exported INIT.UDC shows that the
  // refresh carried it into the object.
  EXPECT_THAT(sample_.run({"export", "W:\\OBJECTS\\INIT.UDC"}).out, HasSubstr("ShowTotals(hwndCnr);"));
  auto help = journal("help");
  // Exactly one entry: the single click on 1006 must open help once, and generating must add no
  // further one.
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0]["panel"], 6000);
  EXPECT_EQ(help[0]["title"], "Generation Help");
  auto programs = journal("program");
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_THAT(programs[0]["path"].get<std::string>(), HasSubstr("PMGENDY.EXE"));
  EXPECT_THAT(programs[0]["parameters"].get<std::string>(), HasSubstr("/E /W "));

  // Cancel leaves everything as it was.
  editInitBlock();
  // Taken after a second edit, so the file differs from what a generation would write and an
  // unwanted run would show in the comparison.
  const std::string before = wbtest::readFile(sample_.objects() / "MAIN.CPP");
  Outcome cancelled = sample_.run({"generate", kMain, "--script", script("dialog 1000\nclick 1007\n")});
  // Cancelling counts as a failure of the generate command, unlike a cancelled dialog run through
  // `dialog`, which exits with 0.
  EXPECT_EQ(cancelled.status, wb::kExitFailure);
  EXPECT_THAT(cancelled.err, HasSubstr("generation cancelled"));
  EXPECT_EQ(wbtest::readFile(sample_.objects() / "MAIN.CPP"), before);

  // Plain generation (refresh off) drops the edit.
  Outcome plain = sample_.run({"generate", kMain, "--script", script("dialog 1000\nclick 1009\nclick 1005\n")});
  // The first click on 1009 clears the check box, which the first script found checked, so 1005
  // generates without refreshing.
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_THAT(generated("MAIN.CPP"), HasSubstr("ShowTotals")) << "the object kept the code refreshed into it before";
  EXPECT_THAT(plain.out, HasSubstr("W:\\OBJECTS\\MAIN.CPP"));
}

// Covers both target kinds on one sample: control 1004 is hidden while the INI says TargetKind=2
// and can be clicked once it says 1.
TEST_F(ScriptCli, RegenerateByScriptOnAMessageBasedTargetKeepsTheEditedBlock) {
  ASSERT_EQ(sample_.run({"generate", kMain}).status, 0);
  editInitBlock();
  // On the event-based target Regenerate cannot be clicked: the line says so.
  Outcome hidden = sample_.run({"generate", kMain, "--script", script("dialog 1000\nclick 1009\nclick 1004\n")});
  // A script that can't be carried out ends as incomplete, not as failed. This run must also leave
  // the edited MAIN.CPP alone, since the regeneration below still looks for that edit.
  EXPECT_EQ(hidden.status, wb::kExitIncomplete);
  EXPECT_THAT(hidden.err, HasSubstr("S.TXT line 3 (click 1004): cannot click control 1004: it is hidden"));

  const fs::path ini = sample_.folder() / "VORN.INI";
  // A pattern that isn't found leaves the text as it was; the target would then stay event-based
  // and the next click on 1004 would be refused again.
  wbtest::writeFile(ini, std::regex_replace(wbtest::readFile(ini), std::regex("TargetKind=2"), "TargetKind=1"));
  Outcome regenerated = sample_.run({"generate", kMain, "--script", script("dialog 1000\nclick 1009\nclick 1004\n")});
  ASSERT_EQ(regenerated.status, 0) << regenerated.out << regenerated.err;
  // The two checks belong together: the call is in the new source but not in the object, so
  // regeneration took the block from the previous MAIN.CPP and wrote nothing back. With refresh
  // left on, the object would have received it.
  EXPECT_THAT(generated("MAIN.CPP"), HasSubstr("    ShowTotals(hwndCnr);\n"));
  EXPECT_THAT(sample_.run({"export", "W:\\OBJECTS\\INIT.UDC"}).out, Not(HasSubstr("ShowTotals")));
}

TEST_F(ScriptCli, TheKnowledgebaseQuestionOnItsOwnListsItsTextAndAnswersGenerate) {
  // The block sets the two knowledgebase names the question compares, so no earlier generation is
  // needed. DYL appears unchanged in the listed text, while CPP is shown as C++.
  auto [o, printed] = dialog({"generate", "--object", kMain, "--block",
                              script("{\"szPreviousKbSet\": \"DYL\", \"szCurrentKbSet\": \"CPP\"}", "B.JSON")},
                             "dialog 1450\nlist 1452\nclick 1453\n");
  ASSERT_EQ(o.status, 0) << o.err;
  // The answer of the clicked button 1453 comes back as the dialog's result; the program's own
  // status is 0 whichever answer is given by a script that runs through.
  EXPECT_EQ(printed["result"], GENRESULT_GENERATE);
  auto lists = journal("list");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]["items"][0],
            "Code was previously generated with DYL knowledgebases, current generation attempt "
            "requested C++ knowledgebases.");
}

// ---- the file picker -----------------------------------------------------------------

TEST_F(ScriptCli, TheFilePickerIsWorkedThroughDrivesFoldersAndNames) {
  // A box is answered by the lines after the click that raised it: `box enter` and the expectation
  // on its text follow `click 1371`. The refused name leaves the picker open, so the script can go
  // on through drives and folders. The final pick names a full path and so works from W:\WORK too.
  auto [picked, result] = dialog({"picker", "--object", kMain},
                                 "dialog 1350\n"
                                 "expect 1353 text \"W:\\\\OBJECTS\"\n"
                                 "list 1352\n"
                                 "# a name that begins with a period, and its message\n"
                                 "type 1351 \".HIDDEN\"\n"
                                 "click 1371\n"
                                 "box enter\n"
                                 "expect box \"File names can not start with a period.\"\n"
                                 "# another drive, then back into a folder of W:\n"
                                 "choose 1366 \"T:\"\n"
                                 "expect 1353 text \"T:\\\\\"\n"
                                 "choose 1366 \"W:\"\n"
                                 "open 1354 \"W:\\\\\"\n"
                                 "open 1354 \"WORK\"\n"
                                 "expect 1353 text \"W:\\\\WORK\"\n"
                                 "pick \"W:\\\\OBJECTS\\\\ORDERS.CNR\"\n");
  ASSERT_EQ(picked.status, 0) << picked.err;
  EXPECT_EQ(result["result"], 1);
  // The picked path is split in two: the directory keeps its closing backslash and the name keeps
  // its extension, so joining them gives the full path again.
  EXPECT_EQ(result["block"]["result.szDirectory"], "W:\\OBJECTS\\");
  EXPECT_EQ(result["block"]["result.szFileName"], "ORDERS.CNR");
  auto lists = journal("list");
  ASSERT_EQ(lists.size(), 1u);
  // The list shows names without the extension, and in the order given here; the result above
  // still carries .CNR.
  EXPECT_EQ(lists[0]["items"], json({"MAIN", "ORDERS"}));
  auto boxes = journal("message-box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]["text"], "File name .HIDDEN is invalid.  File names can not start with a period.");
  EXPECT_EQ(boxes[0]["caption"], "VORN:C++");
  EXPECT_EQ(boxes[0]["answer"], "enter");

  auto [cancelled, none] = dialog({"picker"}, "pick cancel\n");
  ASSERT_EQ(cancelled.status, 0) << cancelled.err;
  // Cancelling is an ordinary outcome of the dialog: the program ends with 0, the result is 0
  // instead of 1, and the file name stays empty.
  EXPECT_EQ(none["result"], 0);
  EXPECT_EQ(none["block"]["result.szFileName"], "");
}

TEST_F(ScriptCli, AFileSavedOutsideTheEnvironmentTellsTheMainWindowOfItsDirectory) {
  const std::string block = script("{\"fFreeBrowse\": 1, \"bMode\": 11}", "B.JSON");
  // Backslashes are escaped twice, once for C++ and once for the quoted string of the script: four
  // here are two in S.TXT and one in the path. W:\OBJECTS is the environment's own folder, so that
  // case expects no entry.
  const std::pair<std::string, std::vector<json>> cases[] = {
      {"W:\\\\WORK\\\\FRESH.CNR",
       {{{"kind", "new-directory"}, {"message", UM_NEW_DIRECTORY}, {"filter", "*.CNR"}, {"path", "W:\\WORK"}}}},
      {"W:\\\\OBJECTS\\\\FRESH.CNR", {}},
  };
  for (const auto& [path, told] : cases) {
    auto [o, printed] = dialog({"picker", "--object", kMain, "--block", block}, "pick \"" + path + "\"\n");
    ASSERT_EQ(o.status, 0) << path << o.err;
    EXPECT_EQ(printed["result"], 1) << path;
    // The second case expects an empty list although the first run recorded an entry in the same
    // file, so it also relies on each run starting its journal anew. The path told has no closing
    // backslash, unlike the picker's szDirectory.
    EXPECT_EQ(journal("new-directory"), told) << path;
  }
}

// ---- the profile page, the close prompt, the about box -----------------------------------

TEST_F(ScriptCli, TheProfilePageIsTypedIntoResetAndDefaultedAndQueriedAtTheEnd) {
  // The page is driven without any closing click; the block is read from the page when the script
  // has run out. Typing adds to the text already there, so "Sample" becomes "Sample and Bob", and
  // fChanged turns to 1.
  auto [typed, page] = dialog({"profile", "--page", "--object", kMain},
                              "expect 905 text \"Order entry: the main window\"\n"
                              "type 907 \" and Bob\"\n"
                              "expect 907 text \"Sample and Bob\"\n");
  ASSERT_EQ(typed.status, 0) << typed.err;
  EXPECT_EQ(page["block"]["szAuthor"], "Sample and Bob");
  EXPECT_EQ(page["block"]["fChanged"], 1);

  auto [reset, again] =
      dialog({"profile", "--page", "--object", kMain}, "type 907 \"!\"\nclick 915\nexpect 907 text \"Sample\"\n");
  // Reset has to undo both effects of the typing: the text goes back to "Sample" and fChanged
  // returns to 0, so the page no longer counts as changed.
  ASSERT_EQ(reset.status, 0) << reset.err;
  EXPECT_EQ(again["block"]["szAuthor"], "Sample");
  EXPECT_EQ(again["block"]["fChanged"], 0);

  auto [defaulted, empty] = dialog({"profile", "--page", "--object", kMain}, "click 916\n");
  // Each of these runs starts from the stored profile again, because the page form only reports
  // its block and the earlier typing never reached the object.
  ASSERT_EQ(defaulted.status, 0) << defaulted.err;
  EXPECT_EQ(empty["block"]["szDescription"], "");
  EXPECT_EQ(empty["block"]["szAuthor"], "");
  EXPECT_EQ(empty["block"]["szModificationTime"], "");
  EXPECT_EQ(empty["block"]["szCreationTime"], "2026-12-01 09:00:00") << "Default keeps the creation time";
}

TEST_F(ScriptCli, EachAnswerOfTheClosePromptIsReturned) {
  // Three of the six lines mean the same: the Cancel button, the Esc key and closing the window
  // must all give CLOSE_ANSWER_CANCEL, so no way of dismissing the prompt can save or discard.
  const std::pair<const char*, int> cases[] = {
      {"click 101", CLOSE_ANSWER_SAVE},   {"click 102", CLOSE_ANSWER_SAVEAS}, {"click 103", CLOSE_ANSWER_DISCARD},
      {"click 104", CLOSE_ANSWER_CANCEL}, {"key Esc", CLOSE_ANSWER_CANCEL},   {"close", CLOSE_ANSWER_CANCEL},
  };
  for (const auto& [line, answer] : cases) {
    auto [o, printed] =
        dialog({"close", "--object", kMain},
               std::string("dialog 100\n"
                           "expect title \"Closing MAIN.CNR\"\n"
                           "expect 107 text \"Object data has changed.  Select an action to continue...\"\n") +
                   line + "\n");
    ASSERT_EQ(o.status, 0) << line << o.err;
    EXPECT_EQ(printed["result"], answer) << line;
  }
  // Internalizing: dialog 150, whose Continue answers CLOSE_ANSWER_INTERNALIZE.
  const ULONG internalized = CLOSE_TO_INTERNAL | CLOSE_DATA_CHANGED | CLOSE_LINKAGE_CHANGED;
  // Without --object the prompt has only this block to go by: the flags make it the linkage dialog
  // 150, and the title is given directly.
  const std::string block =
      script("{\"flClose\": " + std::to_string(internalized) + ", \"szTitle\": \"ORDERS.CNR\"}", "B.JSON");
  auto [linkage, printed] = dialog({"close", "--block", block}, "dialog 150\nclick 101\n");
  ASSERT_EQ(linkage.status, 0) << linkage.err;
  // Button 101 is reused: in dialog 100 it answers CLOSE_ANSWER_SAVE, here
  // CLOSE_ANSWER_INTERNALIZE. The script must therefore name the dialog it expects before
  // clicking.
  EXPECT_EQ(printed["result"], CLOSE_ANSWER_INTERNALIZE);
}

// The component from the block is shown behind the product name and is still in the printed block
// after the box has closed.
TEST_F(ScriptCli, TheAboutBoxShowsTheProductLine) {
  auto [o, printed] = dialog({"about", "--block", script("{\"szComponent\": \"Container Designer\"}", "B.JSON")},
                             "dialog 1050\n"
                             "expect title \"Product Information\"\n"
                             "expect 1052 text \"VORN:C++      Container Designer\"\n"
                             "click 1\n");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(printed["block"]["szComponent"], "Container Designer");
}

// ---- problems -------------------------------------------------------------------------

TEST_F(ScriptCli, AFailedExpectationEndsWith3AndNamesItsLine) {
  auto [o, printed] = dialog({"about"}, "dialog 1050\n\nexpect 1052 text \"Something else\"\nclick 1\n");
  EXPECT_EQ(o.status, wb::kExitIncomplete);
  EXPECT_THAT(o.err, HasSubstr("S.TXT line 3 (expect 1052 text \"Something else\"): expected control 1052 to show "
                               "\"Something else\", found \"VORN:C++      Common Designer Services\""));
}

// Nothing may be chosen on the script's behalf. The run ends as incomplete, and the message names
// the click that raised the box, since that was the last line carried out.
TEST_F(ScriptCli, ABoxNoLineAnswersEndsWith3AndIsNotAnsweredByAGuess) {
  auto [o, printed] = dialog({"picker", "--object", kMain}, "dialog 1350\ntype 1351 \".X\"\nclick 1371\n");
  EXPECT_EQ(o.status, wb::kExitIncomplete);
  EXPECT_THAT(
      o.err,
      HasSubstr("S.TXT line 3 (click 1371): message box \"File name .X is invalid.  File names can not start with a "
                "period.\" is modal and waits for input, and no script is queued"));
  auto boxes = journal("message-box");
  ASSERT_EQ(boxes.size(), 1u);
  // The box is still recorded, with a text saying that it went unanswered, so the journal can't be
  // mistaken for one with a real answer.
  EXPECT_EQ(boxes[0]["answer"], "none (no line answered it)");
  EXPECT_EQ(printed["block"]["result.usResult"], 0);

  // A dialog that never comes.
  auto [never, nothing] = dialog({"about"}, "dialog 1000\nclick 1005\n");
  EXPECT_EQ(never.status, wb::kExitIncomplete);
  EXPECT_THAT(never.err, HasSubstr("S.TXT line 1 (dialog 1000)"));
}

TEST_F(ScriptCli, BadScriptsBlocksAndObjectsAreRefusedBeforeAnythingRuns) {
  Outcome malformed = sample_.run({"dialog", "about", "--script", script("dialog 1050\nclick one\n")});
  EXPECT_EQ(malformed.status, wb::kExitFailure);
  EXPECT_THAT(malformed.err,
              HasSubstr("S.TXT line 2: expected a control id (a number from 0 to 65535), found \"one\""));

  Outcome badField = sample_.run({"dialog", "about", "--block", script("{\"szName\": \"x\"}", "B.JSON")});
  EXPECT_EQ(badField.status, wb::kExitFailure);
  EXPECT_THAT(badField.err, HasSubstr("the about block has no field \"szName\""));
  // 300 characters against a limit of 255: the title is refused, not cut to fit.
  Outcome tooLong =
      sample_.run({"dialog", "close", "--block", script("{\"szTitle\": \"" + std::string(300, 'x') + "\"}", "B.JSON")});
  EXPECT_THAT(tooLong.err, HasSubstr("is longer than its 255 characters"));

  // The folder NO doesn't exist and isn't created for the journal, so the command fails.
  Outcome noJournal = sample_.run({"dialog", "about", "--journal", (sample_.folder() / "NO" / "J.JSON").string()});
  EXPECT_EQ(noJournal.status, wb::kExitFailure);
  EXPECT_THAT(noJournal.err, HasSubstr("cannot write the journal"));

  // GHOST.CNR is not among the sample's objects; a missing object is a failure and must not open
  // an empty profile.
  Outcome missing = sample_.run({"dialog", "profile", "--object", "W:\\OBJECTS\\GHOST.CNR"});
  EXPECT_EQ(missing.status, wb::kExitFailure);
  EXPECT_NE(sample_.run({"dialog", "nosuch"}).status, 0);
  // The --page form that the profile tests use isn't offered by every dialog, and asking for it
  // elsewhere gets a message naming the dialog.
  Outcome noPage = sample_.run({"dialog", "about", "--page"});
  EXPECT_THAT(noPage.err, HasSubstr("the dialog about has no page form"));

  Outcome animate = sample_.run({"animate", kMain});
  EXPECT_EQ(animate.status, wb::kExitFailure);
  EXPECT_THAT(animate.err, HasSubstr("has no object display (entry 2)"));
  // --answer and --script both say how the dialog is to be answered, so giving them together is
  // refused even though each is accepted alone.
  EXPECT_NE(sample_.run({"generate", kMain, "--answer", "cancel", "--script", script("close\n")}).status, 0);
}

}  // namespace
