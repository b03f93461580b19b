// Drag and drop: the modal drag played from the driver's plan, the
// container's translation into CN_ notifications, drops on plain windows,
// and the drag information blocks, string handles and their checks.
#include "cnr_fixture.h"

using namespace xt;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using DragDrop = CnrTest;
using pm::driver::DragPlan;

// Drags are played from a DragPlan by dragRecord, which returns what the drag did: whether it
// started, where it dropped and how each step was answered. The container's notifications reach an
// owner that logs them as short strings, and take() hands over that log and empties it, so a test
// reads only what came since its last call. Blocks and string handles have live counts, compared
// before and after to show that the receiving side freed them. The last two tests call the Drg
// functions directly, with no window taking part.
PRECORDCORE core(TestRecord* r) { return &r->core; }

TEST_F(DragDrop, ARecordDroppedOnAnotherReachesTheOwnerWithItsId) {
  TestRecord* a = add("a");
  TestRecord* b = add("b");
  owner_.dragImage = 17;
  // The count is compared with this earlier value and not with zero, so blocks alive before the
  // drag do not matter.
  const auto blocks = pm::win::drag::liveDraginfos();
  const auto result = pm::driver::dragRecord(dlg_, XT_ID_CNR, core(a),
                                             DragPlan().overRecord(cnr(), core(a)).overRecord(cnr(), core(b)).drop());
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.droppedOn, cnr());
  EXPECT_EQ(result.image, 17u);
  EXPECT_EQ(result.itemCount, 1u);
  // Over the dragged record itself the drop is refused, over b it is allowed.
  EXPECT_THAT(result.answers, ElementsAre(LONGFROMMR(MRFROM2SHORT(DOR_NODROP, DO_DEFAULT)),
                                          LONGFROMMR(MRFROM2SHORT(DOR_DROP, DO_UNKNOWN))));
  auto events = take();
  // ElementsAre wants the exact list, so the emphasis changes a drag also causes must go first.
  std::erase_if(events, [](const std::string& e) { return e.rfind("emphasis", 0) == 0; });
  EXPECT_THAT(events,
              ElementsAre("initdrag a", "dragover a", "dragover b", "drop b item " + std::to_string(a->number)));
  EXPECT_EQ(pm::win::drag::liveDraginfos(), blocks) << "the target freed the block";
  EXPECT_THAT(failures_, IsEmpty());
}

TEST_F(DragDrop, ARefusedDropOrACancelEndsWithoutADrop) {
  TestRecord* a = add("a");
  add("b");
  struct Case {
    const char* what;
    DragPlan plan;
  };
  const Case cases[] = {
      {"dropped on itself", DragPlan().overRecord(cnr(), core(a)).drop()},
      {"dropped on white space", DragPlan().overRecord(cnr(), nullptr).drop()},
      {"cancelled over a record", DragPlan().overRecord(cnr(), nullptr).cancel()},
      {"the plan just ends", DragPlan().overRecord(cnr(), core(a))},
  };
  // Both counts are taken once around the loop, so a block or handle left over by any of the four
  // cases shows at the end.
  const auto blocks = pm::win::drag::liveDraginfos();
  const auto strings = pm::win::drag::liveStrHandles();
  for (const auto& c : cases) {
    // Reset for each case, or the first drag's true would satisfy the check for all later ones.
    owner_.freedAfterDrag = false;
    const auto result = pm::driver::dragRecord(dlg_, XT_ID_CNR, core(a), c.plan);
    EXPECT_TRUE(result.started) << c.what;
    EXPECT_EQ(result.droppedOn, 0u) << c.what;
    EXPECT_TRUE(owner_.freedAfterDrag) << c.what;
    auto events = take();
    EXPECT_THAT(events, Contains("dragleave")) << c.what;
    // With position 0, rfind looks only at the start of the string, so 0 means the event begins
    // with "drop ".
    for (const auto& e : events) EXPECT_NE(e.rfind("drop ", 0), 0u) << c.what << ": " << e;
  }
  EXPECT_EQ(pm::win::drag::liveDraginfos(), blocks);
  EXPECT_EQ(pm::win::drag::liveStrHandles(), strings);
}

TEST_F(DragDrop, MovingToAnotherWindowLeavesTheFirstAndF1AsksForDropHelp) {
  TestRecord* a = add("a");
  add("other", nullptr, CMA_END_RECORD, XT_ID_CNR2);
  const HWND target = item(XT_ID_TARGET);
  std::vector<ULONG> seen;
  // A window procedure is a plain function pointer, so the lambda can capture nothing and reaches
  // the log and the previous procedure through statics.
  static std::vector<ULONG>* log = nullptr;
  static PFNWP previous = nullptr;
  log = &seen;
  previous = WinSubclassWindow(target, [](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    // This relies on the DM_ numbers lying between DM_DROPHELP and DM_DROP; messages in that range
    // are answered here and never reach the previous procedure.
    if (msg >= DM_DROPHELP && msg <= DM_DROP) {
      log->push_back(msg);
      if (msg == DM_DROP) {
        // The target of a drop releases the block. The string handles are found through the block,
        // so they go first.
        DrgDeleteDraginfoStrHandles(static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)));
        DrgFreeDraginfo(static_cast<PDRAGINFO>(PVOIDFROMMP(mp1)));
      }
      return msg == DM_DRAGOVER ? MRFROMLONG(0x200001) : nullptr;
    }
    return previous(h, msg, mp1, mp2);
  });
  const auto result =
      pm::driver::dragRecord(dlg_, XT_ID_CNR, core(a), DragPlan().overRecord(cnr(), core(a)).over(target, 5, 5).help());
  EXPECT_EQ(result.droppedOn, 0u);
  EXPECT_THAT(seen, ElementsAre(DM_DRAGOVER, DM_DROPHELP));
  auto events = take();
  EXPECT_THAT(events, Contains("dragleave")) << "the container was left";

  // The subclass still logs into this same vector, so the first drag's messages must be cleared
  // before the second is judged.
  seen.clear();
  const auto dropped = pm::driver::dragRecord(dlg_, XT_ID_CNR, core(a), DragPlan().over(target, 5, 5).drop());
  EXPECT_EQ(dropped.droppedOn, target);
  EXPECT_THAT(seen, ElementsAre(DM_DRAGOVER, DM_DROP));
  EXPECT_THAT(dropped.answers, ElementsAre(0x200001u));
  // The log pointer refers to a local vector, so the procedure is taken off before the vector goes
  // out of scope.
  WinSubclassWindow(target, previous);
}

TEST_F(DragDrop, TheOperationAndDropPositionReachTheTarget) {
  TestRecord* a = add("a");
  TestRecord* b = add("b");
  static USHORT operation = 0;
  static PRECORDCORE dropTarget = nullptr;
  static PFNWP previous = nullptr;
  // The container notifies its owner, the dialog, so the subclass sits there. It copies the
  // operation and record before passing the message on, because the owner's handling of the drop
  // may free the block.
  previous = WinSubclassWindow(dlg_, [](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == CN_DROP) {
      const auto* n = static_cast<const CNRDRAGINFO*>(PVOIDFROMMP(mp2));
      operation = n->pDragInfo->usOperation;
      dropTarget = n->pRecord;
    }
    return previous(h, msg, mp1, mp2);
  });
  pm::driver::dragRecord(dlg_, XT_ID_CNR, core(a), DragPlan().operation(DO_COPY).overRecord(cnr(), core(b)).drop());
  EXPECT_EQ(operation, DO_COPY);
  EXPECT_EQ(dropTarget, core(b));
  WinSubclassWindow(dlg_, previous);
}

TEST_F(DragDrop, AnOwnerThatCannotReadTheDragInformationBeeps) {
  TestRecord* a = add("a");
  TestRecord* b = add("b");
  // Makes the next DrgAccessDraginfo fail once, which here is the one the owner makes during the
  // drag.
  pm::win::drag::failAccess(1);
  pm::driver::clearJournal();
  const auto result = pm::driver::dragRecord(dlg_, XT_ID_CNR, core(a), DragPlan().overRecord(cnr(), core(b)).drop());
  EXPECT_EQ(result.droppedOn, 0u);
  EXPECT_THAT(pm::driver::beeps(), ElementsAre(std::pair<ULONG, ULONG>{5500, 50}));
}

TEST_F(DragDrop, AGestureOnWhiteSpaceStartsNoDragAndAnUnscriptedDragIsReported) {
  add("a");
  owner_.startDrags = true;
  // A null record stands for white space. The owner still hears "initdrag -", but even with
  // startDrags set no drag begins.
  const auto result = pm::driver::dragRecord(dlg_, XT_ID_CNR, nullptr, DragPlan().drop());
  EXPECT_FALSE(result.started);
  EXPECT_THAT(take(), ElementsAre("initdrag -"));

  // A drag started by code with nobody steering it: reported, nothing dropped.
  PDRAGINFO info = DrgAllocDraginfo(1);
  // DrgDrag returns 0 for no target and leaves the block with its caller; the successful free at
  // the end of the test proves it was still live.
  EXPECT_EQ(DrgDrag(cnr(), info, nullptr, 0, VK_BUTTON2, nullptr), 0u);
  // An assertion and not an expectation, since the next line indexes the first element.
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_THAT(failures_[0], ::testing::HasSubstr("no drag is scripted"));
  EXPECT_TRUE(DrgFreeDraginfo(info));
}

TEST_F(DragDrop, InsideAModalDialogTheDropIsFollowedByThePostedMove) {
  Owner owner;
  owner.moveOnDrop = true;
  std::vector<std::string> orderSeen;
  // The handler is registered first and runs while WinDlgBox is inside its modal loop, so all the
  // steps on the dialog have to be in it.
  pm::driver::onDialog(XT_DLG_FORM, [&](pm::driver::Window& w) {
    const HWND outer = dlg_;
    dlg_ = w.hwnd();  // the helpers below work on the modal dialog
    TestRecord* a = add("a");
    add("b");
    TestRecord* c = add("c");
    const auto result = pm::driver::dragRecord(w, XT_ID_CNR, core(a), DragPlan().overRecord(cnr(), core(c)).drop());
    EXPECT_EQ(result.droppedOn, cnr());
    // The owner only posts the move when the drop arrives, so the order is read after the queue
    // has run: a, b, c with a dropped on c becomes b, c, a. It is copied out because the dialog is
    // gone once WinDlgBox returns.
    pm::win::dispatchPending();
    orderSeen = order();
    // Put back before OK ends the modal dialog, so the fixture's helpers do not keep a dead
    // window.
    dlg_ = outer;
    w.click(XT_ID_OK);
  });
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, FormProc, module(), XT_DLG_FORM, &owner), 1u);
  EXPECT_THAT(orderSeen, ElementsAre("b", "c", "a"));
  EXPECT_THAT(owner.events, Contains("moved a"));
  EXPECT_THAT(failures_, IsEmpty());
}

TEST_F(DragDrop, DragInformationBlocksAreCheckedOnEveryUse) {
  EXPECT_EQ(DrgAllocDraginfo(0), nullptr);
  PDRAGINFO info = DrgAllocDraginfo(2);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(DrgQueryDragitemCount(info), 2u);
  EXPECT_EQ(info->usOperation, DO_DEFAULT);
  EXPECT_NE(DrgQueryDragitemPtr(info, 1), nullptr);
  // Items count from 0, so a block of two has items 0 and 1, and index 2 gives null.
  EXPECT_EQ(DrgQueryDragitemPtr(info, 2), nullptr);
  EXPECT_TRUE(DrgAccessDraginfo(info));
  pm::win::drag::failAccess(1);
  EXPECT_FALSE(DrgAccessDraginfo(info));
  EXPECT_TRUE(DrgAccessDraginfo(info));
  EXPECT_TRUE(DrgFreeDraginfo(info));
  // A freed block is refused, never read.
  EXPECT_FALSE(DrgFreeDraginfo(info));
  EXPECT_FALSE(DrgAccessDraginfo(info));
  EXPECT_EQ(DrgQueryDragitemCount(info), 0u);
  EXPECT_EQ(DrgQueryDragitemPtr(info, 0), nullptr);
  // A block that DrgAllocDraginfo did not hand out is refused too, although its memory is
  // perfectly readable.
  DRAGINFO fake{};
  EXPECT_FALSE(DrgAccessDraginfo(&fake));
}

TEST_F(DragDrop, TypesAndRenderingFormatsAreVerified) {
  DRAGITEM item{};
  item.hstrType = DrgAddStrHandle("COLORINDEX,Plain Text");
  // The second group is a cross product: each mechanism in the first brackets pairs with each
  // format in the second, giving DRM_OS2FILE with DRF_TEXT and DRM_PRINT with DRF_TEXT.
  item.hstrRMF = DrgAddStrHandle("<DRM_ITEMID,DRF_ULONG>,(DRM_OS2FILE,DRM_PRINT)x(DRF_TEXT)");
  char name[8];
  // Eight bytes hold seven characters and the terminating zero. The full length is 10 + 1 + 10 =
  // 21.
  EXPECT_EQ(DrgQueryStrName(item.hstrType, sizeof name, name), 7u) << "cut to the buffer";
  EXPECT_STREQ(name, "COLORIN");
  EXPECT_EQ(DrgQueryStrNameLen(item.hstrType), 21u);

  EXPECT_TRUE(DrgVerifyType(&item, "COLORINDEX"));
  EXPECT_TRUE(DrgVerifyType(&item, "Plain Text"));
  // Entries are compared whole, so a leading part of one does not match.
  EXPECT_FALSE(DrgVerifyType(&item, "COLORIND"));
  // The true type is the first entry of the list; later ones satisfy only DrgVerifyType.
  EXPECT_TRUE(DrgVerifyTrueType(&item, "COLORINDEX"));
  EXPECT_FALSE(DrgVerifyTrueType(&item, "Plain Text"));
  struct Case {
    const char* mech;
    const char* fmt;
    bool ok;
  };
  // A null mechanism or format matches any. DRM_ITEMID with DRF_TEXT fails although both names
  // occur, because no single pair joins them.
  const Case cases[] = {
      {"DRM_ITEMID", "DRF_ULONG", true}, {"DRM_ITEMID", "DRF_TEXT", false}, {"DRM_PRINT", "DRF_TEXT", true},
      {"DRM_OS2FILE", nullptr, true},    {nullptr, "DRF_ULONG", true},      {"DRM_DDE", nullptr, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DrgVerifyRMF(&item, c.mech, c.fmt) != FALSE, c.ok)
        << (c.mech ? c.mech : "*") << " " << (c.fmt ? c.fmt : "*");
  // The native format is the first pair alone, so the print pair fails here although DrgVerifyRMF
  // accepts it.
  EXPECT_TRUE(DrgVerifyNativeRMF(&item, "<DRM_ITEMID,DRF_ULONG>"));
  EXPECT_FALSE(DrgVerifyNativeRMF(&item, "<DRM_PRINT,DRF_TEXT>"));

  EXPECT_TRUE(DrgDeleteStrHandle(item.hstrType));
  EXPECT_FALSE(DrgDeleteStrHandle(item.hstrType));
  EXPECT_EQ(DrgQueryStrNameLen(item.hstrType), 0u);
  EXPECT_TRUE(DrgDeleteStrHandle(item.hstrRMF));
}

}  // namespace
