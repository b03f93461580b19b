// The window system's message numbers: the window and direct-manipulation
// messages carry the numbers the runtime library's window handler keys on,
// and no control message, help message or other core message shares a number
// with one of them (or with any other message).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pm/gpi.h"
#include "pm/win.h"
#include "pm/win_container.h"
#include "pm/win_controls.h"
#include "pm/win_dragdrop.h"
#include "pm/win_slider.h"
#include "pm/win_spinbutton.h"
#include "pm/win_valueset.h"

namespace {

// Pairs a message's spelling with its value, so a failed expectation can print the name beside the
// number. The name points at a string literal made by MSG, which lives for the whole run, so
// copies of this struct never dangle.
struct Numbered {
  const char* name;
  ULONG number;
};

// The # operator takes the argument as it is written, before macro expansion, while the second use
// expands to the value in the headers. MSG(WM_MOVE) therefore gives the text "WM_MOVE" and its
// number even where the name is itself a macro. The braces do not allow a narrowing conversion, so
// a constant that does not fit ULONG fails to compile.
#define MSG(name) \
  Numbered { #name, name }

// The messages the window handler dispatches on, with the numbers it expects.
struct Expected {
  // The number in here comes from the headers.
  Numbered message;
  // This number is typed by hand in the table below. It must stay a literal: written in terms of
  // the header's constant it would always agree with it, and the comparison would prove nothing.
  ULONG expected;
};

// Builds the table on the first call and hands the same vector to all three tests. Being a local
// static, it does not depend on the order in which globals of different source files are
// initialised.
const std::vector<Expected>& handlerMessages() {
  // The tests do not depend on the order of the rows, but they do depend on each message having
  // one row: a repeated row would fail the uniqueness test, since its number is already taken.
  // Adding or removing a row also means changing the count of 80 that the first test asserts.
  static const std::vector<Expected> table = {
      {MSG(WM_ADJUSTWINDOWPOS), 8},
      {MSG(WM_APPTERMINATENOTIFY), 46},
      {MSG(WM_BEGINDRAG), 1056},
      {MSG(WM_BEGINSELECT), 1063},
      {MSG(WM_BUTTON1MOTIONEND), 1042},
      {MSG(WM_BUTTON1MOTIONSTART), 1041},
      {MSG(WM_BUTTON2MOTIONEND), 1045},
      {MSG(WM_BUTTON2MOTIONSTART), 1044},
      {MSG(WM_BUTTON3MOTIONEND), 1048},
      {MSG(WM_BUTTON3MOTIONSTART), 1047},
      {MSG(WM_CALCVALIDRECTS), 9},
      {MSG(WM_CONTEXTMENU), 1060},
      {MSG(WM_CONTROL), 48},
      {MSG(WM_CONTROLPOINTER), 56},
      {MSG(DM_DISCARDOBJECT), 799},
      {MSG(DM_DRAGERROR), 804},
      {MSG(DM_DRAGFILECOMPLETE), 806},
      {MSG(DM_DRAGLEAVE), 813},
      {MSG(DM_DRAGOVER), 814},
      {MSG(DM_DRAGOVERNOTIFY), 801},
      {MSG(WM_DRAWITEM), 54},
      {MSG(DM_DROP), 815},
      {MSG(DM_DROPHELP), 812},
      {MSG(DM_EMPHASIZETARGET), 805},
      {MSG(DM_ENDCONVERSATION), 811},
      {MSG(WM_ENDDRAG), 1057},
      {MSG(WM_ENDSELECT), 1064},
      {MSG(WM_ERROR), 93},
      {MSG(DM_FILERENDERED), 803},
      {MSG(WM_FOCUSCHANGE), 67},
      {MSG(WM_HELP), 34},
      {MSG(WM_HITTEST), 12},
      {MSG(WM_JOURNALNOTIFY), 124},
      {MSG(WM_MATCHMNEMONIC), 61},
      {MSG(WM_MINMAXFRAME), 70},
      {MSG(WM_MOUSEMOVE), 112},
      {MSG(WM_MOVE), 6},
      {MSG(WM_NEXTMENU), 78},
      {MSG(WM_NULL), 0},
      {MSG(WM_OPEN), 1059},
      {MSG(WM_PACTIVATE), 21},
      {MSG(WM_PCONTROL), 22},
      {MSG(WM_PPAINT), 17},
      {MSG(WM_PSETFOCUS), 18},
      {MSG(WM_PSIZE), 20},
      {MSG(WM_PSYSCOLORCHANGE), 19},
      {MSG(WM_PAINT), 35},
      {MSG(WM_PRESPARAMCHANGED), 47},
      {MSG(DM_PRINTOBJECT), 800},
      {MSG(WM_QUERYACCELTABLE), 74},
      {MSG(WM_QUERYCONVERTPOS), 176},
      {MSG(WM_QUERYHELPINFO), 91},
      {MSG(WM_QUERYTRACKINFO), 76},
      {MSG(WM_QUERYWINDOWPARAMS), 11},
      {MSG(WM_REALIZEPALETTE), 94},
      {MSG(DM_RENDER), 809},
      {MSG(DM_RENDERCOMPLETE), 808},
      {MSG(DM_RENDERFILE), 802},
      {MSG(DM_RENDERPREPARE), 807},
      {MSG(WM_SEM1), 37},
      {MSG(WM_SEM2), 38},
      {MSG(WM_SEM3), 39},
      {MSG(WM_SEM4), 40},
      {MSG(WM_SETACCELTABLE), 73},
      {MSG(WM_SETFOCUS), 15},
      {MSG(WM_SETHELPINFO), 92},
      {MSG(WM_SETSELECTION), 16},
      {MSG(WM_SETWINDOWPARAMS), 10},
      {MSG(WM_SHOW), 5},
      {MSG(WM_SINGLESELECT), 1058},
      {MSG(WM_SIZE), 7},
      {MSG(WM_SUBSTITUTESTRING), 60},
      {MSG(WM_SYSCOLORCHANGE), 43},
      {MSG(WM_SYSVALUECHANGED), 45},
      {MSG(WM_TEXTEDIT), 1062},
      {MSG(WM_TIMER), 36},
      {MSG(WM_TRACKFRAME), 69},
      {MSG(WM_TRANSLATEACCEL), 75},
      {MSG(WM_UPDATEFRAME), 66},
      {MSG(WM_WINDOWPOSCHANGED), 85},
  };
  return table;
}

// Every other message a window of the stand-in can be sent.
const std::vector<Numbered>& otherMessages() {
  // These entries carry no expected number, because the tests ask only that each number is unique
  // and lies below WM_USER. A message belongs either here or in the handler table, not in both, or
  // it would be reported as sharing a number with itself. No count is asserted for this list, so a
  // newly declared message is covered only once it is added here by hand.
  static const std::vector<Numbered> list = {
      // core
      MSG(WM_CREATE),
      MSG(WM_DESTROY),
      MSG(WM_ENABLE),
      MSG(WM_ACTIVATE),
      MSG(WM_COMMAND),
      MSG(WM_SYSCOMMAND),
      MSG(WM_CLOSE),
      MSG(WM_QUIT),
      MSG(WM_INITMENU),
      MSG(WM_MENUSELECT),
      MSG(WM_MENUEND),
      MSG(WM_VSCROLL),
      MSG(WM_HSCROLL),
      MSG(WM_QUERYDLGCODE),
      MSG(WM_INITDLG),
      MSG(WM_QUERYFRAMECTLCOUNT),
      MSG(WM_BUTTON1DOWN),
      MSG(WM_BUTTON1UP),
      MSG(WM_BUTTON1DBLCLK),
      MSG(WM_BUTTON2DOWN),
      MSG(WM_BUTTON2UP),
      MSG(WM_BUTTON2DBLCLK),
      MSG(WM_CHAR),
      MSG(WM_ERASEBACKGROUND),
      // help manager
      MSG(HM_DISPLAY_HELP),
      MSG(HM_HELP_INDEX),
      MSG(HM_EXT_HELP),
      MSG(HM_HELP_CONTENTS),
      MSG(HM_KEYS_HELP),
      MSG(HM_ERROR),
      MSG(HM_SET_ACTIVE_WINDOW),
      MSG(HM_DISMISS_WINDOW),
      MSG(HM_QUERY),
      MSG(HM_SET_HELP_LIBRARY_NAME),
      MSG(HM_LOAD_HELP_TABLE),
      MSG(HM_SET_HELP_WINDOW_TITLE),
      MSG(HM_HELPSUBITEM_NOT_FOUND),
      MSG(HM_QUERY_KEYS_HELP),
      MSG(HM_INFORM),
      MSG(HM_ACTIONBAR_COMMAND),
      // static, button, entry field, list box, combination box
      MSG(SM_SETHANDLE),
      MSG(SM_QUERYHANDLE),
      MSG(BM_CLICK),
      MSG(BM_QUERYCHECKINDEX),
      MSG(BM_QUERYHILITE),
      MSG(BM_SETHILITE),
      MSG(BM_QUERYCHECK),
      MSG(BM_SETCHECK),
      MSG(BM_SETDEFAULT),
      MSG(BM_QUERYDEFAULT),
      MSG(EM_QUERYCHANGED),
      MSG(EM_QUERYSEL),
      MSG(EM_SETSEL),
      MSG(EM_SETTEXTLIMIT),
      MSG(EM_QUERYTEXTLIMIT),
      MSG(EM_CLEAR),
      MSG(EM_QUERYFIRSTCHAR),
      MSG(EM_SETFIRSTCHAR),
      MSG(EM_QUERYREADONLY),
      MSG(EM_SETREADONLY),
      MSG(EM_SETINSERTMODE),
      MSG(EM_QUERYINSERTMODE),
      MSG(EM_QUERYCURSOR),
      MSG(EM_CUT),
      MSG(EM_COPY),
      MSG(EM_PASTE),
      MSG(LM_QUERYITEMCOUNT),
      MSG(LM_INSERTITEM),
      MSG(LM_SETTOPINDEX),
      MSG(LM_DELETEITEM),
      MSG(LM_SELECTITEM),
      MSG(LM_QUERYSELECTION),
      MSG(LM_SETITEMTEXT),
      MSG(LM_QUERYITEMTEXTLENGTH),
      MSG(LM_QUERYITEMTEXT),
      MSG(LM_SETITEMHANDLE),
      MSG(LM_QUERYITEMHANDLE),
      MSG(LM_SEARCHSTRING),
      MSG(LM_SETITEMHEIGHT),
      MSG(LM_QUERYTOPINDEX),
      MSG(LM_DELETEALL),
      MSG(LM_INSERTMULTITEMS),
      MSG(CBM_SHOWLIST),
      MSG(CBM_HILITE),
      MSG(CBM_ISLISTSHOWING),
      // multi-line entry field
      MSG(MLM_SETTEXTLIMIT),
      MSG(MLM_QUERYTEXTLIMIT),
      MSG(MLM_SETFORMATRECT),
      MSG(MLM_QUERYFORMATRECT),
      MSG(MLM_SETWRAP),
      MSG(MLM_QUERYWRAP),
      MSG(MLM_SETTABSTOP),
      MSG(MLM_QUERYTABSTOP),
      MSG(MLM_SETREADONLY),
      MSG(MLM_QUERYREADONLY),
      MSG(MLM_QUERYCHANGED),
      MSG(MLM_SETCHANGED),
      MSG(MLM_QUERYLINECOUNT),
      MSG(MLM_CHARFROMLINE),
      MSG(MLM_LINEFROMCHAR),
      MSG(MLM_QUERYLINELENGTH),
      MSG(MLM_QUERYTEXTLENGTH),
      MSG(MLM_FORMAT),
      MSG(MLM_SETIMPORTEXPORT),
      MSG(MLM_IMPORT),
      MSG(MLM_EXPORT),
      MSG(MLM_DELETE),
      MSG(MLM_QUERYFORMATLINELENGTH),
      MSG(MLM_QUERYFORMATTEXTLENGTH),
      MSG(MLM_INSERT),
      MSG(MLM_SETSEL),
      MSG(MLM_QUERYSEL),
      MSG(MLM_QUERYSELTEXT),
      MSG(MLM_SETBACKCOLOR),
      MSG(MLM_QUERYBACKCOLOR),
      MSG(MLM_SETTEXTCOLOR),
      MSG(MLM_QUERYTEXTCOLOR),
      MSG(MLM_RESETUNDO),
      MSG(MLM_DISABLEREFRESH),
      MSG(MLM_ENABLEREFRESH),
      // notebook
      MSG(BKM_CALCPAGERECT),
      MSG(BKM_DELETEPAGE),
      MSG(BKM_INSERTPAGE),
      MSG(BKM_INVALIDATETABS),
      MSG(BKM_TURNTOPAGE),
      MSG(BKM_QUERYPAGECOUNT),
      MSG(BKM_QUERYPAGEID),
      MSG(BKM_QUERYPAGEDATA),
      MSG(BKM_QUERYPAGEWINDOWHWND),
      MSG(BKM_QUERYTABBITMAP),
      MSG(BKM_QUERYTABTEXT),
      MSG(BKM_SETDIMENSIONS),
      MSG(BKM_SETPAGEDATA),
      MSG(BKM_SETPAGEWINDOWHWND),
      MSG(BKM_SETSTATUSLINETEXT),
      MSG(BKM_SETTABBITMAP),
      MSG(BKM_SETTABTEXT),
      MSG(BKM_QUERYSTATUSLINETEXT),
      MSG(BKM_QUERYDIMENSIONS),
      MSG(BKM_QUERYPAGESTYLE),
      MSG(BKM_QUERYNOTEBOOKCOLORS),
      MSG(BKM_SETNOTEBOOKCOLORS),
      // menu
      MSG(MM_INSERTITEM),
      MSG(MM_DELETEITEM),
      MSG(MM_QUERYITEM),
      MSG(MM_SETITEM),
      MSG(MM_QUERYITEMCOUNT),
      MSG(MM_STARTMENUMODE),
      MSG(MM_ENDMENUMODE),
      MSG(MM_REMOVEITEM),
      MSG(MM_SELECTITEM),
      MSG(MM_QUERYSELITEMID),
      MSG(MM_QUERYITEMTEXT),
      MSG(MM_QUERYITEMTEXTLENGTH),
      MSG(MM_SETITEMHANDLE),
      MSG(MM_SETITEMTEXT),
      MSG(MM_ITEMPOSITIONFROMID),
      MSG(MM_ITEMIDFROMPOSITION),
      MSG(MM_QUERYITEMATTR),
      MSG(MM_SETITEMATTR),
      MSG(MM_ISITEMVALID),
      MSG(MM_QUERYITEMRECT),
      MSG(MM_QUERYDEFAULTITEMID),
      MSG(MM_SETDEFAULTITEMID),
      // container
      MSG(CM_ALLOCDETAILFIELDINFO),
      MSG(CM_ALLOCRECORD),
      MSG(CM_ARRANGE),
      MSG(CM_ERASERECORD),
      MSG(CM_FILTER),
      MSG(CM_FREEDETAILFIELDINFO),
      MSG(CM_FREERECORD),
      MSG(CM_HORZSCROLLSPLITWINDOW),
      MSG(CM_INSERTDETAILFIELDINFO),
      MSG(CM_INSERTRECORD),
      MSG(CM_INVALIDATEDETAILFIELDINFO),
      MSG(CM_INVALIDATERECORD),
      MSG(CM_PAINTBACKGROUND),
      MSG(CM_QUERYCNRINFO),
      MSG(CM_QUERYDETAILFIELDINFO),
      MSG(CM_QUERYDRAGIMAGE),
      MSG(CM_QUERYRECORD),
      MSG(CM_QUERYRECORDEMPHASIS),
      MSG(CM_QUERYRECORDFROMRECT),
      MSG(CM_QUERYRECORDRECT),
      MSG(CM_QUERYVIEWPORTRECT),
      MSG(CM_REMOVEDETAILFIELDINFO),
      MSG(CM_REMOVERECORD),
      MSG(CM_SCROLLWINDOW),
      MSG(CM_SEARCHSTRING),
      MSG(CM_SETCNRINFO),
      MSG(CM_SETRECORDEMPHASIS),
      MSG(CM_SORTRECORD),
      MSG(CM_OPENEDIT),
      MSG(CM_CLOSEEDIT),
      MSG(CM_COLLAPSETREE),
      MSG(CM_EXPANDTREE),
      MSG(CM_QUERYRECORDINFO),
      MSG(CM_INSERTRECORDARRAY),
      MSG(CM_MOVETREE),
      MSG(CM_SETTEXTVISIBILITY),
      MSG(CM_SETGRIDINFO),
      MSG(CM_QUERYGRIDINFO),
      MSG(CM_SNAPTOGRID),
      // value set, spin button, slider
      MSG(VM_QUERYSELECTEDITEM),
      MSG(VM_SELECTITEM),
      MSG(VM_SETITEM),
      MSG(VM_SETITEMATTR),
      MSG(VM_QUERYITEM),
      MSG(VM_QUERYITEMATTR),
      MSG(VM_QUERYMETRICS),
      MSG(VM_SETMETRICS),
      MSG(SPBM_OVERRIDESETLIMITS),
      MSG(SPBM_QUERYLIMITS),
      MSG(SPBM_SETTEXTLIMIT),
      MSG(SPBM_SPINUP),
      MSG(SPBM_SPINDOWN),
      MSG(SPBM_QUERYVALUE),
      MSG(SPBM_SETARRAY),
      MSG(SPBM_SETLIMITS),
      MSG(SPBM_SETCURRENTVALUE),
      MSG(SPBM_SETMASTER),
      MSG(SLM_ADDDETENT),
      MSG(SLM_QUERYDETENTPOS),
      MSG(SLM_QUERYSCALETEXT),
      MSG(SLM_QUERYSLIDERINFO),
      MSG(SLM_QUERYTICKPOS),
      MSG(SLM_QUERYTICKSIZE),
      MSG(SLM_REMOVEDETENT),
      MSG(SLM_SETSCALETEXT),
      MSG(SLM_SETSLIDERINFO),
      MSG(SLM_SETTICKSIZE),
  };
  return list;
}

#undef MSG

// Compares the headers with the hand-written numbers. A mismatch here means that the constant and
// the number the handler expects have drifted apart, even if the constant is still unique.
TEST(MessageNumbersTest, HandlerMessagesCarryTheNumbersTheHandlerKeysOn) {
  // The loop below can only judge rows that are present, so the size is pinned first to notice a
  // row that was lost or added. It is an assertion that ends the test, since the table itself is
  // then in doubt.
  ASSERT_EQ(handlerMessages().size(), 80u);
  // An expectation rather than an assertion, so that one run lists every wrong number by name
  // instead of stopping at the first.
  for (const Expected& row : handlerMessages()) EXPECT_EQ(row.message.number, row.expected) << row.message.name;
}

// Finds collisions within the handler table, within the other list and between the two, by letting
// every message claim its number in one shared map.
TEST(MessageNumbersTest, NoOtherMessageSharesANumber) {
  // Maps a number to the name of the first message that claimed it.
  std::map<ULONG, std::string> taken;
  // Captures the map by reference, so claims made while walking the first list are still there for
  // the second. A copy would hide collisions between the lists.
  const auto claim = [&](const Numbered& m) {
    // When the number is already present, emplace leaves the old entry alone and returns an
    // iterator to it together with false. If a message of the second list had the number 48, the
    // entry would still say WM_CONTROL, and the failure would read that the newcomer shares 48
    // with WM_CONTROL.
    const auto [at, fresh] = taken.emplace(m.number, m.name);
    // The iterator is valid in both outcomes, as it points either at the new entry or at the one
    // in the way. If three messages had the same number, two failures would appear, both naming
    // the first claimant.
    EXPECT_TRUE(fresh) << m.name << " shares " << m.number << " with " << at->second;
  };
  // The handler table claims first, so in a collision between the lists the message named as the
  // intruder is the one from the other list, whose number is not pinned by an expected value.
  for (const Expected& row : handlerMessages()) claim(row.message);
  for (const Numbered& m : otherMessages()) claim(m);
}

// Programs number their own messages from WM_USER upwards, as the window tests do with WM_USER +
// 1. A system message at or above that value could be mistaken for a private one by a window
// procedure.
TEST(MessageNumbersTest, PrivateMessagesStartAboveEverySystemMessage) {
  // The comparison is strict because WM_USER itself already belongs to the private range: a
  // message equal to it fails.
  for (const Expected& row : handlerMessages()) EXPECT_LT(row.message.number, WM_USER) << row.message.name;
  // Both lists are walked because uniqueness alone does not keep a number low; a unique number
  // above WM_USER would pass the previous test.
  for (const Numbered& m : otherMessages()) EXPECT_LT(m.number, WM_USER) << m.name;
}

}  // namespace
