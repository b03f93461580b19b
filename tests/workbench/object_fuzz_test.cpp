// Seeded mutations of the sample's object files through check, export, tree,
// generate and refresh: every run ends within its time with an exit status
// of the program's own, no sanitizer report, and the reading commands change
// no file. The suite runs a few seeds and the files that once failed
// (fuzz_fixtures/); scripts/fuzz-objects.sh runs thousands:
//   ZT_FUZZ_FIRST_SEED  first seed (default 1)
//   ZT_FUZZ_FILES       number of mutated files (default 6)
//   ZT_FUZZ_KEEP        folder where a failing file is kept
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "testsupport/cli_runner.h"
#include "testsupport/object_damage.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using wbtest::Outcome;

// The objects a mutation starts from, and the platform name each goes by.
constexpr const char* kTargets[] = {"MAIN.CNR",   "ORDERS.CNR",  "REPORT.PRC",
                                    "ORDERS.UDC", "MAINPOP.MNU", "CUSTOMER.DOB"};

long envNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

std::string bytesOf(const fs::path& p) { return wbtest::readFile(p); }

// Every file of a folder tree with its bytes.
std::map<fs::path, std::string> snapshot(const fs::path& folder) {
  std::map<fs::path, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[e.path()] = bytesOf(e.path());
  return files;
}

// One mutation of a file, chosen and shaped by the generator.
std::string mutate(const fs::path& file, std::mt19937& rng) {
  std::string why;
  const auto ids = objdamage::recordIds(file);
  const auto anyId = [&] { return ids.empty() ? 1 : ids[rng() % ids.size()]; };
  const auto sql = [&](const std::string& text) {
    objdamage::runSql(file, text, &why);
    return text;
  };
  switch (rng() % 9) {
    case 0: {  // a few bytes anywhere
      std::string bytes = bytesOf(file);
      for (unsigned n = 1 + rng() % 8; n > 0 && !bytes.empty(); --n)
        bytes[rng() % bytes.size()] = static_cast<char>(rng());
      wbtest::writeFile(file, bytes);
      return "byte flips";
    }
    case 1: {  // cut short
      std::string bytes = bytesOf(file);
      bytes.resize(bytes.empty() ? 0 : rng() % bytes.size());
      wbtest::writeFile(file, bytes);
      return "truncated";
    }
    case 2:  // a record image rewritten: other bytes, another length
      return sql(rng() % 2
                     ? "UPDATE dbl_record SET image = randomblob(length(image)) WHERE id = " + std::to_string(anyId())
                     : "UPDATE dbl_record SET image = substr(image, 1, " + std::to_string(rng() % 800) +
                           ") WHERE id = " + std::to_string(anyId()));
    case 3: {  // an owner: none, itself, another record, one that is not there
      const long owners[] = {0, static_cast<long>(anyId()), static_cast<long>(anyId()), 999999};
      const auto id = anyId();
      return sql("UPDATE dbl_record SET owner = " + std::to_string(rng() % 2 ? id : owners[rng() % 4]) +
                 " WHERE id = " + std::to_string(id));
    }
    case 4: {  // a list offset
      const long lists[] = {0, 132, 140, 577, 585, 100, static_cast<long>(rng() % 2000), -1};
      return sql("UPDATE dbl_record SET list = " + std::to_string(lists[rng() % 8]) +
                 " WHERE id = " + std::to_string(anyId()));
    }
    case 5: {  // a type
      const long types[] = {1, 2, 3, 4, 13, 14, 15, 27, 28, 29, 30, 99, -1, 70000};
      return sql("UPDATE dbl_record SET type = " + std::to_string(types[rng() % 14]) +
                 " WHERE id = " + std::to_string(anyId()));
    }
    case 6: {  // a position: another's, zero, negative, far away
      const long positions[] = {0, -1, 1, 2, 1L << 40};
      return sql("UPDATE dbl_record SET pos = " + std::to_string(positions[rng() % 5]) +
                 " WHERE id = " + std::to_string(anyId()));
    }
    case 7: {  // a schema size or its list heads
      const long sizes[] = {0, 21, 22, 100, 634, 669, 685, 1492, 65535, 70000};
      const long types[] = {1, 2, 3, 4, 13, 15, 30};
      if (rng() % 3 == 0)
        return sql("UPDATE dbl_struct SET lists = randomblob(" + std::to_string(rng() % 12) +
                   ") WHERE type = " + std::to_string(types[rng() % 7]));
      return sql("UPDATE dbl_struct SET size = " + std::to_string(sizes[rng() % 10]) +
                 " WHERE type = " + std::to_string(types[rng() % 7]));
    }
    default: {  // one byte of the list index
      const auto entry = static_cast<std::size_t>(rng() % std::max<std::size_t>(ids.size(), 1));
      const auto column = static_cast<objdamage::IndexColumn>(rng() % 4);
      if (rng() % 2)
        objdamage::setIndexEntryType(file, entry, column, 15, &why);
      else
        objdamage::setIndexEntry(file, entry, column, static_cast<int>(rng() % 5) - 1, &why);
      return "index entry " + std::to_string(entry);
    }
  }
}

// What went wrong with one run, or "" when it answered as it should.
std::string judge(const Outcome& o) {
  if (o.timedOut) return "no answer within its time";
  if (o.err.find("Sanitizer") != std::string::npos || o.err.find("runtime error:") != std::string::npos)
    return "a sanitizer report";
  if (o.status != 0 && o.status != 1 && o.status != 3) return "exit status " + std::to_string(o.status);
  if (o.status != 0 && o.err.find("workbench: ") == std::string::npos) return "a failure without a reason";
  return "";
}

// An export that succeeds holds every record the file holds, each once:
// counted in the text and, past the store, in the file's own table.
std::string judgeWhole(const std::string& text, const fs::path& file) {
  const auto rows = objdamage::recordIds(file);
  if (rows.empty()) return "";  // the table itself cannot be read: nothing to compare
  size_t records = 0;
  for (size_t at = 0; (at = text.find("\"type\": \"", at)) != std::string::npos; ++at) ++records;
  if (records == rows.size()) return "";
  return "exported " + std::to_string(records) + " of the file's " + std::to_string(rows.size()) + " records";
}

class ObjectFuzz : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    sample_ = std::make_unique<wbtest::SampleWorkbench>();
    pristine_ = snapshot(sample_->objects());
  }
  static void TearDownTestSuite() { sample_.reset(); }

  // Puts the objects back as they were built.
  static void restore() {
    for (const auto& e : fs::directory_iterator(sample_->objects()))
      if (!pristine_.count(e.path())) fs::remove_all(e.path());
    for (const auto& [path, bytes] : pristine_) wbtest::writeFile(path, bytes);
  }

  // Runs every command on the object named `target`; the problems found.
  static std::vector<std::string> runAll(const std::string& target) {
    std::vector<std::string> problems;
    const std::string object = "W:\\OBJECTS\\" + target;
    const auto before = snapshot(sample_->objects());
    for (const char* command : {"check", "export", "tree"}) {
      const Outcome o = sample_->run({command, object}, 60s);
      std::string problem = judge(o);
      if (problem.empty() && std::string(command) == "export" && o.status == 0)
        problem = judgeWhole(o.out, sample_->objects() / target);
      if (!problem.empty()) problems.push_back(std::string(command) + ": " + problem);
    }
    if (snapshot(sample_->objects()) != before) problems.push_back("a reading command changed a file");
    for (const char* command : {"generate", "refresh"}) {
      const std::string problem = judge(sample_->run({command, object}, 60s));
      if (!problem.empty()) problems.push_back(std::string(command) + ": " + problem);
    }
    return problems;
  }

  static std::unique_ptr<wbtest::SampleWorkbench> sample_;
  static std::map<fs::path, std::string> pristine_;
};

std::unique_ptr<wbtest::SampleWorkbench> ObjectFuzz::sample_;
std::map<fs::path, std::string> ObjectFuzz::pristine_;

TEST_F(ObjectFuzz, SeededMutationsAreAnsweredClearlyInBoundedTime) {
  ASSERT_EQ(sample_->buildProblems(), "");
  const long first = envNumber("ZT_FUZZ_FIRST_SEED", 1), count = envNumber("ZT_FUZZ_FILES", 6);
  const char* keep = std::getenv("ZT_FUZZ_KEEP");
  int failed = 0;
  for (long seed = first; seed < first + count; ++seed) {
    restore();
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    const std::string target = kTargets[rng() % std::size(kTargets)];
    const fs::path file = sample_->objects() / target;
    const std::string what = mutate(file, rng);
    const std::string mutated = bytesOf(file);
    const auto problems = runAll(target);
    if (problems.empty()) continue;
    ++failed;
    for (const auto& p : problems) ADD_FAILURE() << "seed " << seed << " (" << target << ", " << what << "): " << p;
    if (keep) wbtest::writeFile(fs::path(keep) / ("seed-" + std::to_string(seed) + "-" + target), mutated);
  }
  restore();
  std::printf("fuzz: seeds %ld to %ld, %ld files, %d failed\n", first, first + count - 1, count, failed);
}

// Files that once made a command fail, kept as they were.
TEST_F(ObjectFuzz, FilesThatOnceFailedAreAnsweredClearly) {
  const fs::path fixtures = fs::path(ZT_FUZZ_FIXTURES);
  ASSERT_TRUE(fs::is_directory(fixtures));
  for (const auto& e : fs::directory_iterator(fixtures)) {
    const std::string name = e.path().filename().string();
    const auto dash = name.rfind('-');
    if (dash == std::string::npos) continue;
    const std::string target = name.substr(dash + 1);
    SCOPED_TRACE(name);
    restore();
    wbtest::writeFile(sample_->objects() / target, bytesOf(e.path()));
    EXPECT_THAT(runAll(target), testing::IsEmpty());
  }
  restore();
}

}  // namespace
