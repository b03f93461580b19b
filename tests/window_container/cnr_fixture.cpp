/*
 * Runs a test dialog whose procedure logs control notifications as short strings and answers
 * drags, so that tests can compare what an owner saw. The Owner given to WinLoadDlg arrives with
 * WM_INITDLG and is kept in the window's user pointer, where later messages find it. WM_CONTROL is
 * split by control id among container, value set, spin button and slider handling. The resource
 * module is registered once, while each test loads its own dialog and uses the helpers to build,
 * insert and list records.
 */
#include "cnr_fixture.h"

#include <cstdio>
#include <cstring>

#include "pm/modules.h"
#include "testsupport/window_system.h"

namespace xt {

namespace {

HAB hab = 0;
HMODULE hmodTest = 0;

std::string pair(USHORT row, USHORT col) { return std::to_string(row) + "," + std::to_string(col); }

// CN_INITDRAG / VN_INITDRAG: one item, the designers' way.
void startDrag(HWND source, Owner& owner, ULONG itemId, const char* type, const char* rmf, USHORT ops) {
  PDRAGINFO info = DrgAllocDraginfo(1);
  DRAGITEM item{};
  item.hwndItem = source;
  item.ulItemID = itemId;
  item.hstrType = DrgAddStrHandle(type);
  item.hstrRMF = DrgAddStrHandle(rmf);
  item.fsSupportedOps = ops;
  DrgSetDragitem(info, &item, sizeof item, 0);
  DRAGIMAGE image{sizeof(DRAGIMAGE), 0, owner.dragImage, 0, 0, DRG_ICON, 0, 0};
  // DrgDrag returns only when the drag is over, so CN_DRAGOVER and CN_DROP can reach this same
  // owner while startDrag is still waiting.
  owner.dragResult = DrgDrag(source, info, &image, 1, VK_BUTTON2, nullptr);
  // A null result means that no target took the drop, so the source still has to free the drag
  // data. After a drop the target does it, as CN_DROP does below.
  if (!owner.dragResult) {
    // The string handles are found through the drag info, so they must be deleted before it is
    // freed.
    DrgDeleteDraginfoStrHandles(info);
    owner.freedAfterDrag = DrgFreeDraginfo(info) != FALSE;
  }
}

// What mp2 points to depends on the code, a record for some and a structure for others, so each
// case casts it itself. Only CN_DRAGOVER and CN_REALLOCPSZ return an answer that matters to the
// container.
MRESULT containerNote(HWND hwnd, Owner& owner, USHORT code, MPARAM mp2) {
  auto& ev = owner.events;
  switch (code) {
    case CN_ENTER: {
      const auto* n = static_cast<const NOTIFYRECORDENTER*>(PVOIDFROMMP(mp2));
      ev.push_back("enter " + nameOf(n->pRecord) + (n->fKey ? " key" : " mouse"));
      return nullptr;
    }
    case CN_CONTEXTMENU:
      ev.push_back("context " + nameOf(static_cast<RECORDCORE*>(PVOIDFROMMP(mp2))));
      return nullptr;
    case CN_HELP:
      ev.push_back("help " + nameOf(static_cast<RECORDCORE*>(PVOIDFROMMP(mp2))));
      return nullptr;
    case CN_EMPHASIS: {
      const auto* n = static_cast<const NOTIFYRECORDEMPHASIS*>(PVOIDFROMMP(mp2));
      // The mask tells which attributes changed and the record holds their new state, so a masked
      // bit that is still set means on.
      const bool on = (n->pRecord->flRecordAttr & n->fEmphasisMask) != 0;
      ev.push_back("emphasis " + nameOf(n->pRecord) + " " + std::to_string(n->fEmphasisMask) + (on ? " on" : " off"));
      return nullptr;
    }
    case CN_INITDRAG: {
      const auto* n = static_cast<const CNRDRAGINIT*>(PVOIDFROMMP(mp2));
      ev.push_back("initdrag " + nameOf(n->pRecord));
      // Over white space there is no record: the event is logged with "-" and no drag starts.
      if (owner.startDrags && n->pRecord)
        startDrag(n->hwndCnr, owner, reinterpret_cast<TestRecord*>(n->pRecord)->number, "COLUMNS",
                  "<DRM_ITEMID,DRF_ULONG>", DO_MOVEABLE);
      return nullptr;
    }
    case CN_DRAGOVER: {
      const auto* n = static_cast<const CNRDRAGINFO*>(PVOIDFROMMP(mp2));
      ev.push_back("dragover " + nameOf(n->pRecord));
      if (!n->pRecord) return MRFROM2SHORT(DOR_NEVERDROP, 0);
      // The items may be read only after access to the drag info has been granted.
      if (!DrgAccessDraginfo(n->pDragInfo)) {
        DosBeep(5500, 50);
        return MRFROM2SHORT(DOR_NODROP, 0);
      }
      const PDRAGITEM item = DrgQueryDragitemPtr(n->pDragInfo, 0);
      // startDrag put the record's number into ulItemID, so equal numbers mean that the record is
      // over itself. DOR_NODROP refuses just this position, and a later one can still accept.
      if (item->ulItemID == reinterpret_cast<TestRecord*>(n->pRecord)->number)
        return MRFROM2SHORT(DOR_NODROP, DO_DEFAULT);
      return MRFROM2SHORT(DOR_DROP, DO_UNKNOWN);
    }
    case CN_DROP: {
      const auto* n = static_cast<const CNRDRAGINFO*>(PVOIDFROMMP(mp2));
      const PDRAGITEM item = DrgQueryDragitemPtr(n->pDragInfo, 0);
      ev.push_back("drop " + nameOf(n->pRecord) + " item " + std::to_string(item ? item->ulItemID : 0));
      // Posted, not sent, so the record moves only after this notification has returned. The
      // item's number travels by value because the drag info is freed below.
      if (owner.moveOnDrop && item)
        WinPostMsg(WinQueryWindow(hwnd, QW_OWNER), kMoveRecord, n->pRecord, MPFROMLONG(item->ulItemID));
      DrgDeleteDraginfoStrHandles(n->pDragInfo);
      DrgFreeDraginfo(n->pDragInfo);
      return nullptr;
    }
    case CN_DRAGLEAVE:
      ev.push_back("dragleave");
      return nullptr;
    case CN_DROPHELP:
      ev.push_back("drophelp");
      return nullptr;
    case CN_BEGINEDIT:
      ev.push_back("beginedit " + nameOf(static_cast<const CNREDITDATA*>(PVOIDFROMMP(mp2))->pRecord));
      return nullptr;
    case CN_REALLOCPSZ: {
      const auto* ed = static_cast<const CNREDITDATA*>(PVOIDFROMMP(mp2));
      ev.push_back("realloc " + std::to_string(ed->cbText));
      // The text lives in a fixed buffer inside the record, so agreeing allocates nothing: a
      // cbText of 32 is accepted and 33 refused.
      return MRFROMLONG(owner.reallocAgrees && ed->cbText <= sizeof(TestRecord::text));
    }
    case CN_ENDEDIT:
      ev.push_back("endedit " + nameOf(static_cast<const CNREDITDATA*>(PVOIDFROMMP(mp2))->pRecord));
      return nullptr;
    case CN_EXPANDTREE:
      ev.push_back("expand " + nameOf(static_cast<RECORDCORE*>(PVOIDFROMMP(mp2))));
      return nullptr;
    case CN_SCROLL: {
      const auto* n = static_cast<const NOTIFYSCROLL*>(PVOIDFROMMP(mp2));
      ev.push_back(std::string("scroll ") + (n->fScroll == CMA_VERTICAL ? "v " : "h ") + std::to_string(n->lScrollInc));
      return nullptr;
    }
    default:
      (void)hwnd;
      return nullptr;  // focus changes and the rest are not recorded
  }
}

MRESULT valueSetNote(HWND vs, Owner& owner, USHORT code, MPARAM mp2) {
  switch (code) {
    case VN_SELECT:
      owner.events.push_back("select " + pair(SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)));
      return nullptr;
    case VN_ENTER:
      owner.events.push_back("venter " + pair(SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)));
      return nullptr;
    case VN_INITDRAG: {
      const auto* n = static_cast<const VSDRAGINIT*>(PVOIDFROMMP(mp2));
      owner.events.push_back("vinitdrag " + pair(n->usRow, n->usColumn));
      // Turns the one-based row and column into a zero-based index that runs down columns of nine:
      // row 1, column 1 gives 0, row 9, column 1 gives 8 and row 1, column 2 gives 9.
      const ULONG index = n->usRow + 9u * n->usColumn - 10u;
      if (owner.startDrags)
        startDrag(vs, owner, index, "COLORINDEX", "<DRM_ITEMID,DRF_ULONG>", DO_COPYABLE | DO_MOVEABLE);
      return nullptr;
    }
    default:
      return nullptr;
  }
}

const char* spinCode(USHORT code) {
  switch (code) {
    case SPBN_UPARROW:
      return "up";
    case SPBN_DOWNARROW:
      return "down";
    case SPBN_ENDSPIN:
      return "end";
    case SPBN_CHANGE:
      return "change";
    case SPBN_SETFOCUS:
      return "setfocus";
    case SPBN_KILLFOCUS:
      return "killfocus";
    default:
      return "?";
  }
}

}  // namespace

std::string nameOf(const RECORDCORE* r) {
  // The cast works because RECORDCORE is the first member of TestRecord. Pass only records
  // allocated with the extra bytes, as alloc does.
  return r ? std::string(reinterpret_cast<const TestRecord*>(r)->text) : std::string("-");
}

MRESULT FormProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* owner = static_cast<Owner*>(WinQueryWindowPtr(hwnd, QWL_USER));
  switch (msg) {
    case WM_INITDLG:
      WinSetWindowPtr(hwnd, QWL_USER, mp2);
      // FALSE leaves setting the initial focus to the system.
      return MRFROMLONG(FALSE);
    case WM_CONTROL: {
      // A control may notify while the dialog is still being built, before WM_INITDLG has stored
      // the owner.
      if (!owner) return nullptr;
      const USHORT id = SHORT1FROMMP(mp1), code = SHORT2FROMMP(mp1);
      const HWND control = WinWindowFromID(hwnd, id);
      if (id == XT_ID_CNR || id == XT_ID_CNR2) return containerNote(control, *owner, code, mp2);
      if (id == XT_ID_VALUESET) return valueSetNote(control, *owner, code, mp2);
      if (id == XT_ID_SPIN || id == XT_ID_SPIN_ARRAY || id == XT_ID_SPIN_MASTER) {
        if (code != SPBN_SETFOCUS && code != SPBN_KILLFOCUS)
          owner->events.push_back("spin " + std::to_string(id) + " " + spinCode(code));
        return nullptr;
      }
      // Any control id not matched above ends up here and is read as a slider.
      if (code == SLN_CHANGE || code == SLN_SLIDERTRACK)
        owner->events.push_back(std::string(code == SLN_CHANGE ? "slide " : "track ") +
                                std::to_string(LONGFROMMP(mp2)));
      return nullptr;
    }
    case kMoveRecord: {
      // The designers' move: find the dragged record by its number, take it
      // out and insert it directly after the target.
      const HWND cnr = WinWindowFromID(hwnd, XT_ID_CNR);
      auto* r =
          static_cast<PRECORDCORE>(WinSendMsg(cnr, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
      // Ends at the record with the dragged number or at null, in which case nothing is moved.
      while (r && reinterpret_cast<TestRecord*>(r)->number != LONGFROMMP(mp2))
        r = static_cast<PRECORDCORE>(WinSendMsg(cnr, CM_QUERYRECORD, r, MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)));
      if (!r) return nullptr;
      PRECORDCORE which[] = {r};
      // Without CMA_FREE the record is only taken out and its memory stays valid, so the same
      // record can be inserted again below.
      WinSendMsg(cnr, CM_REMOVERECORD, which, MPFROM2SHORT(1, CMA_INVALIDATE));
      // The target from mp1 is the record to insert after, and the null parent puts the moved
      // record at the top level.
      RECORDINSERT ri{sizeof ri, static_cast<PRECORDCORE>(PVOIDFROMMP(mp1)), nullptr, TRUE, CMA_TOP, 1};
      WinSendMsg(cnr, CM_INSERTRECORD, r, &ri);
      if (owner) owner->events.push_back("moved " + nameOf(r));
      return nullptr;
    }
    case WM_COMMAND:
      // Other commands stop here too, because WinDefDlgProc would dismiss the dialog on them.
      if (SHORT1FROMMP(mp1) == XT_ID_OK) WinDismissDlg(hwnd, 1);
      return nullptr;
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

HMODULE CnrTest::module() { return hmodTest; }

void CnrTest::SetUpTestSuite() {
  hab = zttest::windowSystem();
  // Each suite derived from this fixture runs this set-up, so the check keeps the module from
  // being registered twice.
  if (!hmodTest) hmodTest = pm::modules::registerModule("ZTCNRTST", {}, cnrTestResources());
}

void CnrTest::SetUp() {
  ASSERT_NE(hmodTest, NULLHANDLE);
  // Driver failures are collected in failures_ for the test to examine. The callback captures this
  // fixture, so the session must not outlive it.
  session_ = std::make_unique<pm::driver::Session>([this](const std::string& m) { failures_.push_back(m); });
  dlg_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, FormProc, hmodTest, XT_DLG_FORM, &owner_);
  ASSERT_NE(dlg_, NULLHANDLE) << "error " << WinGetLastError(hab);
  // Forgets what the controls reported while the dialog was loading, so that each test starts with
  // an empty log.
  owner_.events.clear();
}

void CnrTest::TearDown() {
  // Also runs when SetUp stopped early, so the dialog may be missing. It is destroyed while the
  // driver session still exists.
  if (dlg_) WinDestroyWindow(dlg_);
  session_.reset();
}

TestRecord* CnrTest::alloc(const char* text, USHORT id) {
  // Asks for the bytes that TestRecord has beyond RECORDCORE; without them the writes below would
  // run past the record.
  auto* r = static_cast<TestRecord*>(PVOIDFROMMP(send(id, CM_ALLOCRECORD, MPFROMLONG(kExtra), MPFROMLONG(1))));
  if (!r) return nullptr;
  std::snprintf(r->text, sizeof r->text, "%s", text);
  // Longer texts are cut to fit: 32 bytes less the terminator and the five characters of the
  // prefix leave 26 for the text.
  std::snprintf(r->name, sizeof r->name, "name:%s", text);
  std::snprintf(r->icon, sizeof r->icon, "icon:%s", text);
  // The pointers lead into the record's own buffers, so the strings live exactly as long as the
  // record.
  r->core.pszText.set(r->text);
  r->core.pszName.set(r->name);
  r->core.pszIcon.set(r->icon);
  r->core.pszTree.set(r->text);
  r->column.set(r->name);
  // Counts on across tests, so compare with r->number and not with a fixed value. Starting at 1
  // leaves 0 for the missing item in the drop log.
  static ULONG next = 1;
  r->number = next++;
  return r;
}

// With a count above 1, r must be the first of a chain linked through the record headers. The
// result is the number of records in the container, or 0 on failure.
ULONG CnrTest::insert(TestRecord* r, PRECORDCORE parent, PRECORDCORE order, USHORT id, ULONG count) {
  RECORDINSERT ri{sizeof(RECORDINSERT), order, parent, TRUE, CMA_TOP, count};
  return LONGFROMMR(send(id, CM_INSERTRECORD, r ? &r->core : nullptr, &ri));
}

TestRecord* CnrTest::add(const char* text, PRECORDCORE parent, PRECORDCORE order, USHORT id) {
  TestRecord* r = alloc(text, id);
  if (r && insert(r, parent, order, id) == 0) return nullptr;
  return r;
}

void CnrTest::setView(ULONG attrs, USHORT id) {
  CNRINFO ci{};
  ci.cb = sizeof ci;
  ci.flWindowAttr = attrs;
  // The mask limits the change to the window attributes, so the zeros in the other fields of ci
  // are ignored.
  send(id, CM_SETCNRINFO, &ci, MPFROMLONG(CMA_FLWINDOWATTR));
}

std::vector<std::string> CnrTest::order(USHORT id) {
  std::vector<std::string> out;
  std::vector<std::string> path;
  for (const auto& v : pm::driver::records(item(id))) {
    // Cuts the path back to the ancestors of this record, which relies on parents being listed
    // before their children. Depths 0, 1, 0 for a, b, c give "a", "a/b" and "c".
    path.resize(static_cast<std::size_t>(v.depth));
    std::string full;
    for (const auto& p : path) full += p + "/";
    out.push_back(full + nameOf(v.record));
    path.push_back(nameOf(v.record));
  }
  return out;
}

}  // namespace xt
