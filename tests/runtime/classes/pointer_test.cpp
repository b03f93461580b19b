// ZPointerHandler shows its pointer while the mouse moves over its window.
#include <gtest/gtest.h>

#include <utility>

#include "classes_fixture.h"
#include "classes_test_ids.h"
#include "uiclass/iexception.h"
#include "ztclass/zhandlers.h"

namespace {

using classes_test::ClientTest;
using PointerHandler = ClientTest;

// Checks which pointer appears when the mouse moves over a window with the handler attached, and
// who destroys that pointer. Each test attaches a handler, moves the mouse through the driver and
// compares the journal of pointer changes with the expected handles. Ownership is probed with
// WinDestroyPointer, which fails once the handle is already destroyed. This helper passes FALSE to
// get the shared system pointer, not a copy, so handles compare equal between calls.
HPOINTER systemPointer(LONG id) { return WinQuerySysPointer(HWND_DESKTOP, id, FALSE); }

TEST_F(PointerHandler, WithoutAPointerTheWindowShowsItsOwn) {
  ZPointerHandler handler;
  handler.handleEventsFor(client.get());
  EXPECT_FALSE(handler.pointer().isValid());
  pm::driver::moveMouseOver(clientHandle);
  EXPECT_EQ(pm::driver::pointerChanges(), std::vector<HPOINTER>{systemPointer(SPTR_ARROW)});
  // Asking the handler directly shows that it returns false without a pointer, leaving the message
  // unhandled.
  IEvent query(client.get(), WM_CONTROLPOINTER);
  EXPECT_FALSE(handler.controlPointer(query));
}

TEST_F(PointerHandler, ShowsTheSystemPointerOrTheLoadedOne) {
  ZPointerHandler handler;
  handler.handleEventsFor(client.get());
  handler.setPointer(ISystemPointerHandle::wait);
  EXPECT_EQ(handler.pointer(), IPointerHandle(systemPointer(SPTR_WAIT)));
  pm::driver::moveMouseOver(clientHandle);

  handler.setPointer(IResourceId(CT_POINTER, classes_test::testLibrary()));
  const IPointerHandle loaded = handler.pointer();
  EXPECT_TRUE(loaded.isValid());
  EXPECT_NE(loaded, IPointerHandle(systemPointer(SPTR_WAIT)));
  pm::driver::moveMouseOver(clientHandle);
  // The two moves gave one entry each, in order: first the wait pointer, then the loaded one.
  EXPECT_EQ(pm::driver::pointerChanges(), (std::vector<HPOINTER>{systemPointer(SPTR_WAIT), loaded}));

  IEvent query(client.get(), WM_CONTROLPOINTER);
  EXPECT_TRUE(handler.controlPointer(query));
  EXPECT_EQ(LONGFROMMR(query.result()), loaded.asUnsigned());

  // The load has to succeed before the old pointer is given up, otherwise the handler would be
  // left without one.
  EXPECT_THROW(handler.setPointer(IResourceId(999, classes_test::testLibrary())), IResourceNotFound);
  EXPECT_EQ(handler.pointer(), loaded) << "a failed load keeps the pointer";
  handler.setPointer(ISystemPointerHandle::arrow);
  EXPECT_FALSE(WinDestroyPointer(loaded)) << "the loaded pointer was destroyed when it was replaced";
}

TEST_F(PointerHandler, AGivenPointerStaysTheCallersAndCopiesShareTheLoadedOne) {
  // TRUE asks for a copy of the system pointer, which the caller owns and must destroy.
  IPointerHandle mine(WinQuerySysPointer(HWND_DESKTOP, SPTR_MOVE, TRUE));
  {
    ZPointerHandler handler(&mine);
    EXPECT_EQ(handler.pointer(), mine);
    handler.handleEventsFor(client.get());
    pm::driver::moveMouseOver(clientHandle);
    EXPECT_EQ(pm::driver::pointerChanges().back(), mine.asHPOINTER());
  }
  EXPECT_TRUE(WinDestroyPointer(mine)) << "the caller's copy was left alone";

  IPointerHandle loaded;
  {
    // Held by unique_ptr so that the original can be destroyed while its copies still exist.
    auto original = std::make_unique<ZPointerHandler>();
    original->setPointer(IResourceId(CT_POINTER, classes_test::testLibrary()));
    loaded = original->pointer();
    original->handleEventsFor(client.get());
    ZPointerHandler copy(*original);
    EXPECT_EQ(copy.pointer(), loaded);
    EXPECT_TRUE(copy.windows().empty()) << "a copy handles no window until attached";
    ZPointerHandler assigned;
    assigned = copy;
    original.reset();  // the copies keep the pointer alive
    copy.handleEventsFor(client.get());
    // Drops the earlier entries, so the comparison below sees the change from this one move only.
    pm::driver::clearJournal();
    pm::driver::moveMouseOver(clientHandle);
    EXPECT_EQ(pm::driver::pointerChanges(), std::vector<HPOINTER>{loaded});
    EXPECT_EQ(assigned.pointer(), loaded);
  }
  // Both copies ended with the block. The local handle does not count as a holder, so the pointer
  // is already gone.
  EXPECT_FALSE(WinDestroyPointer(loaded)) << "the last holder destroyed it";
}

}  // namespace
