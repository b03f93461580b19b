// The value set: its grid from the template, item kinds and attributes,
// selection by code and by a person, and swatches dragged out of it.
#include "cnr_fixture.h"

using namespace xt;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using ValueSet = CnrTest;
using pm::driver::DragPlan;

// The row goes in the low half and the column in the high half, the layout that the cell messages
// below expect. Both count from 1, so row 0 or column 0 names no cell.
MPARAM at(USHORT row, USHORT col) { return MPFROM2SHORT(row, col); }

TEST_F(ValueSet, TheTemplateTextGivesTheGridAndTheStyleTheItemKind) {
  EXPECT_EQ(LONGFROMMR(send(XT_ID_VALUESET, VM_QUERYMETRICS, MPFROMSHORT(VMA_GRID))), LONGFROMMR(MRFROM2SHORT(9, 2)));
  EXPECT_EQ(LONGFROMMR(send(XT_ID_VALUESET, VM_QUERYITEMATTR, at(9, 2))), VIA_COLORINDEX);
  // Row 10 is one past the nine rows, and the query answers zero, which no kind of item gives.
  EXPECT_EQ(send(XT_ID_VALUESET, VM_QUERYITEMATTR, at(10, 1)), nullptr);
  // Creation data wins over the text; none at all gives one item.
  VSCDATA cd{sizeof cd, 3, 4};
  // The text and the creation data disagree on purpose: 9x2 against 3 rows by 4 columns. The
  // metrics must come back as 3 and 4, and VS_RGB must set the kind of the items.
  const HWND made = WinCreateWindow(dlg_, WC_VALUESET, "9x2", VS_RGB, 0, 0, 40, 30, dlg_, HWND_TOP, 99, &cd, nullptr);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(made, VM_QUERYMETRICS, MPFROMSHORT(VMA_GRID), nullptr)),
            LONGFROMMR(MRFROM2SHORT(3, 4)));
  EXPECT_EQ(LONGFROMMR(WinSendMsg(made, VM_QUERYITEMATTR, at(1, 1), nullptr)), VIA_RGB);
  WinDestroyWindow(made);
  const HWND plain = WinCreateWindow(dlg_, WC_VALUESET, "", 0, 0, 0, 40, 30, dlg_, HWND_TOP, 98, nullptr, nullptr);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(plain, VM_QUERYMETRICS, MPFROMSHORT(VMA_GRID), nullptr)),
            LONGFROMMR(MRFROM2SHORT(1, 1)));
  WinDestroyWindow(plain);
}

TEST_F(ValueSet, ItemsHoldValuesOrTextsByKind) {
  // As a ULONG, -2 is 0xFFFFFFFE, so reading it back also shows that the upper 16 bits of a value
  // are kept.
  EXPECT_EQ(LONGFROMMR(send(XT_ID_VALUESET, VM_SETITEM, at(2, 1), MPFROMLONG(static_cast<ULONG>(-2)))), TRUE);
  EXPECT_EQ(LONGFROMMR(send(XT_ID_VALUESET, VM_QUERYITEM, at(2, 1))), static_cast<ULONG>(-2));
  // Item 0 shows its name: switched to text, then given the text.
  send(XT_ID_VALUESET, VM_SETITEMATTR, at(1, 1), MPFROM2SHORT(VIA_TEXT, TRUE));
  char text[] = "Default";
  send(XT_ID_VALUESET, VM_SETITEM, at(1, 1), text);
  text[0] = 'X';  // the control keeps its own copy
  // Four bytes hold three characters and the terminator, so "Default" comes back as "Def". The
  // result is still 7, the full length, from which a caller can tell that the text was cut.
  char buffer[4] = {};
  VSTEXT vt{buffer, sizeof buffer};
  EXPECT_EQ(LONGFROMMR(send(XT_ID_VALUESET, VM_QUERYITEM, at(1, 1), &vt)), 7u);
  EXPECT_STREQ(buffer, "Def");
  EXPECT_EQ(LONGFROMMR(send(XT_ID_VALUESET, VM_QUERYITEMATTR, at(1, 1))), VIA_TEXT);
  // Other attributes come and go without touching the kind.
  send(XT_ID_VALUESET, VM_SETITEMATTR, at(1, 1), MPFROM2SHORT(VIA_DRAGGABLE | VIA_DISABLED, TRUE));
  // The second half of the parameter says whether the named attributes are set or cleared.
  // Clearing VIA_DISABLED alone must leave VIA_DRAGGABLE, set in the same call, in place.
  send(XT_ID_VALUESET, VM_SETITEMATTR, at(1, 1), MPFROM2SHORT(VIA_DISABLED, FALSE));
  EXPECT_EQ(LONGFROMMR(send(XT_ID_VALUESET, VM_QUERYITEMATTR, at(1, 1))), ULONG{VIA_TEXT | VIA_DRAGGABLE});
  struct Bad {
    USHORT row, col;
  };
  // Each pair lies just outside the 9 by 2 grid: row 0, column 0, row 10 and column 3. One bad
  // coordinate is enough for a refusal, even when the other is in range.
  for (auto b : {Bad{0, 1}, Bad{1, 0}, Bad{10, 1}, Bad{1, 3}})
    EXPECT_EQ(LONGFROMMR(send(XT_ID_VALUESET, VM_SETITEM, at(b.row, b.col), MPFROMLONG(1))), FALSE)
        << b.row << "," << b.col;
}

TEST_F(ValueSet, SelectionByCodeAndByAPersonReportsTheCell) {
  EXPECT_EQ(LONGFROMMR(send(XT_ID_VALUESET, VM_SELECTITEM, at(3, 2))), TRUE);
  EXPECT_EQ(LONGFROMMR(send(XT_ID_VALUESET, VM_QUERYSELECTEDITEM)), LONGFROMMR(MRFROM2SHORT(3, 2)));
  // Cell 0,0 is refused, and the event list checked below has no entry for it.
  EXPECT_EQ(LONGFROMMR(send(XT_ID_VALUESET, VM_SELECTITEM, at(0, 0))), FALSE);
  pm::driver::chooseValueSetItem(dlg_, XT_ID_VALUESET, 9, 1);
  WinSetFocus(HWND_DESKTOP, item(XT_ID_VALUESET));
  pm::driver::sendKey(KC_VIRTUALKEY, 0, VK_RIGHT);
  pm::driver::sendKey(KC_VIRTUALKEY, 0, VK_DOWN);  // the last row: stays
  pm::driver::openValueSetItem(dlg_, XT_ID_VALUESET, 1, 1);
  // Selection by code is reported too, hence the first entry. Right goes from 9,1 to 9,2, Down on
  // the last row adds nothing, and opening 1,1 first selects the cell and then enters it.
  EXPECT_THAT(take(), ElementsAre("select 3,2", "select 9,1", "select 9,2", "select 1,1", "venter 1,1"));

  send(XT_ID_VALUESET, VM_SETITEMATTR, at(4, 1), MPFROM2SHORT(VIA_DISABLED, TRUE));
  pm::driver::chooseValueSetItem(dlg_, XT_ID_VALUESET, 4, 1);
  // An ASSERT, because the next line reads element 0 and must not run on an empty list.
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_THAT(failures_[0], ::testing::HasSubstr("disabled"));
  EXPECT_THAT(take(), IsEmpty());
}

TEST_F(ValueSet, ASwatchDraggedOntoAButtonCarriesItsIndex) {
  for (USHORT col = 1; col <= 2; ++col)
    for (USHORT row = 1; row <= 9; ++row)
      send(XT_ID_VALUESET, VM_SETITEMATTR, at(row, col), MPFROM2SHORT(VIA_DRAGGABLE, TRUE));
  const HWND target = item(XT_ID_TARGET);
  // These are static because a lambda converts to a plain window procedure only when it captures
  // nothing, and static locals can be used without a capture.
  static ULONG droppedId = 0;
  static bool typeOk = false;
  static PFNWP previous = nullptr;
  previous = WinSubclassWindow(target, [](HWND h, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    auto* info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
    if (msg == DM_DRAGOVER) {
      const PDRAGITEM it = DrgQueryDragitemPtr(info, 0);
      // The target accepts only a single item with the expected type, rendering and move support.
      // A swatch that describes itself wrongly is turned down here, so it also fails the check on
      // where it was dropped.
      typeOk = DrgQueryDragitemCount(info) == 1 && DrgVerifyType(it, "COLORINDEX") &&
               DrgVerifyRMF(it, "DRM_ITEMID", "DRF_ULONG") && (it->fsSupportedOps & DO_MOVEABLE);
      return MRFROMLONG(typeOk ? 0x200001 : 2);
    }
    if (msg == DM_DROP) {
      // The id is read before the drag information is freed. The string handles go next, while the
      // items that name them still exist, and the structure itself goes last.
      droppedId = DrgQueryDragitemPtr(info, 0)->ulItemID;
      DrgDeleteDraginfoStrHandles(info);
      DrgFreeDraginfo(info);
      return nullptr;
    }
    return previous(h, msg, mp1, mp2);
  });
  const auto result = pm::driver::dragValueSetItem(dlg_, XT_ID_VALUESET, 3, 2, DragPlan().over(target, 4, 4).drop());
  EXPECT_EQ(result.droppedOn, target);
  EXPECT_TRUE(typeOk);
  // Items are numbered from 0 down each column: nine for the first column plus two rows above row
  // 3 make 11.
  EXPECT_EQ(droppedId, 3u + 9u * 2u - 10u);
  EXPECT_THAT(take(), ElementsAre("vinitdrag 3,2"));

  // Items that are not draggable start nothing; no item accepts drops.
  send(XT_ID_VALUESET, VM_SETITEMATTR, at(1, 1), MPFROM2SHORT(VIA_DRAGGABLE, FALSE));
  EXPECT_FALSE(pm::driver::dragValueSetItem(dlg_, XT_ID_VALUESET, 1, 1, DragPlan().drop()).started);
  // Cell 2,1 is still draggable, so this drag does start. It is the value set, as the target, that
  // answers DOR_NODROP, and the drop then lands on no window.
  const auto back =
      pm::driver::dragValueSetItem(dlg_, XT_ID_VALUESET, 2, 1, DragPlan().overItem(item(XT_ID_VALUESET), 5, 1).drop());
  EXPECT_EQ(back.droppedOn, 0u);
  EXPECT_THAT(back.answers, ElementsAre(LONGFROMMR(MRFROM2SHORT(DOR_NODROP, DO_DEFAULT))));
  // Puts the button's own procedure back before the dialog is torn down, so that its last messages
  // do not pass through the lambda.
  WinSubclassWindow(target, previous);
  EXPECT_THAT(failures_, IsEmpty());
}

}  // namespace
