// Damaged files and killed writers: the store never crashes on what it reads,
// never changes a file it only reads, and leaves every file old or new.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "objfile/objfile.h"
#include "store_fixture.h"

namespace storetest {
namespace {

using Robustness = StoreTest;

// Walks every list of every record it can read; returns the records seen.
int walkEverything(const void* record, USHORT type, const std::map<USHORT, ztrec::SchemaStruct>& layouts, int depth) {
  // A type without a known layout has no lists to follow. The depth limit ends the descent if
  // damaged links lead back to a record already visited.
  auto it = layouts.find(type);
  if (it == layouts.end() || depth > 20) return 0;
  int seen = 0;
  std::vector<std::byte> buffer(4096);
  for (USHORT off : it->second.listOffsets) {
    // The carried list is fetched only to see that damage does not break the call; what comes back
    // is freed at once.
    if (DBLLIST carried = dblGetList(record, off)) dblFreeList(carried);
    for (DBLCURSOR c = dblFirst(record, off); c != 0;) {
      c = dblNext(buffer.data(), static_cast<ULONG>(buffer.size()), c);
      if (c == 0) break;
      ++seen;
      // The type is read from the record itself, low byte first, and may be damaged too. It
      // chooses the layout for the next level.
      const USHORT childType =
          static_cast<USHORT>(std::to_integer<unsigned>(buffer[16]) | (std::to_integer<unsigned>(buffer[17]) << 8));
      std::vector<std::byte> child(buffer);
      seen += walkEverything(child.data(), childType, layouts, depth + 1);
    }
  }
  return seen;
}

TEST_F(Robustness, SeededCorruptionNeverCrashesNorChangesTheFile) {
  ObjHead head;
  DBLHANDLE h = newFile("seed.cnr", head);
  // Each record is appended before it serves as the owner of the next, which gives 30 chains of
  // Browser, Process and Step. Damage can so hit lists at three levels.
  for (int i = 0; i < 30; ++i) {
    Browser b = makeBrowser(i, "WM_X");
    ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &b, sizeof b), 0u);
    Process p = makeProcess(100 + i, "p");
    ASSERT_NE(dblAppendRecord(&b, kBrowserChildren, &p, sizeof p), 0u);
    Step s = makeStep(200 + i, "s");
    ASSERT_NE(dblAppendRecord(&p, kProcessChildren, &s, sizeof s), 0u);
  }
  close(h);
  const auto original = fileBytes(host("seed.cnr"));
  std::map<USHORT, ztrec::SchemaStruct> layouts;
  const auto parsed = ztrec::parseSchemaBlob(ztrec::containerSchemaBlob());
  ASSERT_TRUE(parsed);
  for (const auto& s : *parsed) layouts.emplace(s.type, s);

  // The fixed seed repeats the same damage in each run, so the iteration number in a failure is
  // enough to find the case again.
  std::mt19937 rng(20261220);
  for (int iteration = 0; iteration < 150; ++iteration) {
    std::vector<char> bytes = original;
    switch (rng() % 4) {
      case 0:  // a few random bytes
        for (unsigned n = 1 + rng() % 8; n > 0; --n) bytes[rng() % bytes.size()] = static_cast<char>(rng());
        break;
      case 1:  // cut short
        // The new length is anywhere from 0 to one byte less than before, so an empty file can
        // occur.
        bytes.resize(rng() % bytes.size());
        break;
      case 2: {  // a run of zeros or garbage inside one page
        const size_t at = rng() % bytes.size();
        // The length is cut to what is left of the file: with 10 bytes behind the start, a run of
        // 300 becomes 10.
        const size_t len = std::min<size_t>(1 + rng() % 512, bytes.size() - at);
        const bool zero = rng() % 2;
        for (size_t i = at; i < at + len; ++i) bytes[i] = zero ? 0 : static_cast<char>(rng());
        break;
      }
      default:  // the database header's own fields
        // Hits bytes 16 to 99 and leaves the first 16 as they are.
        bytes[16 + rng() % 84] = static_cast<char>(rng());
        break;
    }
    const std::string name = "damaged.cnr";
    writeBytes(host(name), bytes);
    SCOPED_TRACE("iteration " + std::to_string(iteration));
    (void)dblCheckFile(path(name).c_str());
    for (ULONG mode : {DBL_MODE_READONLY, DBL_MODE_EXISTING}) {
      DBLHANDLE d = dblOpen(path(name).c_str(), mode, 0);
      // Refusing a damaged file is a valid answer; the test asks only for no crash and no change.
      if (d == 0) continue;
      ObjHead dh;
      if (dblReadHeader(&dh, sizeof dh, d) == sizeof dh) walkEverything(&dh, ZT_TYPE_OBJHEAD, layouts, 0);
      dblClose(d);
    }
    // Compared after both modes, so a file opened for writing must stay the same too as long as it
    // is only read.
    EXPECT_EQ(fileBytes(host(name)), bytes) << "reading changed the file";
  }
}

// The child saves forever: counter n in the header's description and in the
// labels of 20 Steps, then a copy to the object file.
[[noreturn]] void saveForever(const std::string& work, const std::string& object) {
  for (;;) {
    DBLHANDLE h = dblOpen(work.c_str(), DBL_MODE_UPDATE, 0);
    // Each failure has its own exit code, which the parent prints. _exit skips the exit handlers
    // that the child inherited from the test program.
    if (!h) _exit(2);
    ObjHead head;
    long n = 0;
    if (dblReadHeader(&head, sizeof head, h) == sizeof head) {
      // The leading "0" lets an empty description count as 0, where std::stol would throw; "12"
      // becomes "012" and is still 12. Going on from the stored value makes the counter grow
      // across rounds.
      n = std::stol("0" + std::string(ztFieldText(head.szDescription)));
    } else {
      ztInitTempHeader(&head, 1, "0");
      if (!dblWriteHeader(h, &head, sizeof head)) _exit(3);
    }
    ++n;
    const std::string text = std::to_string(n);
    ztSetField(head.szDescription, text.c_str());
    // The header changes first, then the old Steps go and 20 new ones follow. A kill between these
    // writes would show as a short list or as labels that differ from the header, if the store let
    // a half-done save be seen.
    if (!dblUpdateRecord(&head) || !dblClearList(&head, kHeadChildren)) _exit(4);
    for (int i = 0; i < 20; ++i) {
      Step s = makeStep(i, text.c_str());
      if (!dblAppendRecord(&head, kHeadChildren, &s, sizeof s)) _exit(5);
    }
    // The working file has its new content before the copy starts, so the object file should never
    // be ahead of it.
    if (dblCopyFile(object.c_str(), work.c_str()) != 0) _exit(6);
    dblClose(h);
  }
}

// The file is a valid store file whose Steps all carry the header's counter.
long consistentCounter(const std::string& platformPath) {
  EXPECT_EQ(dblCheckFile(platformPath.c_str()), DBL_CHECK_VALID) << platformPath;
  std::string reason;
  // No schemas are passed: the saver writes only a header and Steps.
  const auto object = ztrec::readObjectFile(platformPath, {}, &reason);
  if (!object) {
    ADD_FAILURE() << platformPath << ": " << reason;
    return -1;
  }
  const std::string counter(ztFieldText(object->header.as<ObjHead>()->szDescription));
  // A missing list counts as 0 Steps and fails the check below, where at() would throw and end the
  // test.
  const auto it = object->header.lists.find(kHeadChildren);
  const size_t steps = it == object->header.lists.end() ? 0 : it->second.size();
  EXPECT_EQ(steps, 20u) << platformPath << " holds a half-written list";
  if (steps) {
    for (const auto& s : it->second) EXPECT_EQ(ztFieldText(s.as<Step>()->szLabel), counter) << platformPath;
  }
  return std::stol("0" + counter);
}

TEST_F(Robustness, KilledWhileSavingLeavesEveryFileOldOrNew) {
  const std::string work = path("work.cnr"), object = path("object.cnr");
  std::mt19937 rng(4711);
  long lastSaved = 0;
  // The files stay between rounds, so each new child opens what the killed one left behind.
  for (int round = 0; round < 12; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child never comes back from this call, so the rest of the loop runs in the parent alone.
    if (child == 0) saveForever(work, object);
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 80));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that ended through _exit was not killed by the signal, so this tells a failed save
    // from the intended kill.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself with " << WEXITSTATUS(status);
    SCOPED_TRACE("round " + std::to_string(round));
    // The kill may come before the first copy has been made; there is nothing to compare then.
    if (!fs::exists(host("object.cnr"))) continue;
    const long saved = consistentCounter(object);
    const long working = consistentCounter(work);
    EXPECT_GE(saved, lastSaved) << "a completed save was lost";
    // The working file may be ahead, as when counter 8 was written but the kill came before its
    // copy, leaving 7 in the object file.
    EXPECT_GE(working, saved);
    lastSaved = saved;
  }
  // Without this the test would pass even if each round had been skipped for want of an object
  // file.
  EXPECT_GT(lastSaved, 0) << "no save completed at all";
}

}  // namespace
}  // namespace storetest

namespace storetest {
namespace {

TEST_F(Robustness, SeededDamageToASchemaResourceIsRefusedOrRead) {
  ObjHead head;
  DBLHANDLE h = newFile("schema.cnr", head);
  const auto good = ztrec::notebookSchemaBlob();
  std::mt19937 rng(1492);
  for (int iteration = 0; iteration < 400; ++iteration) {
    auto bytes = good;
    // About one resource in three is cut, possibly to nothing. The loop after it changes up to
    // five bytes and must skip an empty vector, as a remainder by 0 is undefined. Some resources
    // stay undamaged and take the accepting branch.
    if (rng() % 3 == 0) bytes.resize(rng() % bytes.size());
    for (unsigned n = rng() % 6; n > 0 && !bytes.empty(); --n) bytes[rng() % bytes.size()] = std::byte(rng());
    std::string reason;
    const auto parsed = ztrec::parseSchemaBlob(bytes, &reason);
    if (parsed) {
      // Whatever was read keeps every list head inside its record.
      for (const auto& st : *parsed)
        for (USHORT off : st.listOffsets) EXPECT_LE(off + 8u, st.size) << "iteration " << iteration;
    } else {
      // A refusal must give its reason, whatever the damage was.
      EXPECT_FALSE(reason.empty());
    }
    (void)dblAttachSchemaData(bytes.data(), bytes.size(), h);
  }
  // The file still holds its header and is still valid.
  close(h);
  EXPECT_EQ(dblCheckFile(path("schema.cnr").c_str()), DBL_CHECK_VALID);
}

// A file written by an earlier build of the store (kept in the fuzzing
// corpus) still reads: the file format is stable.
TEST_F(Robustness, FileOfAnEarlierBuildStillReads) {
  // The test works on a copy, so the corpus file itself is never opened by the store.
  fs::copy_file(fs::path(ZT_RECORDSTORE_CORPUS) / "file" / "nested.nbk", host("nested.nbk"));
  EXPECT_EQ(dblCheckFile(path("nested.nbk").c_str()), DBL_CHECK_VALID);
  const auto nbk = ztrec::notebookSchemaBlob();
  const std::span<const std::byte> schemas[] = {nbk};
  std::string reason;
  const auto object = ztrec::readObjectFile(path("nested.nbk"), schemas, &reason);
  ASSERT_TRUE(object) << reason;
  EXPECT_EQ(ztFieldText(object->header.as<ObjHead>()->szDescription), "corpus");
  const auto& processes = object->header.lists.at(kHeadChildren);
  ASSERT_EQ(processes.size(), 3u);
  for (const auto& p : processes) {
    ASSERT_EQ(p.lists.at(kProcessChildren).size(), 1u);
    EXPECT_EQ(ztFieldText(p.lists.at(kProcessChildren)[0].as<Step>()->szLabel), "step");
  }
}

}  // namespace
}  // namespace storetest

namespace storetest {
namespace {

TEST_F(Robustness, ProgramEndingWithoutCloseKeepsItsWrites) {
  const std::string file = path("unclosed.cnr");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit code alone, as a failed expectation in it would not reach
  // the parent.
  if (child == 0) {
    DBLHANDLE h = dblOpen(file.c_str(), DBL_MODE_CREATE, 0);
    ObjHead head;
    ztInitTempHeader(&head, 1, "unclosed");
    Step s = makeStep(1, "kept");
    // The chain stops at the first step that fails, so nothing is appended to a header that was
    // not written.
    const bool ok = h && dblWriteHeader(h, &head, sizeof head) && dblAppendRecord(&head, kHeadChildren, &s, sizeof s);
    // Unlike _exit, std::exit runs exit handlers and destroys static objects.
    std::exit(ok ? 0 : 1);  // normal end of the program, no dblClose
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The parent opens the file only after the child has ended, so what it finds is what the child
  // left there.
  DBLHANDLE h = open("unclosed.cnr", DBL_MODE_READONLY);
  ObjHead head;
  ASSERT_EQ(dblReadHeader(&head, sizeof head, h), sizeof head);
  EXPECT_EQ(stepLabels(&head, kHeadChildren), std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace storetest
