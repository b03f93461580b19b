// The workbench program through its command line, on copies of the sample
// workbench.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "testsupport/cli_runner.h"
#include "commands.h"
#include "object_paths.h"
#include "objfile/objfile.h"
#include "pm/dos.h"
#include "zts.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using wbtest::Outcome;
using wbtest::SampleWorkbench;

constexpr const char* kMain = "W:\\OBJECTS\\MAIN.CNR";

// Two spaces stand for one level. MAIN.CNR appears again below ORDERS.CNR but has no children
// there, so the cycle between the two containers ends at that line. An object used twice, such as
// ORDERPNL.PNL in the notebook, is listed twice.
constexpr const char* kSampleTree =
    "MAIN.CNR\n"
    "  MAINPOP.MNU\n"
    "  ORDERS.ICO\n"
    "  ORDERS.CNR\n"
    "    MAIN.CNR\n"
    "    ORDERS.ICO\n"
    "    NEWORDER.UDC\n"
    "    ORDERS.UDC\n"
    "    ORDER.DOB\n"
    "  ONORDER.UDC\n"
    "  Internal (CNR)\n"
    "    CUSTOMER.ICO\n"
    "    MAINPOP.MNU\n"
    "  CUSTOMER.DOB\n"
    "  REPORT.PRC\n"
    "  ORDERBOOK.NBK\n"
    "    ORDERPNL.PNL\n"
    "    CUSTPNL.PNL\n"
    "    ORDERPNL.PNL\n"
    "    ONPAGE.UDC\n"
    "    Internal (DOB)\n"
    "  INIT.UDC\n"
    "  Internal (UDC)\n"
    "  MAIN.ICO\n"
    "  ORDER.DOB\n";

// The tests run the program on a private copy of the sample and compare its exit status, its two
// output streams and the files it leaves. generated() and blockOf() serve the generation tests:
// one reads a generated file, the other cuts a single user-code block out of it.
class WorkbenchCli : public testing::Test {
 protected:
  void SetUp() override { ASSERT_THAT(sample_.buildProblems(), IsEmpty()); }

  // The block of a user-code object in a generated file, markers included.
  static std::string blockOf(const std::string& source, const std::string& name) {
    const auto begin = source.find("//$$UDC:" + name + ": BEGIN $$");
    const auto end = source.find("//$$UDC:" + name + ": END $$");
    if (begin == std::string::npos || end == std::string::npos) return "";
    // The text runs from the begin marker up to the point where the end marker starts. If either
    // marker is absent the result is empty, so a search for code in it fails.
    return source.substr(begin, end - begin);
  }

  // Carriage returns are dropped so that expected lines and inserted edits can use a bare newline.
  std::string generated(const std::string& file) const {
    return wbtest::withoutCR(wbtest::readFile(sample_.objects() / file));
  }

  SampleWorkbench sample_;
};

// ---- tree ----------------------------------------------------------------------

TEST_F(WorkbenchCli, TreeDumpsTheSampleApplicationWhateverFormTheObjectIsNamedIn) {
  // The same container is named by its workbench path, its path on the host, a path relative to
  // the workbench folder and its bare file name. All four must give the same tree and an empty
  // error stream.
  const std::string hostPath = (sample_.objects() / "MAIN.CNR").string();
  for (const std::string& object :
       {std::string(kMain), hostPath, std::string("OBJECTS/MAIN.CNR"), std::string("MAIN.CNR")}) {
    SCOPED_TRACE(object);
    Outcome o = sample_.run({"tree", object});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, kSampleTree);
    EXPECT_THAT(o.err, IsEmpty());
  }
}

TEST_F(WorkbenchCli, TreeWritesTheDumpFileAndLeavesNoTemporaryFileBehind) {
  // The dump file is given as a workbench path. W: stands for the sample folder, so the test finds
  // the file under WORK on the host.
  Outcome o = sample_.run({"tree", kMain, "--dump", "W:\\WORK\\TREE.TXT"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(wbtest::withoutCR(wbtest::readFile(sample_.folder() / "WORK" / "TREE.TXT")), kSampleTree);
  EXPECT_THAT(o.out, HasSubstr("W:\\WORK\\TREE.TXT"));
}

TEST_F(WorkbenchCli, TreeReportsEveryNodeThatCouldNotBeBuilt) {
  // One missing file is a container with children, the other an icon without any. Each must be
  // reported with the path of nodes leading to it, and the exit status must tell an incomplete
  // tree from a complete one.
  fs::remove(sample_.objects() / "ORDERS.CNR");
  fs::remove(sample_.folder() / "WORK" / "MAIN.ICO");
  Outcome o = sample_.run({"tree", kMain});
  EXPECT_EQ(o.status, wb::kExitIncomplete);
  EXPECT_THAT(o.out, HasSubstr("  ORDERS.CNR\n  ONORDER.UDC\n"));  // kept in the dump, not expanded
  EXPECT_THAT(o.err, HasSubstr("MAIN.CNR > ORDERS.CNR (Container Item Open Action Definition): the object file was "
                               "not found (status -5)"));
  EXPECT_THAT(o.err,
              HasSubstr("MAIN.CNR > MAIN.ICO (Default Container Icon): the object file was not found (status -5)"));
  EXPECT_THAT(o.err, HasSubstr("2 node(s)"));
}

// ---- export and import ---------------------------------------------------------------

// Every text of the sample is exactly what the export of its imported object
// gives, and importing that export again gives the same records.
TEST_F(WorkbenchCli, EverySampleObjectRoundTripsThroughItsText) {
  // The records are compared in this process, through the same workbench.
  ASSERT_EQ(ztsOpenWorkbench(sample_.folder().c_str()), 0) << ztsLastConfigError();
  // A failed ASSERT returns from the test body at once. The destructor still runs then, so the
  // workbench does not stay open in this process for the tests that follow.
  struct CloseWorkbench {
    ~CloseWorkbench() { ztsCloseWorkbench(); }
  } closeAtEnd;
  for (const auto& [name, textFile] : wbtest::sampleTexts()) {
    SCOPED_TRACE(name);
    const std::string object = "W:\\OBJECTS\\" + name;
    Outcome exported = sample_.run({"export", object});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, wbtest::readFile(textFile));

    // The copy keeps the extension of the original, and further down both files are read with the
    // schemas found for the original.
    const std::string copy = "W:\\WORK\\COPY." + wb::extensionOf(object);
    wbtest::writeFile(sample_.folder() / "WORK" / "copy.json", exported.out);
    Outcome imported = sample_.run({"import", (sample_.folder() / "WORK" / "copy.json").string(), copy});
    ASSERT_EQ(imported.status, 0) << imported.err;

    std::string reason;
    auto layouts = wb::layoutsForObject(object, &reason);
    ASSERT_TRUE(layouts) << reason;
    // A span does not own the bytes it refers to, so layouts has to stay in scope until both
    // objects have been read.
    std::vector<std::span<const std::byte>> schemas(layouts->schemas().begin(), layouts->schemas().end());
    auto original = ztrec::readObjectFile(object, schemas, &reason);
    ASSERT_TRUE(original) << reason;
    auto again = ztrec::readObjectFile(copy, schemas, &reason);
    ASSERT_TRUE(again) << reason;
    // The pointers are followed so that the records themselves are compared. The bytes of the two
    // files are not, and may differ without failing the test.
    EXPECT_TRUE(*original == *again);
  }
}

// Texts that use every form a field can take come back exactly as written.
TEST_F(WorkbenchCli, FieldFormsRoundTripExactly) {
  // Each case changes one field of this text, imports the result and exports it again. Since the
  // whole text is compared, the replacement must also match the exporter's layout, which is why
  // the hex form carries its own line breaks and indentation.
  const std::string base = wbtest::readFile(wbtest::sampleDirectory() / "app" / "REPORT.PRC.json");
  struct Case {
    const char* what;
    const char* from;
    const char* to;
  } cases[] = {
      {"8-bit characters", "\"Order report program\"", "\"Bestellübersicht für Ämter\""},
      {"bytes behind a terminator", "\"szLabel\": \"\"",
       "\"szLabel\": {\n    \"hex\": \"41420043000000000000000000000000000000000000000000000000000000ff\"\n  }"},
      {"a character field as a number", "\"cContainment\": \"E\"", "\"cContainment\": 7"},
      {"negative numbers", "\"lReserved1\": 0", "\"lReserved1\": -2147483648"},
      {"control characters", "\"szObjectName\": \"\"", "\"szObjectName\": \"tab\\there\\nline\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = base;
    const auto at = text.find(c.from);
    // A changed sample text could lack the string to be replaced. Without this check, replace()
    // would then throw on the invalid position.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen(c.from), c.to);
    const fs::path textFile = sample_.folder() / "WORK" / "case.json";
    wbtest::writeFile(textFile, text);
    Outcome imported = sample_.run({"import", textFile.string(), "W:\\WORK\\CASE.PRC"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    Outcome exported = sample_.run({"export", "W:\\WORK\\CASE.PRC"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, text);
  }
}

// An ObjHead whose child list holds a Step, holding a Step, ... `depth` deep.
std::string nestedSteps(int depth) {
  // The first loop opens the Steps and the second closes them, and the last bracket pair closes
  // the ObjHead. A depth of 0 gives an ObjHead with an empty list; a depth of 70 gives 71 lists
  // inside one another, well past the limit of 64 that the import reports.
  std::string text = "{\"type\": \"ObjHead\", \"lChildList\": [";
  for (int i = 0; i < depth; ++i) text += "{\"type\": \"Step\", \"lChildList\": [";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text + "]}";
}

TEST_F(WorkbenchCli, ImportRefusesBadTextAndWritesNothing) {
  // Most of the bad texts are this valid one with a single kind of mistake put in, so the import
  // can fail only for that reason. regex_replace changes every match, not just the first.
  const std::string base = wbtest::readFile(wbtest::sampleDirectory() / "app" / "ORDERS.UDC.json");
  struct Case {
    const char* what;
    std::string text;
    // Where a field is at fault, the expected message begins with the field's name or its place in
    // the records. The limits are tested close by: 65 characters are one too many for a field that
    // holds 64.
    const char* message;
  } cases[] = {
      {"not JSON", "{ \"type\": \"ObjHead\", ", "not valid JSON"},
      {"not an ObjHead outside", "{\"type\": \"Step\"}", "the outermost record must be an ObjHead"},
      {"no type", "{\"szDescription\": \"x\"}", "the top: the record has no \"type\""},
      {"unknown type", std::regex_replace(base, std::regex("\"UdcText\""), "\"Mystery\""),
       "lReservedList[0]: no schema of this object describes a record of type \"Mystery\""},
      {"unknown field", std::regex_replace(base, std::regex("\"szAuthor\""), "\"szAuthr\""),
       "szAuthr: a ObjHead record has no such field"},
      {"text too long",
       std::regex_replace(base, std::regex("\"szUserVersionID\": \"1\""),
                          "\"szUserVersionID\": \"" + std::string(65, 'x') + "\""),
       "szUserVersionID: the text has 65 characters, the field holds 64"},
      {"number out of range", std::regex_replace(base, std::regex("\"fIncomplete\": 0"), "\"fIncomplete\": 70000"),
       "fIncomplete: the number 70000 is out of range"},
      {"text where a number belongs",
       std::regex_replace(base, std::regex("\"fIncomplete\": 0"), "\"fIncomplete\": \"0\""),
       "fIncomplete: expected a whole number"},
      {"a record where a list belongs",
       std::regex_replace(base, std::regex("\"lChildList\": \\[\\]"), "\"lChildList\": {}"),
       "lChildList: expected a list"},
      {"bad hex", std::regex_replace(base, std::regex("\"szLabel\": \"\""), "\"szLabel\": {\"hex\": \"zz\"}"),
       "szLabel: expected 64 hexadecimal digits"},
      {"lists nested too deep", nestedSteps(70), "lists nest deeper than 64 levels"},
      {"character outside 8 bits", std::regex_replace(base, std::regex("\"Sample\""), "\"\\u20ac\""),
       "szAuthor: the text holds a character outside"},
  };
  // Each bad text is imported twice, once to a new name and once over this existing object. The
  // first must leave no file behind, and the second must leave these bytes as they are.
  const std::string existing = (sample_.objects() / "ORDERS.UDC").string();
  const std::string before = wbtest::readFile(existing);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path textFile = sample_.folder() / "WORK" / "bad.json";
    wbtest::writeFile(textFile, c.text);
    Outcome fresh = sample_.run({"import", textFile.string(), "W:\\WORK\\NEW.UDC"});
    EXPECT_NE(fresh.status, 0);
    EXPECT_THAT(fresh.err, HasSubstr(c.message));
    EXPECT_FALSE(fs::exists(sample_.folder() / "WORK" / "NEW.UDC"));
    Outcome over = sample_.run({"import", textFile.string(), "W:\\OBJECTS\\ORDERS.UDC"});
    EXPECT_NE(over.status, 0);
    EXPECT_EQ(wbtest::readFile(existing), before);
  }
}

// ---- failures shared by the commands ----------------------------------------------------

TEST_F(WorkbenchCli, EveryCommandFailsClearlyOnAMissingObjectOrAFileThatIsNoObject) {
  wbtest::writeFile(sample_.folder() / "WORK" / "NOTES.CNR", "just some text\n");
  // The words are kept as lists so that the object can be added to a copy of each. A missing
  // object must give the same message from all five commands and nothing on standard output.
  const std::vector<std::vector<std::string>> commands = {{"tree"}, {"generate"}, {"refresh"}, {"export"}, {"check"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    auto args = command;
    args.push_back("W:\\OBJECTS\\NOSUCH.CNR");
    Outcome missing = sample_.run(args);
    EXPECT_NE(missing.status, 0);
    EXPECT_THAT(missing.err, HasSubstr("NOSUCH.CNR: no such object file"));
    EXPECT_THAT(missing.out, IsEmpty());
  }
  for (const char* command : {"export", "check"}) {
    SCOPED_TRACE(command);
    Outcome notObject = sample_.run({command, "W:\\WORK\\NOTES.CNR"});
    EXPECT_NE(notObject.status, 0);
    EXPECT_THAT(notObject.err, HasSubstr("W:\\WORK\\NOTES.CNR: not an object file"));
  }
  // For a file that is no object, tree reports the status it got on opening the root, while export
  // and check name the file as not an object file. Its message is therefore tested separately.
  Outcome tree = sample_.run({"tree", "W:\\WORK\\NOTES.CNR"});
  EXPECT_NE(tree.status, 0);
  EXPECT_THAT(tree.err, HasSubstr("the object file cannot be opened (status 1)"));
}

TEST_F(WorkbenchCli, CommandLineMistakesAreRefused) {
  // In order, these are no command at all, a command without its object, an unknown answer, an
  // unknown command and an import without its target.
  const std::vector<std::vector<std::string>> mistakes = {
      {}, {"tree"}, {"generate", kMain, "--answer", "maybe"}, {"frobnicate"}, {"import", "only-one"}};
  for (const auto& args : mistakes) {
    Outcome o = sample_.run(args);
    EXPECT_NE(o.status, 0);
    EXPECT_THAT(o.err, Not(IsEmpty()));
  }
  // The program is started directly here so that the test can choose the workbench folder itself.
  // The OBJECTS folder lies inside the workbench but cannot be opened as one.
  Outcome noWorkbench = wbtest::runProgram(
      ZT_WORKBENCH_PROGRAM, {"--workbench", sample_.objects().string(), "tree", kMain}, sample_.folder());
  EXPECT_NE(noWorkbench.status, 0);
  EXPECT_THAT(noWorkbench.err, HasSubstr("cannot open the workbench"));
  Outcome help = sample_.run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, HasSubstr("generate"));
}

// ---- check -------------------------------------------------------------------------------

TEST_F(WorkbenchCli, CheckReportsWhatIsWrongWithTheRecords) {
  Outcome good = sample_.run({"check", kMain});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_THAT(good.out, HasSubstr("W:\\OBJECTS\\MAIN.CNR: a valid object file, 33 records"));
  Outcome notebook = sample_.run({"check", "W:\\OBJECTS\\ORDERBOOK.NBK"});
  EXPECT_EQ(notebook.status, 0) << notebook.err;
  EXPECT_THAT(notebook.out, HasSubstr("W:\\OBJECTS\\ORDERBOOK.NBK: a valid object file, 10 records"));

  // A label that fills its 32 bytes has no terminator.
  std::string text = wbtest::readFile(wbtest::sampleDirectory() / "app" / "REPORT.PRC.json");
  // Only the first label is changed, which is the one in the header, as the expected message
  // shows. Import accepts 32 characters because they fit the field exactly; it is check that
  // reports the lack of a terminator.
  text = std::regex_replace(text, std::regex("\"szLabel\": \"\""), "\"szLabel\": \"" + std::string(32, 'L') + "\"",
                            std::regex_constants::format_first_only);
  const fs::path textFile = sample_.folder() / "WORK" / "full.json";
  wbtest::writeFile(textFile, text);
  ASSERT_EQ(sample_.run({"import", textFile.string(), "W:\\WORK\\FULL.PRC"}).status, 0);
  Outcome bad = sample_.run({"check", "W:\\WORK\\FULL.PRC"});
  EXPECT_EQ(bad.status, wb::kExitIncomplete);
  EXPECT_THAT(bad.err, HasSubstr("W:\\WORK\\FULL.PRC: header.szLabel: the text has no terminator within its 32 bytes"));
}

// ---- generation ----------------------------------------------------------------------------

TEST_F(WorkbenchCli, UserCodeEditedInAGeneratedFileSurvivesGenerateRefresh) {
  Outcome first = sample_.run({"generate", kMain});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_THAT(first.out, HasSubstr("W:\\OBJECTS\\MAIN.CPP"));
  const std::string source = generated("MAIN.CPP");
  EXPECT_THAT(blockOf(source, "INIT.UDC"), HasSubstr("    LoadOrders(hwndCnr);\n"));

  // The user edits the block in the generated file.
  std::string edited = source;
  // The new line goes directly before the end marker and so belongs to the block. It exists only
  // in the generated file until the refresh stores it in INIT.UDC, from which the next generation
  // takes it; both places are checked below.
  edited.insert(edited.find("    //$$UDC:INIT.UDC: END $$"), "    ShowTotals(hwndCnr);\n");
  wbtest::writeFile(sample_.objects() / "MAIN.CPP", edited);

  Outcome again = sample_.run({"generate", kMain, "--answer", "generate-refresh"});
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_THAT(blockOf(generated("MAIN.CPP"), "INIT.UDC"), HasSubstr("    ShowTotals(hwndCnr);\n"));
  EXPECT_THAT(sample_.run({"export", "W:\\OBJECTS\\INIT.UDC"}).out, HasSubstr("ShowTotals(hwndCnr);"));
}

TEST_F(WorkbenchCli, GenerateWithoutRefreshOrCancelledKeepsWhatIsThere) {
  ASSERT_EQ(sample_.run({"generate", kMain}).status, 0);
  std::string edited = generated("MAIN.CPP");
  edited.insert(edited.find("    //$$UDC:INIT.UDC: END $$"), "    ShowTotals(hwndCnr);\n");
  wbtest::writeFile(sample_.objects() / "MAIN.CPP", edited);

  Outcome cancelled = sample_.run({"generate", kMain, "--answer", "cancel"});
  EXPECT_NE(cancelled.status, 0);
  EXPECT_THAT(cancelled.err, HasSubstr("generation cancelled"));
  // The edit was written with bare newlines, so the raw bytes can be compared without removing
  // carriage returns.
  EXPECT_EQ(wbtest::readFile(sample_.objects() / "MAIN.CPP"), edited);

  // The edit was never stored in INIT.UDC, so generating without a refresh writes the block from
  // the object's old code and the added line disappears.
  Outcome plain = sample_.run({"generate", kMain, "--answer", "generate"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_THAT(generated("MAIN.CPP"), Not(HasSubstr("ShowTotals")));
}

TEST_F(WorkbenchCli, RegenerateKeepsEditedBlocksOnAMessageBasedTargetAndIsNotOfferedOnAnEventBasedOne) {
  ASSERT_EQ(sample_.run({"generate", kMain}).status, 0);
  std::string edited = generated("MAIN.CPP");
  edited.insert(edited.find("    //$$UDC:INIT.UDC: END $$"), "    ShowTotals(hwndCnr);\n");
  wbtest::writeFile(sample_.objects() / "MAIN.CPP", edited);

  // The sample's target has TargetKind=2, for which this answer is refused and the edited file
  // stays untouched. With TargetKind=1 further down, the same command on the same file succeeds.
  Outcome refused = sample_.run({"generate", kMain, "--answer", "regenerate"});
  EXPECT_NE(refused.status, 0);
  EXPECT_THAT(refused.out, HasSubstr("Regenerate is not offered for this target"));
  EXPECT_EQ(wbtest::readFile(sample_.objects() / "MAIN.CPP"), edited);

  const fs::path ini = sample_.folder() / "VORN.INI";
  // The edited MAIN.CPP is left in place, so only the kind of target differs between the refused
  // run and the next one.
  wbtest::writeFile(ini, std::regex_replace(wbtest::readFile(ini), std::regex("TargetKind=2"), "TargetKind=1"));
  Outcome regenerated = sample_.run({"generate", kMain, "--answer", "regenerate"});
  ASSERT_EQ(regenerated.status, 0) << regenerated.out << regenerated.err;
  EXPECT_THAT(regenerated.out, HasSubstr("Re~fresh user code not checked, ~Regenerate"));
  EXPECT_THAT(blockOf(generated("MAIN.CPP"), "INIT.UDC"), HasSubstr("    ShowTotals(hwndCnr);\n"));
  // Regenerating keeps the block in the source; the object keeps its own code.
  EXPECT_THAT(sample_.run({"export", "W:\\OBJECTS\\INIT.UDC"}).out, Not(HasSubstr("ShowTotals")));
}

TEST_F(WorkbenchCli, AChangedKnowledgebaseSetIsGeneratedOnlyWhenPlainGenerationWasAskedFor) {
  ASSERT_EQ(sample_.run({"generate", kMain}).status, 0);
  const fs::path ini = sample_.folder() / "VORN.INI";
  wbtest::writeFile(
      ini, std::regex_replace(wbtest::readFile(ini), std::regex("KnowledgebaseSet=CPP"), "KnowledgebaseSet=DYL"));
  const std::string before = wbtest::readFile(sample_.objects() / "MAIN.CPP");

  // This answer asks for the user code to be kept, which the dialog cannot offer after the change
  // of set. The program cancels instead of falling back to plain generation, and the source must
  // stay byte for byte the same.
  Outcome keep = sample_.run({"generate", kMain, "--answer", "generate-refresh"});
  EXPECT_NE(keep.status, 0);
  EXPECT_THAT(keep.out,
              HasSubstr("it offers only Generate (without user code) or Cancel; cancelled to keep the user code"));
  EXPECT_EQ(wbtest::readFile(sample_.objects() / "MAIN.CPP"), before);

  Outcome plain = sample_.run({"generate", kMain, "--answer", "generate"});
  ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
  EXPECT_THAT(plain.out, HasSubstr("knowledgebase dialog \"Generate - W:\\OBJECTS\\MAIN.CNR\": ~Generate"));
  // The name of the new set in the source shows that the file really was generated with it and not
  // left over from the first run.
  EXPECT_THAT(generated("MAIN.CPP"), HasSubstr("(DYL)"));
}

TEST_F(WorkbenchCli, RefreshCopiesEditedUserCodeBackAndNeedsAGenerationFirst) {
  // A refresh finds the generated files through the module file, which does not exist before the
  // first generation.
  Outcome early = sample_.run({"refresh", kMain});
  EXPECT_NE(early.status, 0);
  EXPECT_THAT(early.err, HasSubstr("the module file cannot be opened: generate the object first (result -1)"));

  ASSERT_EQ(sample_.run({"generate", kMain}).status, 0);
  std::string edited = generated("MAIN.CPP");
  edited.insert(edited.find("    //$$UDC:ONORDER.UDC: END $$"), "    Beep();\n");
  wbtest::writeFile(sample_.objects() / "MAIN.CPP", edited);
  Outcome refreshed = sample_.run({"refresh", kMain});
  ASSERT_EQ(refreshed.status, 0) << refreshed.err;
  // The block's four-space indentation is not stored: the inserted line comes back as Beep(); at
  // the start of a line. Line ends become single newlines, and none follows the last line.
  EXPECT_THAT(sample_.run({"export", "W:\\OBJECTS\\ONORDER.UDC"}).out,
              HasSubstr("\"szText\": \"/* The user opened the orders item. */\\nOpenOrders(pItem);\\nBeep();\""));
}

}  // namespace
