// The record store's operations as the designers and the generation support use them.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "testsupport/object_damage.h"
#include "store_fixture.h"

namespace storetest {
namespace {

using Store = StoreTest;

// The tree is built from the top down, because a record has to be stored before it can own a list.
// Each append makes the caller's buffer name the stored record, and that buffer is then the owner
// for the next level.
TEST_F(Store, NestedListsThreeLevelsDeepSurviveReopening) {
  ObjHead head;
  DBLHANDLE h = newFile("nest.cnr", head);
  // header -> Browser x2 -> Process -> Step x2
  for (int b = 0; b < 2; ++b) {
    // For b = 1 this makes Browser 11 "WM_CLOSE", below it Process 21, and below that Steps 30 and
    // 31 with the labels "1.0" and "1.1".
    Browser browser = makeBrowser(10 + b, b == 0 ? "WM_OPEN" : "WM_CLOSE");
    ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &browser, sizeof browser), 0u);
    Process process = makeProcess(20 + b, "link");
    ASSERT_NE(dblAppendRecord(&browser, kBrowserChildren, &process, sizeof process), 0u);
    for (int s = 0; s < 2; ++s) {
      // Both branches use the ids 30 and 31, so lRecID need not be unique in a file; the labels
      // are what tells the Steps apart.
      Step step = makeStep(30 + s, (std::to_string(b) + "." + std::to_string(s)).c_str());
      ASSERT_NE(dblAppendRecord(&process, kProcessChildren, &step, sizeof step), 0u);
    }
  }
  // Appending to a list also fills in its eight-byte head in the owner's buffer, not just in the
  // file.
  EXPECT_NE(std::memcmp(&head.lChildList, "\0\0\0\0\0\0\0\0", 8), 0) << "a filled list head is not zero";
  close(h);

  // Everything below is read through a new handle, so the lists have to come from the file and not
  // from the buffers filled above.
  h = open("nest.cnr", DBL_MODE_READONLY);
  ASSERT_NE(h, 0u);
  ASSERT_EQ(dblReadHeader(&head, sizeof head, h), sizeof head);
  EXPECT_EQ(ztFieldText(head.szDescription), "object");
  std::vector<std::string> seen;
  Browser browser;
  // A zero from dblNext ends the walk whether the list is finished or the read failed; the
  // comparison of seen at the end catches a walk that stopped early.
  for (DBLCURSOR c = dblFirst(&head, kHeadChildren); (c = dblNext(&browser, sizeof browser, c)) != 0;) {
    Process process;
    DBLCURSOR pc = dblFirst(&browser, kBrowserChildren);
    // pc is overwritten with the cursor behind the first Process, which the check below uses to
    // ask for a second one.
    ASSERT_NE(pc = dblNext(&process, sizeof process, pc), 0u);
    for (const auto& label : stepLabels(&process, kProcessChildren))
      seen.push_back(std::string(ztFieldText(browser.szMessage)) + ":" + label);
    EXPECT_EQ(dblNext(&process, sizeof process, pc), 0u) << "one Process per link";
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"WM_OPEN:0.0", "WM_OPEN:0.1", "WM_CLOSE:1.0", "WM_CLOSE:1.1"}));
}

TEST_F(Store, UpdateWritesTheImageBackAndKeepsItsLists) {
  ObjHead head;
  DBLHANDLE h = newFile("upd.cnr", head);
  // This buffer is filled by the append below and then copied, so the copy carries whatever the
  // store put into it to name the record.
  Process process = makeProcess(1, "before");
  ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &process, sizeof process), 0u);
  Step step = makeStep(2, "child");
  ASSERT_NE(dblAppendRecord(&process, kProcessChildren, &step, sizeof step), 0u);

  Process copy = process;  // a byte copy names the same stored record
  ztSetField(copy.szDescription, "after");
  std::memset(&copy.lChildList, 0, sizeof copy.lChildList);  // list heads are the store's
  // The image is written with a zeroed list head, yet the Step below the Process must survive; the
  // reopened file is asked for "child" at the end.
  ASSERT_NE(dblUpdateRecord(&copy), 0u);
  ztSetField(head.szAuthor, "me");
  ASSERT_NE(dblUpdateRecord(&head), 0u);  // the header is written back the same way
  close(h);

  // The old buffers belong to the closed handle, so the header and the Process are read anew
  // before they are checked.
  h = open("upd.cnr", DBL_MODE_EXISTING);
  ASSERT_EQ(dblReadHeader(&head, sizeof head, h), sizeof head);
  EXPECT_EQ(ztFieldText(head.szAuthor), "me");
  Process read;
  ASSERT_NE(dblNext(&read, sizeof read, dblFirst(&head, kHeadChildren)), 0u);
  EXPECT_EQ(ztFieldText(read.szDescription), "after");
  EXPECT_EQ(stepLabels(&read, kProcessChildren), std::vector<std::string>{"child"});
}

TEST_F(Store, CursorsVisitEveryElementOnceAcrossDeletes) {
  ObjHead head;
  // The handle is not needed here, because head names the file's header by itself; TearDown closes
  // it.
  newFile("cursor.cnr", head);
  for (int i = 0; i < 5; ++i) {
    Step s = makeStep(i, std::to_string(i).c_str());
    ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &s, sizeof s), 0u);
    // Every outer Step gets a Step of its own, so the deletes below hit records that own a filled
    // list.
    Step child = makeStep(100 + i, "nested");
    ASSERT_NE(dblAppendRecord(&s, kStepChildren, &child, sizeof child), 0u);
  }
  // Delete every even element while walking; each element is seen once.
  std::vector<std::string> visited;
  Step s;
  // c has already moved on when the element just read is deleted, so the walk must go on from a
  // place whose record is gone. After "0" is deleted the next read has to give "1", neither
  // skipping it nor ending.
  for (DBLCURSOR c = dblFirst(&head, kHeadChildren); (c = dblNext(&s, sizeof s, c)) != 0;) {
    visited.emplace_back(ztFieldText(s.szLabel));
    // Ids 0, 2 and 4 go, which includes the first and the last element; "1" and "3" stay.
    if (s.lRecID % 2 == 0) {
      ASSERT_NE(dblDeleteRecord(&s), 0u);
    }
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  EXPECT_EQ(stepLabels(&head, kHeadChildren), (std::vector<std::string>{"1", "3"}));

  // A deleted record's buffer no longer names anything.
  EXPECT_EQ(dblUpdateRecord(&s), 0u);
  // The last element read was "4", which the walk deleted as an even one, so the refusal must be
  // about the record and not about the file or the list.
  EXPECT_EQ(dblLastError(), DBL_ERR_BAD_RECORD);

  // Deleting the last element read, then appending, continues after it.
  DBLCURSOR c = dblFirst(&head, kHeadChildren);
  // The list holds "1" and "3" at this point. "1" is read and deleted while c stands behind it, so
  // the rest of the walk must give "3" and then the newly appended "late".
  ASSERT_NE(c = dblNext(&s, sizeof s, c), 0u);
  ASSERT_NE(dblDeleteRecord(&s), 0u);
  Step late = makeStep(9, "late");
  ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &late, sizeof late), 0u);
  std::vector<std::string> rest;
  while ((c = dblNext(&s, sizeof s, c)) != 0) rest.emplace_back(ztFieldText(s.szLabel));
  EXPECT_EQ(rest, (std::vector<std::string>{"3", "late"}));

  // The last element read was the list's last and is deleted: what is
  // appended behind it is still met.
  c = dblFirst(&head, kHeadChildren);
  do {
    // The assertion also ends the loop: if "late" were missing, dblNext would return 0 and the
    // test would stop instead of going round forever.
    ASSERT_NE(c = dblNext(&s, sizeof s, c), 0u);
  } while (ztFieldText(s.szLabel) != "late");
  // Only "3" is left now, and c stands behind a deleted element with nothing following it. The
  // cursor must still find its place once "later" is appended.
  ASSERT_NE(dblDeleteRecord(&s), 0u);
  Step later = makeStep(10, "later");
  ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &later, sizeof later), 0u);
  ASSERT_NE(c = dblNext(&s, sizeof s, c), 0u);
  EXPECT_EQ(ztFieldText(s.szLabel), "later");
  // "later" is met once; the walk then ends and does not go back to "3".
  EXPECT_EQ(dblNext(&s, sizeof s, c), 0u);
}

// Replacing a list's records one delete at a time, the ways designers do it:
// inside a walk of a nested list, then appending through the owner buffer
// that was read before the deletes.
TEST_F(Store, ReplacingNestedRecordsOneDeleteAtATimeLosesNothing) {
  ObjHead head;
  newFile("replace.cnr", head);
  for (int i = 0; i < 3; ++i) {
    Step s = makeStep(i, ("outer" + std::to_string(i)).c_str());
    ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &s, sizeof s), 0u);
    for (int j = 0; j < 3; ++j) {
      // Outer Step 2, for example, gets children 20, 21 and 22, labelled "old0" to "old2".
      Step child = makeStep(10 * i + j, ("old" + std::to_string(j)).c_str());
      ASSERT_NE(dblAppendRecord(&s, kStepChildren, &child, sizeof child), 0u);
    }
  }
  Step outer;
  // Two cursors are in use at once: the inner walk deletes and appends records while the outer
  // cursor waits, and the outer walk must still reach all three Steps.
  for (DBLCURSOR c = dblFirst(&head, kHeadChildren); (c = dblNext(&outer, sizeof outer, c)) != 0;) {
    Step child;
    // Each child is deleted right after it is read, so the list is empty when this loop ends,
    // although outer was read while it held three records.
    for (DBLCURSOR n = dblFirst(&outer, kStepChildren); (n = dblNext(&child, sizeof child, n)) != 0;)
      ASSERT_NE(dblDeleteRecord(&child), 0u);
    for (int j = 0; j < 2; ++j) {
      Step fresh = makeStep(100 + j, ("new" + std::to_string(j)).c_str());
      // outer still has the bytes it had before the deletes. The append must go by the list as it
      // is stored now, or the new records would be tied to ones that no longer exist.
      ASSERT_NE(dblAppendRecord(&outer, kStepChildren, &fresh, sizeof fresh), 0u);
    }
  }
  std::vector<std::string> outers;
  for (DBLCURSOR c = dblFirst(&head, kHeadChildren); (c = dblNext(&outer, sizeof outer, c)) != 0;) {
    outers.emplace_back(ztFieldText(outer.szLabel));
    // Read again from the store: exactly the two new labels may be there, so neither an "old"
    // record nor a lost "new" one goes unnoticed.
    EXPECT_EQ(stepLabels(&outer, kStepChildren), (std::vector<std::string>{"new0", "new1"})) << outers.back();
  }
  EXPECT_EQ(outers, (std::vector<std::string>{"outer0", "outer1", "outer2"}));

  // A byte copy of a deleted record's buffer never comes to name the record
  // appended after it: writing or deleting through it is refused.
  Step last;
  // The loop has no body because just its last read matters. It relies on a dblNext that returns 0
  // leaving its buffer usable: outer still names "outer2" from the walk above, and last ends up as
  // "new1".
  for (DBLCURSOR c = dblFirst(&outer, kStepChildren); (c = dblNext(&last, sizeof last, c)) != 0;) {}
  // Copied before the delete, so that stale keeps the bytes the buffer had while the record was
  // still stored.
  Step stale = last;
  ASSERT_NE(dblDeleteRecord(&last), 0u);
  Step other = makeStep(200, "appended");
  // This takes the place in the list that "new1" had. If the store gave it the deleted record's
  // identity, stale would now name it.
  ASSERT_NE(dblAppendRecord(&outer, kStepChildren, &other, sizeof other), 0u);
  ztSetField(stale.szLabel, "overwritten");
  EXPECT_EQ(dblUpdateRecord(&stale), 0u);
  EXPECT_EQ(dblLastError(), DBL_ERR_BAD_RECORD);
  EXPECT_EQ(dblDeleteRecord(&stale), 0u);
  // Neither the refused update nor the refused delete may have touched the new record, so
  // "overwritten" does not appear and "appended" is still there.
  EXPECT_EQ(stepLabels(&outer, kStepChildren), (std::vector<std::string>{"new0", "appended"}));
}

TEST_F(Store, ClearListRemovesNestedRecordsToo) {
  ObjHead head;
  DBLHANDLE h = newFile("clear.cnr", head);
  Process p = makeProcess(1, "p");
  ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &p, sizeof p), 0u);
  Step s = makeStep(2, "s");
  ASSERT_NE(dblAppendRecord(&p, kProcessChildren, &s, sizeof s), 0u);
  // Goes into another list of the same header, to show that clearing one list by its offset leaves
  // the owner's other lists alone.
  Step worker = makeStep(3, "work");
  ASSERT_NE(dblAppendRecord(&head, offsetof(ObjHead, lWorklist1), &worker, sizeof worker), 0u);

  ASSERT_NE(dblClearList(&head, kHeadChildren), 0u);
  // dblFirst returns 0 for an empty list as well as for a failure, and only dblLastError tells the
  // two apart. It therefore has to be asked before another store call replaces the answer.
  EXPECT_EQ(dblFirst(&head, kHeadChildren), 0u);
  EXPECT_EQ(dblLastError(), DBL_OK) << "an empty list is no failure";
  EXPECT_EQ(std::memcmp(&head.lChildList, "\0\0\0\0\0\0\0\0", 8), 0) << "an empty list head is zero";
  EXPECT_EQ(stepLabels(&head, offsetof(ObjHead, lWorklist1)), std::vector<std::string>{"work"});
  // The nested Step went with its Process: its buffer names nothing any more.
  EXPECT_EQ(dblUpdateRecord(&s), 0u);
  close(h);
  // Removing a whole branch must leave a file that still passes the store's own check.
  EXPECT_EQ(dblCheckFile(path("clear.cnr").c_str()), DBL_CHECK_VALID);
}

TEST_F(Store, CarriedListIsACopyIntoAnotherFileAndLeavesTheSourceAlone) {
  ObjHead parentHead;
  DBLHANDLE parent = newFile("parent.nbk", parentHead);
  Step internal = makeStep(1, "Internal (CNR)");
  ASSERT_NE(dblAppendRecord(&parentHead, kHeadChildren, &internal, sizeof internal), 0u);
  // The internal object's records: a Browser with a link three levels down.
  Browser b = makeBrowser(2, "WM_CHAR");
  // The Browser goes into the list of the Step and not into the header's, so what is carried out
  // later is the content of one record and not of the whole file.
  ASSERT_NE(dblAppendRecord(&internal, kStepChildren, &b, sizeof b), 0u);
  Process p = makeProcess(3, "pseudo");
  ASSERT_NE(dblAppendRecord(&b, kBrowserChildren, &p, sizeof p), 0u);
  Step target = makeStep(4, "target");
  ASSERT_NE(dblAppendRecord(&p, kProcessChildren, &target, sizeof target), 0u);
  close(parent);

  // Out of a read-only handle into a temporary file, twice (two saves of the parent).
  parent = open("parent.nbk", DBL_MODE_READONLY);
  ASSERT_EQ(dblReadHeader(&parentHead, sizeof parentHead, parent), sizeof parentHead);
  Step stepCopy;
  ASSERT_NE(dblNext(&stepCopy, sizeof stepCopy, dblFirst(&parentHead, kHeadChildren)), 0u);
  for (int round = 0; round < 2; ++round) {
    ObjHead tempHead;
    // Update mode creates the file when there is none. No schema is attached, so the carried
    // records are ones the store knows without it or whose layouts come with the list.
    DBLHANDLE temp = open("temp" + std::to_string(round) + ".cnr", DBL_MODE_UPDATE);
    ASSERT_NE(temp, 0u);
    ztInitTempHeader(&tempHead, 99, stepCopy.szDescription);
    ASSERT_NE(dblWriteHeader(temp, &tempHead, sizeof tempHead), 0u);
    // The list is taken anew in each round, from a handle that may not write; carrying a list out
    // does not change its source.
    DBLLIST list = dblGetList(&stepCopy, kStepChildren);
    ASSERT_NE(list, 0u);
    // Puts the records straight below the temporary header: what was the content of the Step
    // becomes the top level of the new file.
    ASSERT_NE(dblPutList(list, &tempHead, kHeadChildren), 0u);
    close(temp);

    temp = open("temp" + std::to_string(round) + ".cnr", DBL_MODE_READONLY);
    ASSERT_EQ(dblReadHeader(&tempHead, sizeof tempHead, temp), sizeof tempHead);
    Browser rb;
    ASSERT_NE(dblNext(&rb, sizeof rb, dblFirst(&tempHead, kHeadChildren)), 0u);
    EXPECT_EQ(ztFieldText(rb.szMessage), "WM_CHAR");
    Process rp;
    // Follows the chain Browser, Process, Step down to its end, since a copy that stopped at the
    // first level would still have passed the check above.
    ASSERT_NE(dblNext(&rp, sizeof rp, dblFirst(&rb, kBrowserChildren)), 0u);
    EXPECT_EQ(stepLabels(&rp, kProcessChildren), std::vector<std::string>{"target"});
    close(temp);
  }
  // The source still holds everything.
  Browser again;
  // Read through the same Step buffer that both rounds copied from.
  ASSERT_NE(dblNext(&again, sizeof again, dblFirst(&stepCopy, kStepChildren)), 0u);
  EXPECT_EQ(ztFieldText(again.szMessage), "WM_CHAR");

  // Back into the parent's Step, appended behind what the list holds.
  close(parent);
  // The parent was open for reading only; putting records back needs a handle that may write, and
  // with it new buffers for the header and the Step.
  parent = open("parent.nbk", DBL_MODE_EXISTING);
  DBLHANDLE temp = open("temp0.cnr", DBL_MODE_EXISTING);
  ObjHead tempHead;
  ASSERT_EQ(dblReadHeader(&tempHead, sizeof tempHead, temp), sizeof tempHead);
  ASSERT_EQ(dblReadHeader(&parentHead, sizeof parentHead, parent), sizeof parentHead);
  ASSERT_NE(dblNext(&stepCopy, sizeof stepCopy, dblFirst(&parentHead, kHeadChildren)), 0u);
  // dblPutList appends. Without this the list would hold the old Browser first and the carried one
  // behind it, and the read below would find the old one.
  ASSERT_NE(dblClearList(&stepCopy, kStepChildren), 0u);
  ASSERT_NE(dblPutList(dblGetList(&tempHead, kHeadChildren), &stepCopy, kStepChildren), 0u);
  Browser back;
  ASSERT_NE(dblNext(&back, sizeof back, dblFirst(&stepCopy, kStepChildren)), 0u);
  EXPECT_EQ(ztFieldText(back.szMessage), "WM_CHAR");
}

TEST_F(Store, CarriedListBringsTheLayoutsOfItsRecords) {
  // A notebook file knows no Container; a carried Container list teaches it.
  ObjHead src;
  newFile("src.cnr", src);
  // A raw buffer of the size of a stored Container. Byte 16 is the low byte of nType, which
  // follows the 16-byte link block; everything else stays zero, including the list heads.
  std::vector<std::byte> container(1492);
  container[16] = std::byte{ZT_TYPE_CONTAINER};
  ASSERT_NE(dblAppendRecord(&src, kHeadChildren, container.data(), 1492), 0u);
  std::vector<std::byte> item(1724);
  item[16] = std::byte{ZT_TYPE_CONTAINERITEM};
  // The container's buffer can serve as owner because the append above made it name the stored
  // record; 1054 is the offset of the list head used in it.
  ASSERT_NE(dblAppendRecord(container.data(), 1054, item.data(), 1724), 0u);

  DBLHANDLE dst = open("dst.nbk", DBL_MODE_CREATE);
  const auto nbk = ztrec::notebookSchemaBlob();
  ASSERT_EQ(dblAttachSchemaData(nbk.data(), nbk.size(), dst), 0u);
  ObjHead head;
  ztInitTempHeader(&head, 1, "t");
  ASSERT_NE(dblWriteHeader(dst, &head, sizeof head), 0u);
  // The item has a layout that dst has not been given either, and it sits one level below the
  // carried record, so layouts are needed for nested records too.
  ASSERT_NE(dblPutList(dblGetList(&src, kHeadChildren), &head, kHeadChildren), 0u);
  close(dst);

  // A new handle has nothing but the file to go by, so the layouts that came with the list must
  // have been saved in it.
  dst = open("dst.nbk", DBL_MODE_READONLY);
  ASSERT_EQ(dblReadHeader(&head, sizeof head, dst), sizeof head);
  std::vector<std::byte> read(1492);
  ASSERT_NE(dblNext(read.data(), 1492, dblFirst(&head, kHeadChildren)), 0u);
  std::vector<std::byte> readItem(1724);
  // dblFirst gets the buffer just read as owner, which works only if the file knows that a
  // Container has a list head at 1054.
  ASSERT_NE(dblNext(readItem.data(), 1724, dblFirst(read.data(), 1054)), 0u);
  EXPECT_EQ(readItem[16], std::byte{ZT_TYPE_CONTAINERITEM});
}

TEST_F(Store, OpenModes) {
  // 2 and 4 need an existing file; 258 creates; 770 replaces.
  EXPECT_EQ(dblOpen(path("none.cnr").c_str(), DBL_MODE_EXISTING, 0), 0u);
  EXPECT_EQ(dblLastError(), DBL_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(dblOpen(path("none.cnr").c_str(), DBL_MODE_READONLY, 0), 0u);
  // Two opens have failed by now, and neither may have left an empty file under the name.
  EXPECT_FALSE(fs::exists(host("none.cnr")));
  EXPECT_EQ(dblOpen(path("none.cnr").c_str(), 3, 0), 0u);
  // The file is missing as well, but the unusable mode is what gets reported.
  EXPECT_EQ(dblLastError(), DBL_ERR_BAD_MODE);

  ObjHead head;
  DBLHANDLE h = open("m.cnr", DBL_MODE_UPDATE);
  ASSERT_NE(h, 0u);
  // A file that was just created has no header; reading one fails with an error of its own until
  // dblWriteHeader has been called.
  EXPECT_EQ(dblReadHeader(&head, sizeof head, h), 0u);
  EXPECT_EQ(dblLastError(), DBL_ERR_NO_HEADER);
  ztInitTempHeader(&head, 5, "kept");
  ASSERT_NE(dblWriteHeader(h, &head, sizeof head), 0u);
  close(h);

  // The same mode that created the file above must now keep its content, which the description
  // "kept" proves.
  h = open("m.cnr", DBL_MODE_UPDATE);  // existing: opened, not created anew
  ASSERT_EQ(dblReadHeader(&head, sizeof head, h), sizeof head);
  EXPECT_EQ(ztFieldText(head.szDescription), "kept");
  close(h);

  // Unlike update mode, this throws away what an existing file held, so the header written before
  // is gone.
  h = open("m.cnr", DBL_MODE_CREATE);
  EXPECT_EQ(dblReadHeader(&head, sizeof head, h), 0u) << "create mode starts an empty file";
  close(h);

  // A zero-byte file (a reserved temporary name) is made a new object file.
  writeBytes(host("reserved.cnr"), {});
  h = open("reserved.cnr", DBL_MODE_UPDATE);
  EXPECT_NE(h, 0u);
}

TEST_F(Store, ReadOnlyHandleRefusesEveryWriteAndLeavesTheFileAlone) {
  ObjHead head;
  DBLHANDLE h = newFile("ro.cnr", head);
  Step s = makeStep(1, "s");
  ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &s, sizeof s), 0u);
  close(h);
  // Taken after the writing handle is closed, so that all of its changes are in the bytes compared
  // at the end.
  const auto before = fileBytes(host("ro.cnr"));

  h = open("ro.cnr", DBL_MODE_READONLY);
  ASSERT_EQ(dblReadHeader(&head, sizeof head, h), sizeof head);
  // Gives s a stored record of the read-only handle. Otherwise update and delete would fail for a
  // buffer without a record, and not because writing is forbidden.
  ASSERT_NE(dblNext(&s, sizeof s, dblFirst(&head, kHeadChildren)), 0u);
  Step more = makeStep(2, "more");
  // All six calls run, in this order, while the list is being built; the results are looked at
  // afterwards, so one write that gets through does not hide the others.
  const std::vector<std::pair<const char*, ULONG>> writes = {
      {"write header", dblWriteHeader(h, &head, sizeof head)},
      {"append", dblAppendRecord(&head, kHeadChildren, &more, sizeof more)},
      {"update", dblUpdateRecord(&s)},
      {"delete", dblDeleteRecord(&s)},
      {"clear", dblClearList(&head, kHeadChildren)},
      {"put", dblPutList(dblGetList(&head, kHeadChildren), &head, kHeadChildren)},
  };
  for (const auto& [what, result] : writes) EXPECT_EQ(result, 0u) << what;
  // Holds the error of the last call in the list, "put"; the other writes are checked by their
  // zero result alone.
  EXPECT_EQ(dblLastError(), DBL_ERR_READ_ONLY);
  const auto nbk = ztrec::notebookSchemaBlob();
  // dblAttachSchemaData returns 0 for success, the other way round from the write calls above.
  EXPECT_EQ(dblAttachSchemaData(nbk.data(), nbk.size(), h), 0u) << "layouts are learnt without writing";
  close(h);
  EXPECT_EQ(fileBytes(host("ro.cnr")), before);
}

TEST_F(Store, BadInputGivesClearErrorsAndChangesNothing) {
  ObjHead head;
  DBLHANDLE h = newFile("bad.cnr", head);
  Step s = makeStep(1, "s");
  ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &s, sizeof s), 0u);
  // The type is a known one, so only the size of 4096 bytes can be what is wrong with this record.
  std::vector<std::byte> big(4096);
  big[16] = std::byte{ZT_TYPE_STEP};
  // Type 77 has no layout in this file, which must be noticed before its size can be judged.
  std::vector<std::byte> unknown(100);
  unknown[16] = std::byte{77};
  // Several cases depend on this buffer staying unstored. The append at offset 133 has to fail, or
  // the later cases that expect a record without a place in the store would test something else.
  Step fresh = makeStep(2, "never stored");
  Step small;
  struct Case {
    const char* what;
    // Kept as a function so that each call runs inside the loop, directly before dblLastError is
    // asked. A result of 0 stands for failure in every case, which is why the schema case turns
    // its own result round.
    std::function<ULONG()> call;
    ULONG error;
  };
  const Case cases[] = {
      {"size not matching the type", [&] { return dblAppendRecord(&head, kHeadChildren, big.data(), 4096); },
       DBL_ERR_BAD_SIZE},
      {"short header", [&] { return dblWriteHeader(h, &head, 600); }, DBL_ERR_BAD_SIZE},
      {"unknown type", [&] { return dblAppendRecord(&head, kHeadChildren, unknown.data(), 100); },
       DBL_ERR_UNKNOWN_TYPE},
      {"offset that is no list head", [&] { return dblAppendRecord(&head, 133, &fresh, sizeof fresh); },
       DBL_ERR_BAD_LIST},
      {"list offset of another type", [&] { return dblFirst(&s, kHeadChildren); }, DBL_ERR_BAD_LIST},
      {"record never stored", [&] { return dblUpdateRecord(&fresh); }, DBL_ERR_BAD_RECORD},
      {"owner never stored", [&] { return dblAppendRecord(&fresh, kStepChildren, &s, sizeof s); }, DBL_ERR_BAD_RECORD},
      {"header is no element", [&] { return dblDeleteRecord(&head); }, DBL_ERR_BAD_RECORD},
      {"null record", [&] { return dblFirst(nullptr, kHeadChildren); }, DBL_ERR_BAD_RECORD},
      {"buffer too small", [&] { return dblNext(&small, 100, dblFirst(&head, kHeadChildren)); }, DBL_ERR_BUFFER_SMALL},
      {"header buffer too small", [&] { return dblReadHeader(&head, 100, h); }, DBL_ERR_BUFFER_SMALL},
      {"unknown cursor", [&] { return dblNext(&small, sizeof small, 0xDEAD); }, DBL_ERR_BAD_HANDLE},
      {"unknown list", [&] { return dblPutList(0xBEEF, &head, kHeadChildren); }, DBL_ERR_BAD_HANDLE},
      {"unknown handle", [&] { return dblReadHeader(&head, sizeof head, 0xABCDEF); }, DBL_ERR_BAD_HANDLE},
      {"bad schema", [&] { return dblAttachSchemaData("\x02\x00", 2, h) == 0 ? 1u : 0u; }, DBL_ERR_BAD_SCHEMA},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), 0u) << c.what;
    EXPECT_EQ(dblLastError(), c.error) << c.what;
  }
  // After all the refused calls the list still holds the one record it started with.
  EXPECT_EQ(stepLabels(&head, kHeadChildren), std::vector<std::string>{"s"});

  // A schema that contradicts the file's layouts is refused as a whole.
  ztrec::FieldDesc fields[] = {{"lLink", ztrec::FieldKind::LINK, 0, 0},
                               {"nType", ztrec::FieldKind::SHORT, 16, 0},
                               {"lRecID", ztrec::FieldKind::LONG, 18, 0},
                               {"szRest", ztrec::FieldKind::STRING, 22, 8}};
  // Uses the type number of Step with a layout of 30 bytes (22 + 8 for the last field), which
  // cannot agree with the Step layout the file already has.
  const ztrec::RecordDesc otherStep{"Step", ZT_TYPE_STEP, 30, fields};
  const ztrec::RecordDesc newType{"New", 90, 30, fields};
  // The new type stands before the conflicting one, so a store that learnt layouts one by one
  // would already have taken type 90 when it met the conflict.
  const ztrec::RecordDesc* both[] = {&newType, &otherStep};
  const auto conflicting = ztrec::buildSchemaBlob(both);
  EXPECT_NE(dblAttachSchemaData(conflicting.data(), conflicting.size(), h), 0u);
  EXPECT_EQ(dblLastError(), DBL_ERR_BAD_SCHEMA);
  std::vector<std::byte> newRecord(30);
  // Type and size fit the refused layout exactly. The append can fail only because type 90 is
  // unknown, which is what the error below confirms.
  newRecord[16] = std::byte{90};
  EXPECT_EQ(dblAppendRecord(&head, kHeadChildren, newRecord.data(), 30), 0u) << "type 90 was not learnt";
  EXPECT_EQ(dblLastError(), DBL_ERR_UNKNOWN_TYPE);
}

TEST_F(Store, RecordReferenceNamesTheRecordAndItsFile) {
  ObjHead head;
  DBLHANDLE h = newFile("ref.nbk", head);
  Step s = makeStep(7, "panel");
  ASSERT_NE(dblAppendRecord(&head, offsetof(ObjHead, lWorklist1), &s, sizeof s), 0u);
  Step readBack;
  // Reads the record into a second buffer, so that two buffers filled in different ways can be
  // compared by their reference.
  ASSERT_NE(dblNext(&readBack, sizeof readBack, dblFirst(&head, offsetof(ObjHead, lWorklist1))), 0u);
  const DBLREF ref = dblRecordRef(&readBack);
  ASSERT_NE(ref, 0u);
  EXPECT_EQ(dblRecordRef(&s), ref) << "the appended buffer names the same record";
  EXPECT_EQ(dblRefHandle(ref), h);
  Step viaRef;
  // A reference is enough to read the record again, without its owner, list or cursor; the result
  // is the number of bytes read.
  EXPECT_EQ(dblReadRef(ref, &viaRef, sizeof viaRef), sizeof viaRef);
  EXPECT_EQ(ztFieldText(viaRef.szLabel), "panel");
  const DBLREF headRef = dblRecordRef(&head);
  ObjHead again;
  // From a bare record one gets to its file's header: the reference gives the handle, and the
  // handle gives the header.
  EXPECT_EQ(dblReadHeader(&again, sizeof again, dblRefHandle(headRef)), sizeof again);
  close(h);
  EXPECT_EQ(dblRefHandle(ref), 0u) << "references end with their file";
}

// The header's image may carry any nType: a reference reads it by the type
// the row is stored as, and answers with its size, never with an exception.
TEST_F(Store, ReadingAReferenceGoesByTheStoredTypeWhateverTheImageSays) {
  ObjHead head;
  DBLHANDLE h = newFile("mismatch.cnr", head);
  // Taken before the image is changed and used in every round, so changing nType must not change
  // which record the reference names.
  const DBLREF headRef = dblRecordRef(&head);
  ASSERT_NE(headRef, 0u);
  // One value that is no type, one without a layout and one that belongs to another known record;
  // the last would mislead a store that picked the layout by the image.
  for (SHORT imageType : {SHORT{0}, SHORT{77}, SHORT{ZT_TYPE_STEP}}) {
    SCOPED_TRACE(imageType);
    head.nType = imageType;
    ASSERT_NE(dblUpdateRecord(&head), 0u);
    ObjHead viaRef;
    EXPECT_EQ(dblReadRef(headRef, &viaRef, sizeof viaRef), sizeof viaRef);
    // The odd type comes back as it was written: the store neither corrects it nor goes by it.
    EXPECT_EQ(viaRef.nType, imageType);
    EXPECT_EQ(ztFieldText(viaRef.szDescription), "object");
    EXPECT_EQ(dblLastError(), DBL_OK);
  }
  close(h);
}

TEST_F(Store, CopyFileHoldsEveryChangeSoFarAndIsByteExact) {
  ObjHead head;
  newFile("work.cnr", head);
  Step s = makeStep(1, "unsaved");
  ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &s, sizeof s), 0u);
  // The handle stays open: the copy must still see the append.
  ASSERT_EQ(dblCopyFile(path("object.cnr").c_str(), path("work.cnr").c_str()), 0u);
  // work.cnr is read from disk while its handle is still open, so the append must have reached the
  // file itself and not just the copy.
  EXPECT_EQ(fileBytes(host("object.cnr")), fileBytes(host("work.cnr")));
  EXPECT_EQ(dblCheckFile(path("object.cnr").c_str()), DBL_CHECK_VALID);
  // Stays open on purpose for the check below, where this file is the target of a second copy.
  DBLHANDLE copy = open("object.cnr", DBL_MODE_READONLY);
  ObjHead copyHead;
  ASSERT_EQ(dblReadHeader(&copyHead, sizeof copyHead, copy), sizeof copyHead);
  EXPECT_EQ(stepLabels(&copyHead, kHeadChildren), std::vector<std::string>{"unsaved"});

  // Copying onto a file that is open in the store, or from a foreign file, is refused.
  EXPECT_NE(dblCopyFile(path("object.cnr").c_str(), path("work.cnr").c_str()), 0u);
  // The target comes first in dblCopyFile, so it is the open object.cnr that would have been
  // overwritten.
  EXPECT_EQ(dblLastError(), DBL_ERR_IN_USE);
  writeBytes(host("foreign.txt"), {'h', 'i'});
  EXPECT_NE(dblCopyFile(path("other.cnr").c_str(), path("foreign.txt").c_str()), 0u);
  // A refused copy may not leave a target behind, neither empty nor half written.
  EXPECT_FALSE(fs::exists(host("other.cnr")));
  EXPECT_NE(dblCopyFile(path("other.cnr").c_str(), path("missing.cnr").c_str()), 0u);
  EXPECT_EQ(dblLastError(), DBL_ERR_FILE_NOT_FOUND);
}

TEST_F(Store, CheckFileTellsStoreFilesFromOthers) {
  ObjHead head;
  DBLHANDLE h = newFile("good.cnr", head);
  // Fifty records make the file long enough for half of it to be a real cut through its content.
  for (int i = 0; i < 50; ++i) {
    Step s = makeStep(i, "x");
    ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &s, sizeof s), 0u);
  }
  close(h);
  auto good = fileBytes(host("good.cnr"));
  writeBytes(host("foreign.cnr"), std::vector<char>(4096, 'z'));
  writeBytes(host("empty.cnr"), {});
  writeBytes(host("truncated.cnr"), std::vector<char>(good.begin(), good.begin() + good.size() / 2));
  // The first 100 bytes are those of a good file, so a check that looked just at the beginning
  // would be taken in.
  writeBytes(host("header-only.cnr"), std::vector<char>(good.begin(), good.begin() + 100));

  EXPECT_EQ(dblCheckFile(path("good.cnr").c_str()), DBL_CHECK_VALID);
  for (const char* name : {"foreign.cnr", "empty.cnr", "truncated.cnr", "header-only.cnr"}) {
    EXPECT_EQ(dblCheckFile(path(name).c_str()), DBL_CHECK_NOT_DBL) << name;
    const auto before = fileBytes(host(name));
    // Mode 258 makes a new object file of an empty one (a reserved temporary
    // name) but must leave any other file alone.
    const bool empty = std::string(name) == "empty.cnr";
    // Zero-byte files are opened read-only twice, because update mode would rightly fill them and
    // the comparison below would fail.
    for (ULONG mode : {DBL_MODE_EXISTING, DBL_MODE_READONLY, empty ? DBL_MODE_READONLY : DBL_MODE_UPDATE}) {
      DBLHANDLE bad = dblOpen(path(name).c_str(), mode, 0);
      if (bad) {  // a cut file may open; reading it must then fail cleanly
        ObjHead h2;
        // The result does not matter; what counts is that the call returns and that the file's
        // bytes are the same afterwards.
        dblReadHeader(&h2, sizeof h2, bad);
        dblClose(bad);
      }
    }
    EXPECT_EQ(fileBytes(host(name)), before) << name << " was changed";
  }
  // dblCheckFile answers with a verdict or, when it cannot look at the file, with the error code
  // as a positive number, hence the cast.
  EXPECT_EQ(dblCheckFile(path("missing.cnr").c_str()), static_cast<LONG>(DBL_ERR_FILE_NOT_FOUND));
  EXPECT_EQ(dblCheckFile(path("nodir/x.cnr").c_str()), static_cast<LONG>(DBL_ERR_FILE_NOT_FOUND));
  // A drive that is not mapped is an access error, not "not a DBL file".
  EXPECT_GT(dblCheckFile("Q:\\NOWHERE\\X.CNR"), 0);
  // Update mode creates missing files, but it cannot do so on a drive that leads nowhere.
  EXPECT_EQ(dblOpen("Q:\\NOWHERE\\X.CNR", DBL_MODE_UPDATE, 0), 0u);
}

// The list heads a file keeps for a structure are held to what a schema
// resource may say: behind the link block, apart, ascending, inside the record.
TEST_F(Store, AFileWhoseStoredListHeadsNoResourceCouldGiveIsNotAnObjectFile) {
  // The offsets are 16-bit words with the low byte first, and a list head takes 8 bytes.
  // "10001800" gives 16 and 24, which just touch. "10001400" gives 16 and 20, which overlap.
  // "0800" gives 8, inside the 16-byte link block. "d005" gives 1488, and 1488 + 8 = 1496 is
  // beyond the 1492 bytes of the record.
  struct Case {
    const char* what;
    const char* lists;  // Container (1492 bytes), little-endian offsets
    bool valid;
  } cases[] = {
      {"two heads apart", "10001800", true}, {"inside the link block", "0800", false},
      {"overlapping", "10001400", false},    {"out of order", "18001000", false},
      {"beyond the record", "d005", false},  {"half a word", "100000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObjHead head;
    // Creates the file anew in every round, so the damage of the case before is gone, and closes
    // it before the SQL changes it from outside the store.
    close(newFile("lists.cnr", head));
    std::string why;
    // Stops the test when the change fails, since an undamaged file would open and the case would
    // blame the store.
    ASSERT_TRUE(objdamage::runSql(
        host("lists.cnr"), std::string("UPDATE dbl_struct SET lists = X'") + c.lists + "' WHERE type = 13", &why))
        << why;
    EXPECT_EQ(dblCheckFile(path("lists.cnr").c_str()), c.valid ? DBL_CHECK_VALID : DBL_CHECK_NOT_DBL);
    DBLHANDLE h = dblOpen(path("lists.cnr").c_str(), DBL_MODE_READONLY, 0);
    // dblOpen has to come to the same verdict as dblCheckFile, so a file that is called no object
    // file cannot be opened either.
    EXPECT_EQ(h != 0, c.valid);
    // The last error is asked only when the open failed; a successful one counts as DBL_OK here.
    EXPECT_EQ(h ? DBL_OK : dblLastError(), c.valid ? DBL_OK : DBL_ERR_NOT_DBL);
    if (h) dblClose(h);
  }
}

TEST_F(Store, SchemaKnowledgeStaysInTheFile) {
  ObjHead head;
  DBLHANDLE h = newFile("schema.cnr", head);
  close(h);
  // Reopened without attaching anything, the file still knows ContainerItem.
  h = open("schema.cnr", DBL_MODE_EXISTING);
  ASSERT_EQ(dblReadHeader(&head, sizeof head, h), sizeof head);
  std::vector<std::byte> item(1724);
  item[16] = std::byte{ZT_TYPE_CONTAINERITEM};
  // The record is accepted by its layout alone, which this handle can only have from the file.
  EXPECT_NE(dblAppendRecord(&head, kHeadChildren, item.data(), 1724), 0u);
  EXPECT_EQ(dblAppendRecord(&head, kHeadChildren, item.data(), 1723), 0u);
  // One byte short is reported as a wrong size and not as an unknown type, so the file knows the
  // exact length of the record and not just its number.
  EXPECT_EQ(dblLastError(), DBL_ERR_BAD_SIZE);
}

TEST_F(Store, BrowserOfMessageTypeTwoIsStoredUntouched) {
  ObjHead head;
  DBLHANDLE h = newFile("browser.cnr", head);
  // The reserved fields set below mean nothing to the test; they carry values so that a store
  // which dropped or cleared them would be noticed.
  Browser keep = makeBrowser(1, "USER_KEEP", ZT_MSG_KEEP);
  keep.lReserved1 = 1;
  ztSetField(keep.szReserved, "opaque");
  ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &keep, sizeof keep), 0u);
  Browser other = makeBrowser(2, "WM_OTHER");
  ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &other, sizeof other), 0u);
  // Changes the record behind the kept one, so the comparison also shows that an update does not
  // spill over to its neighbour.
  ztSetField(other.szMessage, "WM_CHANGED");
  ASSERT_NE(dblUpdateRecord(&other), 0u);
  close(h);

  h = open("browser.cnr", DBL_MODE_READONLY);
  ASSERT_EQ(dblReadHeader(&head, sizeof head, h), sizeof head);
  Browser read;
  ASSERT_NE(dblNext(&read, sizeof read, dblFirst(&head, kHeadChildren)), 0u);
  // Everything but the store's own bytes is as written.
  EXPECT_EQ(std::memcmp(reinterpret_cast<char*>(&read) + 16, reinterpret_cast<char*>(&keep) + 16, 100 - 16), 0);
  // Together the two comparisons cover bytes 16 to 99 and 108 to 183. Left out are the first 16
  // bytes and the 8 from 100 to 107, which the store fills in itself.
  EXPECT_EQ(std::memcmp(reinterpret_cast<char*>(&read) + 108, reinterpret_cast<char*>(&keep) + 108, 184 - 108), 0);
}

TEST_F(Store, AnotherHandleOfTheSameFileSeesWhatWasWritten) {
  ObjHead head;
  newFile("shared.cnr", head);
  Step s = makeStep(1, "first");
  ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &s, sizeof s), 0u);
  // The first handle is still open and has not been closed since its append, so the reader must be
  // shown changes of a file that is in use.
  DBLHANDLE reader = open("shared.cnr", DBL_MODE_READONLY);
  ASSERT_NE(reader, 0u);
  ObjHead readerHead;
  ASSERT_EQ(dblReadHeader(&readerHead, sizeof readerHead, reader), sizeof readerHead);
  EXPECT_EQ(stepLabels(&readerHead, kHeadChildren), std::vector<std::string>{"first"});
  // Writing again through the first handle, then reading through the second.
  Step t = makeStep(2, "second");
  ASSERT_NE(dblAppendRecord(&head, kHeadChildren, &t, sizeof t), 0u);
  // readerHead was read before the second append and is not read again; walking the list from it
  // must still find the new record.
  EXPECT_EQ(stepLabels(&readerHead, kHeadChildren), (std::vector<std::string>{"first", "second"}));
}

TEST_F(Store, DesignersOnSeveralThreadsKeepTheirFilesApart) {
  constexpr int kThreads = 4, kRecords = 40;
  std::vector<std::thread> threads;
  // Sized before the threads start, so each one writes to its own element and the outer vector
  // does not move meanwhile.
  std::vector<std::vector<std::string>> seen(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop goes on changing it while the thread runs. The rest is taken by
    // reference, which holds because the threads are joined before the test returns.
    threads.emplace_back([&, t] {
      const std::string file = path("thread" + std::to_string(t) + ".cnr");
      // Opened and closed by hand: the fixture's open() adds to one shared vector without a lock,
      // which several threads must not do at once.
      DBLHANDLE h = dblOpen(file.c_str(), DBL_MODE_CREATE, 0);
      ObjHead head;
      ztInitTempHeader(&head, t, "thread");
      dblWriteHeader(h, &head, sizeof head);
      for (int i = 0; i < kRecords; ++i) {
        Step s = makeStep(i, (std::to_string(t) + "/" + std::to_string(i)).c_str());
        // The result is not checked here; a lost or mixed-up record shows after the join as a
        // wrong count or label.
        dblAppendRecord(&head, kHeadChildren, &s, sizeof s);
      }
      seen[t] = stepLabels(&head, kHeadChildren);
      dblClose(h);
    });
  }
  // Must come before seen is read, as the threads are still filling it until then.
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    // An ASSERT and not an EXPECT, because the loop below would otherwise read past the end of a
    // list that came out short.
    ASSERT_EQ(seen[t].size(), size_t{kRecords}) << t;
    for (int i = 0; i < kRecords; ++i) EXPECT_EQ(seen[t][i], std::to_string(t) + "/" + std::to_string(i));
  }
}

}  // namespace
}  // namespace storetest
