// Damaged, crafted and hostile input through the host program: a clear
// error or a right result, in bounded time, and no file it was not asked to
// write changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "testsupport/cli_runner.h"
#include "commands.h"
#include "object_text.h"
#include "testsupport/object_damage.h"
#include "records/objfile.h"
#include "records/records.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HasSubstr;
using wbtest::Outcome;
using wbtest::SampleWorkbench;

constexpr const char* kMain = "W:\\OBJECTS\\MAIN.CNR";

class HostileInput : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(sample_.buildProblems(), ""); }

  fs::path work(const std::string& name) const { return sample_.folder() / "WORK" / name; }

  // Imports a text written to WORK\bad.json into WORK\NEW.UDC.
  Outcome importText(const std::string& text) {
    // All callers share one source and one target name. The 60 second limit turns an endless parse
    // into a timedOut outcome instead of a hanging test.
    wbtest::writeFile(work("bad.json"), text);
    return sample_.run({"import", work("bad.json").string(), "W:\\WORK\\NEW.UDC"}, 60s);
  }

  SampleWorkbench sample_;
};

std::string repeated(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

TEST_F(HostileInput, ImportHoldsItsLimitsWhileTheTextIsParsed) {
  // Each row pairs a broken text with a part of the message it must cause. Most messages begin
  // with the path of the field at fault, so the rows also check that the right place is named.
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"a 100,000-deep array in a field, then another key",
       "{\"type\": \"ObjHead\", \"szDescription\": " + repeated("[", 100000) + repeated("]", 100000) +
           ", \"szAuthor\": \"x\"}",
       "lists nest deeper than 64 levels"},
      {"records nested 100,000 deep",
       "{\"type\": \"ObjHead\", \"lChildList\": [" + repeated("{\"type\": \"Step\", \"lChildList\": [", 100000) +
           repeated("]}", 100000) + "]}",
       "lChildList[0].lChildList[0].lChildList[0]"},
      {"a number beyond the double range", "{\"type\": \"ObjHead\", \"fIncomplete\": 1e400}",
       "fIncomplete: the number 1e400 is out of range"},
      {"a key twice in one record", "{\"type\": \"ObjHead\", \"szAuthor\": \"a\", \"szAuthor\": \"b\"}",
       "szAuthor: the field is given twice in one record"},
      {"a key twice in a nested record",
       "{\"type\": \"ObjHead\", \"lChildList\": [{\"type\": \"Step\", \"szLabel\": \"a\", \"szLabel\": \"b\"}]}",
       "lChildList[0].szLabel: the field is given twice"},
      {"text behind the record", "{\"type\": \"ObjHead\"} {\"type\": \"ObjHead\"}", "not valid JSON"},
      {"a fraction where a whole number belongs", "{\"type\": \"ObjHead\", \"fIncomplete\": 1.5}",
       "fIncomplete: expected a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = importText(c.text);
    EXPECT_FALSE(o.timedOut);
    EXPECT_EQ(o.status, wb::kExitFailure) << o.err;
    EXPECT_THAT(o.err, HasSubstr(c.message));
    // A refused import must leave no target behind. The rows share its name, so a file left by one
    // row would fail the following ones as well.
    EXPECT_FALSE(fs::exists(work("NEW.UDC")));
  }
  // Blanks behind the text are no fault.
  EXPECT_EQ(importText("{\"type\": \"ObjHead\"}\n\n  \t\n").status, 0);
}

TEST_F(HostileInput, ATextBeyondTheCapIsRefusedWithoutBeingRead) {
  {
    // The inner block closes the stream before the file is resized. The opening words are then on
    // disk, and no late flush can write after the size is set.
    std::ofstream out(work("huge.json"), std::ios::binary);
    out << "{\"type\": \"ObjHead\", \"szAuthor\": \"";
  }
  // Grows the file to 67108865 bytes, one more than the cap, without writing them out; the added
  // part reads as zero bytes. The message must speak of the length, not of bad JSON, so the size
  // has to be tested first.
  fs::resize_file(work("huge.json"), wb::kMaxTextBytes + 1);
  Outcome o = sample_.run({"import", work("huge.json").string(), "W:\\WORK\\NEW.UDC"}, 60s);
  EXPECT_EQ(o.status, wb::kExitFailure);
  EXPECT_THAT(o.err, HasSubstr("the text is longer than the 67108864 bytes an object text may hold"));
}

// The first entry of MAIN.CNR's list index at which `damage` succeeds.
template <typename Damage>
void damageSomeEntry(const fs::path& file, Damage damage) {
  std::string why;
  // Not every entry can take every kind of damage. A damage function returns false and puts the
  // reason in why, and the next entry is tried. The first success ends the search, so exactly one
  // entry is changed.
  for (std::size_t entry = 3; entry < 30; ++entry)
    if (damage(file, entry, &why)) return;
  FAIL() << "no index entry could be damaged: " << why;
}

TEST_F(HostileInput, ADamagedIndexIsReportedByExportAndCheckAndNeverLoops) {
  const fs::path main = sample_.objects() / "MAIN.CNR";
  const auto pristine = wbtest::readFile(main);
  struct Case {
    const char* what;
    std::function<bool(const fs::path&, std::size_t, std::string*)> damage;
  } cases[] = {
      {"a position read as a text",
       [](const fs::path& f, std::size_t e, std::string* why) {
         return objdamage::setIndexEntryType(f, e, objdamage::IndexColumn::Position, 15, why);
       }},
      {"a record lost from its list",
       [](const fs::path& f, std::size_t e, std::string* why) {
         return objdamage::setIndexEntry(f, e, objdamage::IndexColumn::Owner, 0, why);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from the intact file, so that the damage of one case does not add to that
    // of the next.
    wbtest::writeFile(main, pristine);
    damageSomeEntry(main, c.damage);
    // Kept after the damage is done, so the comparison at the end of the case covers what export
    // and check did to the file.
    const auto damaged = wbtest::readFile(main);
    Outcome exported = sample_.run({"export", kMain}, 60s);
    EXPECT_FALSE(exported.timedOut);
    EXPECT_EQ(exported.status, wb::kExitFailure);
    EXPECT_THAT(exported.err, HasSubstr("W:\\OBJECTS\\MAIN.CNR: the file is damaged"));
    // The damage has to be found before anything is printed: a reader of the output must not get
    // half an object.
    EXPECT_EQ(exported.out, "");
    Outcome checked = sample_.run({"check", kMain}, 60s);
    EXPECT_FALSE(checked.timedOut);
    EXPECT_EQ(checked.status, wb::kExitFailure);
    EXPECT_THAT(checked.err, HasSubstr("W:\\OBJECTS\\MAIN.CNR: not an object file, or a damaged one"));
    EXPECT_EQ(wbtest::readFile(main), damaged) << "reading changed the file";
  }
}

// An object file whose header holds a chain of Steps `depth` long, each in
// the child list of the one before.
void writeChain(const fs::path& host, int depth) {
  // Builds the chain from the innermost Step outwards, without recursion. The first link counts as
  // one, so the loop wraps it depth - 1 times: a depth of 3 takes two rounds.
  ObjHead head{};
  head.nType = ZT_TYPE_OBJHEAD;
  Step step{};
  step.nType = ZT_TYPE_STEP;
  step.cContainment = 'I';
  ztrec::ObjRecord link = ztrec::ObjRecord::of(step);
  for (int i = 1; i < depth; ++i) {
    ztrec::ObjRecord outer = ztrec::ObjRecord::of(step);
    // A record's lists are keyed by the offset of the list field in its struct. The link is moved,
    // not copied; copying would duplicate the whole chain so far in every round.
    outer.lists[offsetof(Step, lChildList)].push_back(std::move(link));
    link = std::move(outer);
  }
  ztrec::ObjFile chain{ztrec::ObjRecord::of(head)};
  chain.header.lists[offsetof(ObjHead, lChildList)].push_back(std::move(link));
  // writeObjectFile is given a drive path, so "/tmp/a" becomes "C:\tmp\a".
  std::string platform = "C:" + host.string(), why;
  for (char& ch : platform)
    if (ch == '/') ch = '\\';
  ASSERT_TRUE(ztrec::writeObjectFile(platform, chain, {}, &why)) << why;
}

TEST_F(HostileInput, AChainFiftyThousandDeepIsCheckedAndExported) {
  writeChain(work("CHAIN.PRC"), 50000);
  Outcome checked = sample_.run({"check", "W:\\WORK\\CHAIN.PRC"}, 300s);
  EXPECT_EQ(checked.status, 0) << checked.err.substr(0, 2000);
  // 50000 Steps and the header make 50001 records.
  EXPECT_THAT(checked.out, HasSubstr("a valid object file, 50001 records"));
  Outcome exported = sample_.run({"export", "W:\\WORK\\CHAIN.PRC", "-o", work("chain.json").string()}, 300s);
  ASSERT_EQ(exported.status, 0) << exported.err.substr(0, 2000);
  const std::string text = wbtest::readFile(work("chain.json"));
  // Each record opens one brace in the text and the zeroed fields contain none, so counting braces
  // counts records.
  EXPECT_EQ(std::count(text.begin(), text.end(), '{'), 50001);
}

TEST_F(HostileInput, ImportOfAChainTooDeepSaysWhichRecord) {
  // Seventy levels are more than the 64 that import accepts, yet export writes them: the limit
  // belongs to reading a text, not to object files.
  writeChain(work("CHAIN.PRC"), 70);
  ASSERT_EQ(sample_.run({"export", "W:\\WORK\\CHAIN.PRC", "-o", work("chain.json").string()}).status, 0);
  Outcome imported = sample_.run({"import", work("chain.json").string(), "W:\\WORK\\AGAIN.PRC"}, 60s);
  EXPECT_EQ(imported.status, wb::kExitFailure);
  // The leading ": " fixes where the path begins and the message fixes where it ends, so exactly
  // 66 list names must be printed, no more and no fewer.
  EXPECT_THAT(imported.err,
              HasSubstr(": " + repeated("lChildList[0].", 65) + "lChildList[0]: lists nest deeper than 64 levels"));
}

TEST_F(HostileInput, ImportKeepsTheModeOfTheFileItReplaces) {
  const fs::path udc = sample_.objects() / "ORDERS.UDC";
  const std::string text = sample_.run({"export", "W:\\OBJECTS\\ORDERS.UDC"}).out;
  wbtest::writeFile(work("orders.json"), text);
  // Two modes are tried, so an import that gave every file one fixed mode would fail at least one
  // of them.
  for (mode_t mode : {mode_t{0600}, mode_t{0640}}) {
    ASSERT_EQ(::chmod(udc.c_str(), mode), 0);
    ASSERT_EQ(sample_.run({"import", work("orders.json").string(), "W:\\OBJECTS\\ORDERS.UDC"}).status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(udc.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
  // The umask can only be read by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_EQ(sample_.run({"import", work("orders.json").string(), "W:\\WORK\\FRESH.UDC"}).status, 0);
  struct stat st {};
  ASSERT_EQ(::stat(work("FRESH.UDC").c_str(), &st), 0);
  // A file that replaces nothing gets the usual mode for new files: with a umask of 022 that is
  // 0644.
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
}

TEST_F(HostileInput, ALinkNamedZtrecidDatNeverMakesTreeWriteWhereItPoints) {
  const fs::path victim = work("victim.txt");
  wbtest::writeFile(victim, "keep me\n");
  // The link sits in the sample's folder under the name ZTRECID.DAT. The tree must still be
  // printed in full, and the file the link points to must keep its contents.
  fs::create_symlink(victim, sample_.folder() / "ZTRECID.DAT");
  Outcome tree = sample_.run({"tree", kMain}, 60s);
  EXPECT_EQ(tree.status, 0) << tree.err;
  EXPECT_THAT(tree.out, HasSubstr("Internal (CNR)"));
  EXPECT_EQ(wbtest::readFile(victim), "keep me\n");
}

TEST_F(HostileInput, GenerationsAtOnceEachKeepTheirLineInTheGenerationRecord) {
  constexpr int kAtOnce = 4, kRounds = 2;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::thread> runs;
    for (int i = 0; i < kAtOnce; ++i)
      runs.emplace_back([this] { EXPECT_EQ(sample_.run({"generate", kMain}, 120s).status, 0); });
    // All runs of a round end before the next begins. The second round therefore finds a record
    // that already has lines, and must keep them.
    for (auto& t : runs) t.join();
  }
  const std::string record = wbtest::withoutCR(wbtest::readFile(sample_.objects() / "GENERATE.LOG"));
  int lines = 0;
  // Each search starts one character past the last hit, so every line is counted once. Four runs
  // in two rounds must give 8; a run that overwrote another's line would leave fewer.
  for (std::size_t at = 0; (at = record.find("MAIN.CNR=", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, kAtOnce * kRounds) << record;
}

}  // namespace
