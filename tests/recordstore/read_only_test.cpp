// A small file opened read-only is read whole and answered from memory. What
// it answers must be what a connection to the file answers: for sound files
// of one page or many, for damaged ones, and after another handle writes.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>

#include "store_fixture.h"

namespace storetest {
namespace {

class ReadOnlyOpen : public StoreTest {
 protected:
  // A header with `steps` Steps; every fourth holds three Steps of its own.
  void writeSteps(const std::string& name, int steps) {
    ObjHead head;
    DBLHANDLE h = newFile(name, head);
    for (int i = 1; i <= steps; ++i) {
      Step s = makeStep(i, ("step " + std::to_string(i)).c_str());
      ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &s, sizeof s), 0u);
      for (int j = 0; i % 4 == 0 && j < 3; ++j) {
        Step inner = makeStep(1000 + j, ("inner " + std::to_string(i) + "." + std::to_string(j)).c_str());
        ASSERT_NE(dblAppendRecord(&s, kStepChildren, &inner, sizeof inner), 0u);
      }
    }
    close(h);
  }

  // Everything the store answers about a file opened in `mode`: the open,
  // the header, every Step of both list levels with its bytes, the count
  // of records and each error met on the way.
  std::string answers(const std::string& name, ULONG mode) {
    std::ostringstream out;
    DBLHANDLE h = dblOpen(path(name).c_str(), mode, 0);
    out << "open " << (h != 0) << " error " << (h ? 0 : dblLastError()) << "\n";
    if (h == 0) return out.str();
    ObjHead head;
    const ULONG got = dblReadHeader(&head, sizeof head, h);
    out << "header " << got << " " << dblLastError() << "\n";
    if (got == sizeof head) {
      out << image(&head, sizeof head) << "\n";
      walk(out, &head, kHeadChildren, 0);
    }
    ULONG count = 0;
    out << "count " << dblRecordCount(h, &count) << " " << count << "\n";
    dblClose(h);
    return out.str();
  }

  // A record as read: its record number (the link block's third word; the
  // first two name the handle) and its bytes behind the link block.
  static std::string image(const void* record, size_t size) {
    const auto* bytes = static_cast<const char*>(record);
    ULONG row = 0;
    std::memcpy(&row, bytes + 8, sizeof row);
    return "#" + std::to_string(row) + " " +
           std::to_string(std::hash<std::string_view>{}(std::string_view(bytes + DBL_LINK_SIZE, size - DBL_LINK_SIZE)));
  }

  void walk(std::ostringstream& out, const void* owner, USHORT list, int depth) {
    Step s;
    for (DBLCURSOR c = dblFirst(owner, list); c != 0;) {
      c = dblNext(&s, sizeof s, c);
      if (c == 0) break;
      out << std::string(depth, ' ') << ztFieldText(s.szLabel) << " " << image(&s, sizeof s) << "\n";
      if (depth == 0) walk(out, &s, kStepChildren, 1);
    }
    out << "end " << dblLastError() << "\n";
  }
  // A file that has been written over: every other Step deleted, some
  // relabelled, more appended, so that its pages hold free blocks and the
  // file free pages.
  void writeWornFile(const std::string& name) {
    writeSteps(name, 300);
    DBLHANDLE h = open(name, DBL_MODE_EXISTING);
    ObjHead head;
    ASSERT_EQ(dblReadHeader(&head, sizeof head, h), sizeof head);
    Step s;
    int n = 0;
    for (DBLCURSOR c = dblFirst(&head, kHeadChildren); c && (c = dblNext(&s, sizeof s, c)) != 0; ++n) {
      if (n % 2 == 0) {
        ASSERT_NE(dblDeleteRecord(&s), 0u);
      } else if (n % 5 == 0) {
        ztSetField(s.szLabel, ("relabelled " + std::to_string(n)).c_str());
        ASSERT_NE(dblUpdateRecord(&s), 0u);
      }
    }
    for (int i = 0; i < 40; ++i) {
      Step more = makeStep(2000 + i, ("more " + std::to_string(i)).c_str());
      ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &more, sizeof more), 0u);
    }
    close(h);
  }

  // Copies of `name` with seeded damage, each opened read-only and through
  // a connection: both answer alike, and reading changes no byte.
  void compareUnderDamage(const std::string& name, unsigned seed, int iterations) {
    const auto original = fileBytes(host(name));
    const std::string expected = answers(name, DBL_MODE_EXISTING);
    EXPECT_EQ(answers(name, DBL_MODE_READONLY), expected);
    std::mt19937 rng(seed);
    for (int iteration = 0; iteration < iterations; ++iteration) {
      std::vector<char> bytes = original;
      const size_t at = rng() % bytes.size();
      switch (iteration % 3) {
        case 0:  // one byte anywhere
          bytes[at] = static_cast<char>(rng());
          break;
        case 1:  // a run of garbage inside a page
          for (size_t i = at; i < std::min(bytes.size(), at + 1 + rng() % 64); ++i) bytes[i] = static_cast<char>(rng());
          break;
        default:  // a byte of a page's first bytes, where b-tree headers lie
          bytes[(at / 4096) * 4096 + rng() % 16] = static_cast<char>(rng());
      }
      SCOPED_TRACE("iteration " + std::to_string(iteration));
      writeBytes(host("connection.cnr"), bytes);
      writeBytes(host("readonly.cnr"), bytes);
      EXPECT_EQ(answers("readonly.cnr", DBL_MODE_READONLY), answers("connection.cnr", DBL_MODE_EXISTING));
      EXPECT_EQ(fileBytes(host("readonly.cnr")), bytes) << "reading changed the file";
    }
  }
};

TEST_F(ReadOnlyOpen, AnswersAsAConnectionDoesForSoundAndDamagedFiles) {
  // One page per table, a record table a few levels deep, a file written
  // over, and a file of an earlier build (other page size, other schema).
  for (int steps : {3, 150}) {
    SCOPED_TRACE(std::to_string(steps) + " steps");
    writeSteps("sound.cnr", steps);
    ASSERT_NE(answers("sound.cnr", DBL_MODE_EXISTING).find("step " + std::to_string(steps)), std::string::npos);
    compareUnderDamage("sound.cnr", static_cast<unsigned>(steps), 90);
  }
  {
    SCOPED_TRACE("written over");
    writeWornFile("worn.cnr");
    const std::string worn = answers("worn.cnr", DBL_MODE_EXISTING);
    ASSERT_NE(worn.find("relabelled"), std::string::npos);
    ASSERT_NE(worn.find("more 39"), std::string::npos);
    compareUnderDamage("worn.cnr", 7, 60);
  }
  {
    SCOPED_TRACE("an earlier build's file");
    fs::copy_file(fs::path(ZT_RECORDSTORE_CORPUS) / "file" / "nested.nbk", host("nested.nbk"));
    compareUnderDamage("nested.nbk", 11, 60);
  }
}

TEST_F(ReadOnlyOpen, SeesWhatAnotherHandleWritesAfterItOpened) {
  writeSteps("shared.cnr", 2);
  DBLHANDLE reader = open("shared.cnr", DBL_MODE_READONLY);
  ASSERT_NE(reader, 0u);
  ObjHead head;
  ASSERT_EQ(dblReadHeader(&head, sizeof head, reader), sizeof head);
  Step s;
  DBLCURSOR cursor = dblFirst(&head, kHeadChildren);
  ASSERT_NE(cursor = dblNext(&s, sizeof s, cursor), 0u);
  EXPECT_EQ(ztFieldText(s.szLabel), "step 1");

  DBLHANDLE writer = open("shared.cnr", DBL_MODE_EXISTING);
  ObjHead written;
  ASSERT_EQ(dblReadHeader(&written, sizeof written, writer), sizeof written);
  Step late = makeStep(9, "late");
  ASSERT_NE(dblAppendRecord(&written, kHeadChildren, &late, sizeof late), 0u);
  close(writer);

  // The cursor goes on behind where it stood and meets the new Step.
  ASSERT_NE(cursor = dblNext(&s, sizeof s, cursor), 0u);
  EXPECT_EQ(ztFieldText(s.szLabel), "step 2");
  ASSERT_NE(cursor = dblNext(&s, sizeof s, cursor), 0u);
  EXPECT_EQ(ztFieldText(s.szLabel), "late");
  EXPECT_EQ(dblNext(&s, sizeof s, cursor), 0u);
  EXPECT_EQ(stepLabels(&head, kHeadChildren), (std::vector<std::string>{"step 1", "step 2", "late"}));
  ULONG count = 0;
  ASSERT_NE(dblRecordCount(reader, &count), 0u);
  EXPECT_EQ(count, 4u);  // the header, two Steps and the late one
}

}  // namespace
}  // namespace storetest
