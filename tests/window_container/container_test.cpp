// The container: record allocation and order, removal and freeing, views,
// details columns, emphasis, search, sort, direct editing, and what a
// person's clicks and keys tell the owner.
#include "cnr_fixture.h"

#include <cstring>

using namespace xt;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Container = CnrTest;

// Messages take the RECORDCORE inside a TestRecord. The casts back to TestRecord in the chain walk
// and the sort functions depend on core being its first member.
PRECORDCORE core(TestRecord* r) { return &r->core; }

// Asks for three records in a single message and follows preccNextRecord to the null at the end.
// The text and number beyond the core must read as zero before anyone has written to them.
TEST_F(Container, AllocationChainsRecordsWithZeroedExtraBytes) {
  auto* first =
      static_cast<TestRecord*>(PVOIDFROMMP(send(XT_ID_CNR, CM_ALLOCRECORD, MPFROMLONG(kExtra), MPFROMLONG(3))));
  ASSERT_NE(first, nullptr);
  int n = 0;
  for (auto* r = first; r; r = reinterpret_cast<TestRecord*>(r->core.preccNextRecord.get()), ++n) {
    EXPECT_EQ(r->core.cb, 56u);
    EXPECT_EQ(r->text[0], '\0');
    EXPECT_EQ(r->number, 0u);
  }
  EXPECT_EQ(n, 3);
  // All three go in with one request.
  std::snprintf(first->text, sizeof first->text, "one");
  first->core.pszText.set(first->text);
  // The whole chain goes in through its first record, so the count of 3 has to match its length.
  // The result is the number of records the container then holds.
  EXPECT_EQ(insert(first, nullptr, CMA_END_RECORD, XT_ID_CNR, 3), 3u);

  EXPECT_EQ(send(XT_ID_CNR, CM_ALLOCRECORD, MPFROMLONG(kExtra), MPFROMLONG(0)), nullptr) << "zero records";
  // Taken before the failing request, so that the comparison after it shows whether the one record
  // that could be allocated was released again.
  const auto before = pm::arenaStats().liveBlocks;
  pm::failAllocations(1, 1);  // the second of two records cannot be had
  EXPECT_EQ(send(XT_ID_CNR, CM_ALLOCRECORD, MPFROMLONG(kExtra), MPFROMLONG(2)), nullptr);
  // Ends the injected failures; the setting would otherwise reach beyond this request.
  pm::failAllocations(0, 0);
  EXPECT_EQ(pm::arenaStats().liveBlocks, before) << "the first record is given back";
}

TEST_F(Container, InsertionAtTheEndFirstAfterARecordAndAsChildren) {
  TestRecord* a = add("a");
  TestRecord* b = add("b");
  add("c", nullptr, core(a));  // directly after a
  add("first", nullptr, CMA_FIRST_RECORD);
  add("b1", core(b));
  add("b2", core(b));
  add("b0", core(b), CMA_FIRST_RECORD);
  // order() lists each record followed by its children, with the parent's name in front of the
  // slash. Giving CMA_FIRST_RECORD together with a parent puts b0 first among that parent's
  // children, not first in the container.
  EXPECT_THAT(order(), ElementsAre("first", "a", "c", "b", "b/b0", "b/b1", "b/b2"));
  // CMA_NEXT stays on the record's own level and follows the present order, so a is followed by c
  // although b was inserted earlier.
  EXPECT_EQ(
      nameOf(static_cast<RECORDCORE*>(send(XT_ID_CNR, CM_QUERYRECORD, core(a), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)))),
      "c");
  EXPECT_EQ(nameOf(static_cast<RECORDCORE*>(
                send(XT_ID_CNR, CM_QUERYRECORD, core(b), MPFROM2SHORT(CMA_LASTCHILD, CMA_ITEMORDER)))),
            "b2");
  // The last record here is the last of the top level; b2, which comes later in the listing, is a
  // child and does not count.
  EXPECT_EQ(
      nameOf(static_cast<RECORDCORE*>(send(XT_ID_CNR, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_LAST, CMA_ITEMORDER)))),
      "b");

  CNRINFO info{};
  send(XT_ID_CNR, CM_QUERYCNRINFO, &info, MPFROMLONG(sizeof info));
  // Children are counted as well: four records on the top level and three under b.
  EXPECT_EQ(info.cRecords, 7u);
}

TEST_F(Container, InsertionRefusesWhatItCannotPlace) {
  TestRecord* a = add("a");
  TestRecord* child = add("child", core(a));
  TestRecord* loose = alloc("loose");
  struct Case {
    const char* what;
    TestRecord* record;
    PRECORDCORE parent;
    PRECORDCORE order;
  };
  // Each row breaks one precondition of an insertion: the record must not be inserted yet, the
  // record it follows must belong to the same parent, and the parent must itself be inserted.
  // "stray" is allocated but not inserted.
  const Case cases[] = {
      {"a record already inserted", a, nullptr, CMA_END_RECORD},
      {"after a record of another level", loose, nullptr, core(child)},
      {"under a parent that is not inserted", loose, core(alloc("stray")), CMA_END_RECORD},
  };
  for (const auto& c : cases) EXPECT_EQ(insert(c.record, c.parent, c.order), 0u) << c.what;
  TestRecord other{};
  EXPECT_EQ(insert(&other), 0u) << "a record the container did not allocate";
  // The arguments let no insertion pass and then fail one, so the first attempt below is refused
  // and the second goes through.
  pm::win::container::failInsertions(0, 1);
  EXPECT_EQ(insert(loose), 0u) << "injected failure";
  // The result is the container's new total, a and its child plus the new record. The refused
  // attempts have left loose usable.
  EXPECT_EQ(insert(loose), 2u + 1u) << "works again afterwards";
  EXPECT_THAT(order(), ElementsAre("a", "a/child", "loose"));
}

TEST_F(Container, RemovalFreesRecordsAndTheirChildren) {
  TestRecord* a = add("a");
  add("a1", core(a));
  TestRecord* b = add("b");
  // Counts the blocks while a, its child and b are all alive; both later comparisons are measured
  // from this number.
  const auto before = pm::arenaStats().liveBlocks;

  PRECORDCORE which[] = {core(a)};
  // The result is the number of records left, here b alone. a's child goes with it although the
  // array names just the parent.
  EXPECT_EQ(static_cast<LONG>(
                LONGFROMMR(send(XT_ID_CNR, CM_REMOVERECORD, which, MPFROM2SHORT(1, CMA_FREE | CMA_INVALIDATE)))),
            1);
  EXPECT_EQ(pm::arenaStats().liveBlocks, before - 2) << "a and its child are freed";
  EXPECT_THAT(order(), ElementsAre("b"));
  EXPECT_EQ(static_cast<LONG>(LONGFROMMR(send(XT_ID_CNR, CM_REMOVERECORD, which, MPFROM2SHORT(1, CMA_FREE)))), -1)
      << "a freed record is not taken for one of the container's";

  // Removed without freeing: it can be freed, or inserted again.
  PRECORDCORE bOnly[] = {core(b)};
  // Without CMA_FREE the record leaves the container but its memory stays, which is why b may be
  // inserted again below and the count of blocks is not changed.
  send(XT_ID_CNR, CM_REMOVERECORD, bOnly, MPFROM2SHORT(1, CMA_INVALIDATE));
  EXPECT_THAT(order(), IsEmpty());
  EXPECT_EQ(insert(b), 1u);
  EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_FREERECORD, bOnly, MPFROMLONG(1))), FALSE)
      << "inserted records are not freed";
  // Count 0 removes everything.
  add("c");
  EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE))), 0u);
  // a, its child and b were in the starting count and are now gone. c was allocated after it and
  // freed again, so it does not show in the difference.
  EXPECT_EQ(pm::arenaStats().liveBlocks, before - 3);
}

TEST_F(Container, RecordsAndColumnsTheControlDoesNotHoldAreRefusedByEveryMessage) {
  add("kept");
  TestRecord* freed = add("freed");
  PRECORDCORE gone[] = {core(freed)};
  send(XT_ID_CNR, CM_REMOVERECORD, gone, MPFROM2SHORT(1, CMA_FREE));
  TestRecord foreign{};
  FIELDINFO foreignField{};
  // Tries a pointer whose memory the container has released and one it did not allocate. Neither
  // may be taken for a record, whatever the message.
  for (PRECORDCORE bad : {core(freed), core(&foreign)}) {
    PRECORDCORE array[] = {bad};
    RECTL rc{};
    QUERYRECORDRECT q{sizeof q, bad, FALSE, CMA_TEXT};
    CNREDITDATA ed{sizeof ed, cnr(), bad, nullptr, nullptr, 0, 0};
    SEARCHSTRING ss{sizeof ss, "kept", TRUE, FALSE, CV_TEXT};
    // Every message has its own way of refusing: FALSE for most requests, null where a record is
    // asked for and -1 for a removal, because 0 there would mean that no records are left.
    EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_SETRECORDEMPHASIS, bad, MPFROM2SHORT(TRUE, CRA_SELECTED))), FALSE);
    EXPECT_EQ(send(XT_ID_CNR, CM_QUERYRECORD, bad, MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)), nullptr);
    EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_INVALIDATERECORD, array, MPFROM2SHORT(1, CMA_TEXTCHANGED))), FALSE);
    EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_QUERYRECORDRECT, &rc, &q)), FALSE);
    EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_EXPANDTREE, bad)), FALSE);
    EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_OPENEDIT, &ed)), FALSE);
    EXPECT_EQ(send(XT_ID_CNR, CM_SEARCHSTRING, &ss, bad), nullptr);
    EXPECT_EQ(send(XT_ID_CNR, CM_QUERYRECORDEMPHASIS, bad, MPFROMSHORT(CRA_SELECTED)), nullptr);
    EXPECT_EQ(static_cast<LONG>(LONGFROMMR(send(XT_ID_CNR, CM_REMOVERECORD, array, MPFROM2SHORT(1, CMA_FREE)))), -1);
    EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_FREERECORD, array, MPFROMLONG(1))), FALSE);
  }
  FIELDINFOINSERT fii{sizeof fii, CMA_END_FIELD, TRUE, 1};
  // An insertion of columns answers with a count, so a refusal is 0, while freeing and
  // CM_SETCNRINFO answer FALSE.
  EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_INSERTDETAILFIELDINFO, &foreignField, &fii)), 0u);
  PFIELDINFO fields[] = {&foreignField};
  EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_FREEDETAILFIELDINFO, fields, MPFROMLONG(1))), FALSE);
  CNRINFO ci{};
  ci.pFieldInfoLast = &foreignField;
  EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_PFIELDINFOLAST))), FALSE);
  // None of the refused messages has disturbed the record that was there.
  EXPECT_THAT(order(), ElementsAre("kept"));
}

TEST_F(Container, EachViewShowsItsTextAsLastToldOfAChange) {
  TestRecord* r = add("alpha");
  const HWND c = cnr();
  struct Case {
    ULONG view;
    const char* shown;
  };
  // The same record has a text of its own for the icon and name views, told apart by a prefix. The
  // text and tree views both show the plain text.
  for (const auto& k :
       {Case{CV_ICON, "icon:alpha"}, Case{CV_NAME, "name:alpha"}, Case{CV_TEXT, "alpha"}, Case{CV_TREE, "alpha"}})
    EXPECT_EQ(pm::driver::shownText(c, core(r), k.view), k.shown) << k.view;

  std::snprintf(r->text, sizeof r->text, "beta");
  // The container shows the text it took over earlier. A change written into the record's buffer
  // becomes visible through CM_INVALIDATERECORD with CMA_TEXTCHANGED.
  EXPECT_EQ(pm::driver::shownText(c, core(r), CV_TEXT), "alpha") << "not redrawn yet";
  PRECORDCORE which[] = {core(r)};
  EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_INVALIDATERECORD, which, MPFROM2SHORT(1, CMA_TEXTCHANGED))), TRUE);
  EXPECT_EQ(pm::driver::shownText(c, core(r), CV_TEXT), "beta");

  setView(CV_TEXT);
  EXPECT_EQ(pm::driver::records(c).front().text, "beta");

  // Bitmap records show their bitmap instead of the icon.
  r->core.hptrIcon = 7;
  r->core.hbmBitmap = 9;
  // The two handles are plain numbers to be recognised again in the driver's answer. The message
  // tells the container of them, just as it does for a changed text.
  send(XT_ID_CNR, CM_INVALIDATERECORD, which, MPFROM2SHORT(1, CMA_TEXTCHANGED));
  EXPECT_EQ(pm::driver::records(c).front().icon, 7u);
  setView(CV_ICON | CA_DRAWBITMAP);
  // With CA_DRAWBITMAP the icon is reported as 0 even though hptrIcon is still 7, so one of the
  // two is shown at a time.
  EXPECT_EQ(pm::driver::records(c).front().icon, 0u);
  EXPECT_EQ(pm::driver::records(c).front().bitmap, 9u);
}

TEST_F(Container, DetailsColumnsShowFieldsOfTheRecord) {
  auto* first = static_cast<FIELDINFO*>(PVOIDFROMMP(send(XT_ID_CNR, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(2))));
  ASSERT_NE(first, nullptr);
  // Fetched before the assignment to the first column, which overwrites the whole structure, link
  // included, and puts this pointer back as the next one. Without it the chain of two would be
  // lost.
  FIELDINFO* second = first->pNextFieldInfo;
  ASSERT_NE(second, nullptr);
  char title1[] = "Name", title2[] = "Number";
  *first = FIELDINFO{sizeof(FIELDINFO), 0x8E11, 0x10014, title1, kColumnOffset, nullptr, second, 200};
  second->flData = CFA_ULONG | CFA_RIGHT;
  second->pTitleData = title2;
  second->offStruct = kNumberOffset;
  FIELDINFOINSERT fii{sizeof fii, CMA_END_FIELD, TRUE, 2};
  EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_INSERTDETAILFIELDINFO, first, &fii)), 2u);

  TestRecord* r = add("row");
  CNRINFO ci{};
  ci.flWindowAttr = 0xA608;  // details view, centred title with a separator, column headings
  ci.pszCnrTitle = "Notebook Page Definitions";
  // The first column is the last one left of the split bar. It has to be inserted before this
  // message, as a column the container does not hold is refused.
  ci.pFieldInfoLast = first;
  ci.xVertSplitbar = 200;
  send(XT_ID_CNR, CM_SETCNRINFO, &ci,
       MPFROMLONG(CMA_FLWINDOWATTR | CMA_CNRTITLE | CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR));

  // The attributes are given above as one number, so they are checked here by name: the details
  // view, the centred title with its separator and the column headings.
  const ULONG attrs = pm::driver::windowAttributes(cnr());
  EXPECT_EQ(attrs & CV_VIEWMASK, CV_DETAIL);
  EXPECT_EQ(attrs & (CA_CONTAINERTITLE | CA_TITLESEPARATOR | CA_TITLECENTER | CA_DETAILSVIEWTITLES),
            CA_CONTAINERTITLE | CA_TITLESEPARATOR | CA_TITLECENTER | CA_DETAILSVIEWTITLES);
  EXPECT_EQ(pm::driver::containerTitle(cnr()), "Notebook Page Definitions");
  EXPECT_THAT(pm::driver::columnTitles(cnr()), ElementsAre("Name", "Number"));
  // offStruct decides where in the record a column reads. The first column gets a string from
  // there, the second a ULONG that is shown in decimal digits.
  EXPECT_EQ(pm::driver::shownColumn(cnr(), core(r), 0), "name:row");
  EXPECT_EQ(pm::driver::shownColumn(cnr(), core(r), 1), std::to_string(r->number));
  // The line lies below the title and the headings, where a click finds it.
  RECTL line{}, win{};
  QUERYRECORDRECT q{sizeof q, core(r), FALSE, CMA_TEXT};
  send(XT_ID_CNR, CM_QUERYRECORDRECT, &line, &q);
  WinQueryWindowRect(cnr(), &win);
  // Two strips of CNR_TITLE_HEIGHT lie above the first line, one for the container title and one
  // for the headings. Leaving out either attribute would move the line up by one strip.
  EXPECT_EQ(line.yTop, win.yTop - 2 * CNR_TITLE_HEIGHT);
  pm::driver::selectRecord(dlg_, XT_ID_CNR, core(r));
  EXPECT_NE(core(r)->flRecordAttr & CRA_SELECTED, 0u);

  CNRINFO back{};
  send(XT_ID_CNR, CM_QUERYCNRINFO, &back, MPFROMLONG(sizeof back));
  EXPECT_EQ(back.cFields, 2u);
  EXPECT_EQ(back.pFieldInfoLast, first);
  EXPECT_EQ(back.xVertSplitbar, 200);

  // Removing and freeing the columns leaves the records without column texts.
  EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_REMOVEDETAILFIELDINFO, nullptr, MPFROM2SHORT(0, CMA_FREE))), 0u);
  EXPECT_THAT(pm::driver::columnTitles(cnr()), IsEmpty());
  // The record stays in the container; what it loses is its list of column texts.
  EXPECT_THAT(pm::driver::records(cnr()).front().columns, IsEmpty());
}

TEST_F(Container, ClicksSelectOneRecordAtATimeAndReportEachChange) {
  TestRecord* a = add("a");
  TestRecord* b = add("b");
  pm::driver::selectRecord(dlg_, XT_ID_CNR, core(a));
  pm::driver::selectRecord(dlg_, XT_ID_CNR, core(b));
  // The cursor (4) moves before the selection (1) does, and within each of the two the old record
  // is switched off before the new one is switched on. The first click has nothing to switch off.
  EXPECT_THAT(take(), ElementsAre("emphasis a 4 on", "emphasis a 1 on", "emphasis a 4 off", "emphasis b 4 on",
                                  "emphasis a 1 off", "emphasis b 1 on"));
  auto sel =
      static_cast<RECORDCORE*>(send(XT_ID_CNR, CM_QUERYRECORDEMPHASIS, CMA_FIRST_RECORD, MPFROMSHORT(CRA_SELECTED)));
  EXPECT_EQ(nameOf(sel), "b");
  // Asking on from the record just found gives null, which shows that b is the sole selected one.
  EXPECT_EQ(send(XT_ID_CNR, CM_QUERYRECORDEMPHASIS, sel, MPFROMSHORT(CRA_SELECTED)), nullptr);

  // Emphasis set by code follows the same single-selection rule.
  send(XT_ID_CNR, CM_SETRECORDEMPHASIS, core(a), MPFROM2SHORT(TRUE, CRA_SELECTED));
  // Code selects a without a click, and b loses its selection just as it would have done by mouse.
  EXPECT_EQ(core(b)->flRecordAttr & CRA_SELECTED, 0u);
  pm::driver::selectRecord(dlg_, XT_ID_CNR, nullptr);  // white space changes nothing
  EXPECT_NE(core(a)->flRecordAttr & CRA_SELECTED, 0u);

  // A multiple-selection container toggles.
  TestRecord* m1 = add("m1", nullptr, CMA_END_RECORD, XT_ID_CNR2);
  TestRecord* m2 = add("m2", nullptr, CMA_END_RECORD, XT_ID_CNR2);
  pm::driver::selectRecord(dlg_, XT_ID_CNR2, core(m1));
  pm::driver::selectRecord(dlg_, XT_ID_CNR2, core(m2));
  // The second click on m1 takes its selection away again and leaves m2 as it was.
  pm::driver::selectRecord(dlg_, XT_ID_CNR2, core(m1));
  EXPECT_EQ(core(m1)->flRecordAttr & CRA_SELECTED, 0u);
  EXPECT_NE(core(m2)->flRecordAttr & CRA_SELECTED, 0u);
  EXPECT_THAT(failures_, IsEmpty());
}

TEST_F(Container, ExtendedSelectionClicksSelectOnlyTheRecordCodeMayAddMore) {
  // Must differ from the ids of the dialog's other controls, since the helpers and the driver find
  // the container by it.
  constexpr USHORT kId = 12;
  const HWND ext = WinCreateWindow(dlg_, WC_CONTAINER, "", CCS_EXTENDSEL | WS_VISIBLE, 0, 0, 200, 200, dlg_, HWND_TOP,
                                   kId, nullptr, nullptr);
  ASSERT_NE(ext, 0u);
  TestRecord* a = add("a", nullptr, CMA_END_RECORD, kId);
  TestRecord* b = add("b", nullptr, CMA_END_RECORD, kId);
  pm::driver::selectRecord(dlg_, kId, core(a));
  pm::driver::selectRecord(dlg_, kId, core(b));
  EXPECT_EQ(core(a)->flRecordAttr & CRA_SELECTED, 0u);
  EXPECT_NE(core(b)->flRecordAttr & CRA_SELECTED, 0u);
  // Setting the emphasis by message adds a to the selection and leaves b selected, unlike the
  // click before it and unlike the single-selection container.
  send(kId, CM_SETRECORDEMPHASIS, core(a), MPFROM2SHORT(TRUE, CRA_SELECTED));
  EXPECT_NE(core(a)->flRecordAttr & CRA_SELECTED, 0u);
  EXPECT_NE(core(b)->flRecordAttr & CRA_SELECTED, 0u);
  WinDestroyWindow(ext);
}

TEST_F(Container, DoubleClicksContextMenusAndKeysNameTheRecord) {
  TestRecord* a = add("a");
  add("b");
  pm::driver::openRecord(dlg_, XT_ID_CNR, core(a));
  pm::driver::openRecord(dlg_, XT_ID_CNR, nullptr);
  pm::driver::recordContextMenu(dlg_, XT_ID_CNR, core(a));
  pm::driver::recordContextMenu(dlg_, XT_ID_CNR, nullptr);
  auto events = take();
  std::erase_if(events, [](const std::string& e) { return e.rfind("emphasis", 0) == 0; });
  // Without a record the driver acts on white space, and the owner is told of an event with no
  // record, written as "-".
  EXPECT_THAT(events, ElementsAre("enter a mouse", "enter - mouse", "context a", "context -"));

  pm::driver::pressOnRecord(dlg_, XT_ID_CNR, core(a), VK_RIGHT);  // b stands right of a in the icon view
  // With no record given, the key goes to wherever the cursor is. The right arrow before it has
  // moved the cursor from a to b, so both this key and the next report b.
  pm::driver::pressOnRecord(dlg_, XT_ID_CNR, nullptr, VK_NEWLINE);
  pm::driver::pressOnRecord(dlg_, XT_ID_CNR, nullptr, VK_F1);
  events = take();
  std::erase_if(events, [](const std::string& e) { return e.rfind("emphasis", 0) == 0; });
  EXPECT_THAT(events, ElementsAre("enter b key", "help b"));
  EXPECT_THAT(failures_, IsEmpty());
}

TEST_F(Container, TheDriverRefusesRecordsThatAreNotThere) {
  TestRecord* loose = alloc("loose");
  // The record is allocated but not inserted, so the driver has nothing to click on. It reports a
  // failure instead of sending input, as the empty event list at the end confirms.
  pm::driver::selectRecord(dlg_, XT_ID_CNR, core(loose));
  WinShowWindow(cnr(), FALSE);
  pm::driver::openRecord(dlg_, XT_ID_CNR, nullptr);
  ASSERT_EQ(failures_.size(), 2u);
  EXPECT_THAT(failures_[0], ::testing::HasSubstr("not in the container"));
  // The order of the two messages follows the order of the calls: the missing record first, then
  // the hidden window.
  EXPECT_THAT(failures_[1], ::testing::HasSubstr("hidden or disabled"));
  EXPECT_THAT(take(), IsEmpty());
}

TEST_F(Container, SearchByPrefixOrWholeTextWithOrWithoutCase) {
  for (const char* t : {"Alpha", "alphabet", "Beta", "ALPHA"}) add(t);
  struct Case {
    const char* text;
    bool prefix;
    bool caseSensitive;
    const char* found;
  };
  // The records are searched in their order and the first match wins, so "alpha" as a prefix finds
  // "Alpha" although "ALPHA" would match as well. With case observed, "ALPHA" passes over "Alpha"
  // and reaches the fourth record. An empty prefix matches the first record.
  const Case cases[] = {
      {"alpha", true, false, "Alpha"}, {"alphab", true, false, "alphabet"}, {"ALPHA", false, true, "ALPHA"},
      {"alpha", false, true, "-"},     {"beta", false, false, "Beta"},      {"gamma", true, false, "-"},
      {"", true, false, "Alpha"},
  };
  for (const auto& c : cases) {
    SEARCHSTRING ss{sizeof ss, c.text, c.prefix, c.caseSensitive, CV_TEXT};
    EXPECT_EQ(nameOf(static_cast<RECORDCORE*>(send(XT_ID_CNR, CM_SEARCHSTRING, &ss, CMA_FIRST_RECORD))), c.found)
        << c.text << " prefix " << c.prefix << " case " << c.caseSensitive;
  }
  // From behind a record; the name view searches the names.
  SEARCHSTRING ss{sizeof ss, "alpha", TRUE, FALSE, CV_TEXT};
  auto first = static_cast<RECORDCORE*>(send(XT_ID_CNR, CM_SEARCHSTRING, &ss, CMA_FIRST_RECORD));
  // The search starts behind the record given, so it does not find "Alpha" a second time.
  EXPECT_EQ(nameOf(static_cast<RECORDCORE*>(send(XT_ID_CNR, CM_SEARCHSTRING, &ss, first))), "alphabet");
  SEARCHSTRING byName{sizeof byName, "NAME:BETA", FALSE, FALSE, CV_NAME};
  EXPECT_EQ(nameOf(static_cast<RECORDCORE*>(send(XT_ID_CNR, CM_SEARCHSTRING, &byName, CMA_FIRST_RECORD))), "Beta");
}

// A negative result puts a first. The numbers are compared rather than subtracted, because the
// difference of two ULONG values wraps below zero and need not fit in a SHORT.
SHORT byNumberDescending(PRECORDCORE a, PRECORDCORE b, PVOID) {
  const ULONG x = reinterpret_cast<TestRecord*>(a)->number, y = reinterpret_cast<TestRecord*>(b)->number;
  return static_cast<SHORT>(x > y ? -1 : x < y ? 1 : 0);
}

SHORT byText(PRECORDCORE a, PRECORDCORE b, PVOID) {
  return static_cast<SHORT>(
      std::strcmp(reinterpret_cast<TestRecord*>(a)->text, reinterpret_cast<TestRecord*>(b)->text));
}

TEST_F(Container, CustomSortOrdersEachLevelAndPlacesNewRecords) {
  TestRecord* p = add("p");
  add("p1", core(p));
  add("p2", core(p));
  add("q");
  EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_SORTRECORD, reinterpret_cast<void*>(&byNumberDescending), nullptr)), TRUE);
  // Each level is sorted by itself: p2 comes before p1, but both stay under p. q was added last
  // and has the higher number, so it leads.
  EXPECT_THAT(order(), ElementsAre("q", "p", "p/p2", "p/p1"));

  CNRINFO ci{};
  ci.pSortRecord = byText;
  send(XT_ID_CNR, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_PSORTRECORD));
  add("m", nullptr, CMA_FIRST_RECORD);  // the sort decides, not the order asked for
  add("z");
  add("a");
  // Setting the function does not sort the records already there: q still stands before p, and p2
  // before p1. Each new record goes in front of the first one that sorts behind it, m before q and
  // a before m, while z finds none and goes to the end.
  EXPECT_THAT(order(), ElementsAre("a", "m", "q", "p", "p/p2", "p/p1", "z"));
}

TEST_F(Container, TreeViewShowsChildrenOfExpandedRecordsOnly) {
  TestRecord* p = add("p");
  add("p1", core(p));
  add("q");
  setView(CV_TREE);
  RECTL rc{};
  QUERYRECORDRECT q{sizeof q, nullptr, FALSE, CMA_TEXT};
  q.pRecord = core(p);
  EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_QUERYRECORDRECT, &rc, &q)), TRUE);
  // A child can be reached by CM_QUERYRECORD although its parent is collapsed. The rectangle query
  // is what tells whether it is on view.
  q.pRecord = reinterpret_cast<PRECORDCORE>(
      send(XT_ID_CNR, CM_QUERYRECORD, core(p), MPFROM2SHORT(CMA_FIRSTCHILD, CMA_ITEMORDER)));
  EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_QUERYRECORDRECT, &rc, &q)), FALSE) << "collapsed";

  pm::driver::selectRecord(dlg_, XT_ID_CNR, core(p));
  // Keys go to the window with the focus, and the container applies them to the record under its
  // cursor. The click on p set that cursor, so both steps have to come before the plus key.
  WinSetFocus(HWND_DESKTOP, cnr());
  pm::driver::sendKey(KC_CHAR, '+', 0);
  EXPECT_THAT(take(), ::testing::Contains("expand p"));
  // The same query as before, for the same child, now succeeds because its parent is expanded.
  EXPECT_EQ(LONGFROMMR(send(XT_ID_CNR, CM_QUERYRECORDRECT, &rc, &q)), TRUE);
  pm::driver::openRecord(dlg_, XT_ID_CNR, q.pRecord);
  EXPECT_THAT(take(), ::testing::Contains("enter p1 mouse"));
}

TEST_F(Container, DirectEditingStoresTheTextUnlessTheRecordIsReadOnly) {
  setView(CV_TEXT);
  TestRecord* r = add("old");
  pm::driver::editRecordText(dlg_, XT_ID_CNR, core(r), "new");
  // The owner is asked for room before the text is stored: 4 bytes for "new" and its terminating
  // zero. The end of the edit is reported last, when the new text is in place.
  EXPECT_THAT(take(), ElementsAre("beginedit old", "realloc 4", "endedit new"));
  EXPECT_STREQ(r->text, "new");
  EXPECT_EQ(pm::driver::shownText(cnr(), core(r), CV_TEXT), "new");

  // The owner may refuse the new text: nothing is written.
  owner_.reallocAgrees = false;
  pm::driver::editRecordText(dlg_, XT_ID_CNR, core(r), "refused");
  EXPECT_STREQ(r->text, "new");
  // Clears the events of the refused edit, so that the empty list at the end covers the read-only
  // case alone.
  take();

  core(r)->flRecordAttr |= CRA_RECORDREADONLY;
  pm::driver::editRecordText(dlg_, XT_ID_CNR, core(r), "again");
  // One failure in all: the driver counts an edit of a read-only record as a failure, but not an
  // edit whose new text the owner turned down.
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_THAT(failures_[0], ::testing::HasSubstr("read-only"));
  EXPECT_THAT(take(), IsEmpty());
}

TEST_F(Container, CreationCanBeMadeToFailAndOwnerPaintingIsOffered) {
  // Lets no creation pass and fails the next one. The identical call after it succeeds, which
  // shows that the failure came from the injection and not from the arguments.
  pm::win::container::failCreations(0, 1);
  EXPECT_EQ(WinCreateWindow(dlg_, WC_CONTAINER, "Sample Container", 0, 10, 10, 100, 100, dlg_, HWND_TOP, 3002, nullptr,
                            nullptr),
            0u);
  const HWND made = WinCreateWindow(dlg_, WC_CONTAINER, "Sample Container", 0, 10, 10, 100, 100, dlg_, HWND_TOP, 3002,
                                    nullptr, nullptr);
  ASSERT_NE(made, 0u);
  EXPECT_FALSE(WinIsWindowVisible(made)) << "created hidden";

  // With owner-painted background, painting offers CM_PAINTBACKGROUND to the control itself.
  static int painted = 0;
  // Both variables are static because the window procedure must be a plain function pointer, so
  // its lambda can capture nothing.
  static PFNWP previous = nullptr;
  previous = WinSubclassWindow(made, [](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == CM_PAINTBACKGROUND) {
      ++painted;
      return MRFROMLONG(FALSE);
    }
    // All other messages go on to the container's own procedure; without this the CM_SETCNRINFO
    // and WM_PAINT sent below would not reach it.
    return previous(h, msg, mp1, mp2);
  });
  CNRINFO ci{};
  ci.flWindowAttr = CV_ICON | CA_OWNERPAINTBACKGROUND;
  WinSendMsg(made, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_FLWINDOWATTR));
  WinSendMsg(made, WM_PAINT, nullptr, nullptr);
  // The control sends CM_PAINTBACKGROUND to itself, which is why subclassing the container sees
  // it. One painting gives one offer.
  EXPECT_EQ(painted, 1);
  WinDestroyWindow(made);
}

}  // namespace
