// What the store remembers to be fast never gives a stale answer: positions
// and record numbers inside a transaction, and files found valid before.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "store_fixture.h"

namespace storetest {
namespace {

using StoreCaches = StoreTest;

// A second file holding Steps with these labels, carried out of it as a list.
DBLLIST carriedSteps(DBLHANDLE source, std::initializer_list<const char*> labels) {
  ObjHead head;
  EXPECT_EQ(dblReadHeader(&head, sizeof head, source), sizeof head);
  EXPECT_NE(dblClearList(&head, kHeadChildren), 0u);
  LONG id = 500;
  for (const char* label : labels) {
    Step s = makeStep(id++, label);
    EXPECT_NE(dblAppendRecord(&head, kHeadChildren, &s, sizeof s), 0u);
  }
  return dblGetList(&head, kHeadChildren);
}

TEST_F(StoreCaches, DeleteClearAndPutListBetweenAppends) {
  ObjHead head;
  DBLHANDLE h = newFile("lists.cnr", head);
  ObjHead otherHead;
  DBLHANDLE other = newFile("other.cnr", otherHead);
  ASSERT_EQ(dblReadHeader(&head, sizeof head, h), sizeof head);
  // Carried out first: using the other file would end this file's transaction.
  const DBLLIST xy = carriedSteps(other, {"x", "y"}), pq = carriedSteps(other, {"p", "q"});
  auto append = [&](void* owner, USHORT list, const char* label) {
    Step s = makeStep(1, label);
    EXPECT_NE(dblAppendRecord(owner, list, &s, sizeof s), 0u) << label;
    return s;
  };

  append(&head, kHeadChildren, "a");
  append(&head, kHeadChildren, "b");
  Step c = append(&head, kHeadChildren, "c");
  const DBLREF refOfC = dblRecordRef(&c);
  ASSERT_NE(dblDeleteRecord(&c), 0u);
  Step d = append(&head, kHeadChildren, "d");
  EXPECT_NE(dblRecordRef(&d), refOfC) << "a deleted record's number came back";
  EXPECT_EQ(stepLabels(&head, kHeadChildren), (std::vector<std::string>{"a", "b", "d"}));

  ASSERT_NE(dblClearList(&head, kHeadChildren), 0u);
  append(&head, kHeadChildren, "e");
  EXPECT_EQ(stepLabels(&head, kHeadChildren), std::vector<std::string>{"e"});

  // Into a list that was appended to before, and into one of a record
  // appended in this very transaction.
  ASSERT_NE(dblPutList(xy, &head, kHeadChildren), 0u);
  append(&head, kHeadChildren, "f");
  Step fresh = append(&head, kHeadChildren, "fresh");
  ASSERT_NE(dblPutList(pq, &fresh, kStepChildren), 0u);
  append(&fresh, kStepChildren, "r");

  const std::vector<std::string> top{"e", "x", "y", "f", "fresh"}, nested{"p", "q", "r"};
  EXPECT_EQ(stepLabels(&head, kHeadChildren), top);
  EXPECT_EQ(stepLabels(&fresh, kStepChildren), nested);
  close(other);
  close(h);
  h = open("lists.cnr", DBL_MODE_READONLY);
  ASSERT_EQ(dblReadHeader(&head, sizeof head, h), sizeof head);
  EXPECT_EQ(stepLabels(&head, kHeadChildren), top);
  Step read{};
  for (DBLCURSOR cur = dblFirst(&head, kHeadChildren); cur && (cur = dblNext(&read, sizeof read, cur)) != 0;)
    if (ztFieldText(read.szLabel) == "fresh") {
      EXPECT_EQ(stepLabels(&read, kStepChildren), nested);
    }
}

// Writes a file with the common records only and one Step.
void plainFile(const std::string& path, const char* label) {
  DBLHANDLE h = dblOpen(path.c_str(), DBL_MODE_CREATE, 0);
  ASSERT_NE(h, 0u);
  ObjHead head;
  ztInitTempHeader(&head, 1, "plain");
  ASSERT_NE(dblWriteHeader(h, &head, sizeof head), 0u);
  Step s = makeStep(2, label);
  ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &s, sizeof s), 0u);
  ASSERT_NE(dblClose(h), 0u);
}

// Adds the notebook layouts and a Notebook record to the file's header list.
bool addNotebook(const std::string& path) {
  DBLHANDLE h = dblOpen(path.c_str(), DBL_MODE_EXISTING, 0);
  const auto schema = ztrec::notebookSchemaBlob();
  ObjHead head;
  std::vector<std::byte> notebook(ztrec::kNotebookDesc.size);
  notebook[16] = std::byte{ZT_TYPE_NOTEBOOK};
  const bool ok = h && dblAttachSchemaData(schema.data(), schema.size(), h) == 0 &&
                  dblReadHeader(&head, sizeof head, h) == sizeof head &&
                  dblAppendRecord(&head, kHeadChildren, notebook.data(), static_cast<ULONG>(notebook.size()));
  return dblClose(h) != 0 && ok;
}

// The types of the header list's records, read through a new handle.
std::vector<int> typesInFile(const std::string& path) {
  std::vector<int> types;
  DBLHANDLE h = dblOpen(path.c_str(), DBL_MODE_READONLY, 0);
  ObjHead head;
  if (!h || dblReadHeader(&head, sizeof head, h) != sizeof head) return {-1};
  std::vector<std::byte> buffer(4096);
  for (DBLCURSOR c = dblFirst(&head, kHeadChildren); c;) {
    c = dblNext(buffer.data(), static_cast<ULONG>(buffer.size()), c);
    if (c == 0) {
      if (dblLastError() != DBL_OK) types.push_back(-static_cast<int>(dblLastError()));
      break;
    }
    types.push_back(std::to_integer<int>(buffer[16]));
  }
  dblClose(h);
  return types;
}

TEST_F(StoreCaches, AFileChangedOrReplacedBetweenTwoOpensIsReadAsItIsNow) {
  const std::vector<int> before{ZT_TYPE_STEP}, after{ZT_TYPE_STEP, ZT_TYPE_NOTEBOOK};
  struct Case {
    const char* what;
    void (*change)(const fs::path& folder);
  } cases[] = {
      {"another process commits",
       [](const fs::path& folder) {
         const pid_t child = fork();
         ASSERT_GE(child, 0);
         if (child == 0) _exit(addNotebook(platformPath(folder / "object.cnr")) ? 0 : 1);
         int status = 0;
         ::waitpid(child, &status, 0);
         ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
       }},
      {"another file is renamed over it",
       [](const fs::path& folder) {
         const std::string next = platformPath(folder / "next.cnr");
         plainFile(next, "one");
         ASSERT_TRUE(addNotebook(next));
         fs::rename(folder / "next.cnr", folder / "object.cnr");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = path("object.cnr");
    plainFile(file, "one");
    // Past the clock ticks of the write, so that the store trusts the stamp
    // it takes at the next open and remembers the file as valid.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(typesInFile(file), before);
    EXPECT_EQ(typesInFile(file), before);
    c.change(host(""));
    EXPECT_EQ(typesInFile(file), after);
  }
}

}  // namespace
}  // namespace storetest
