// The player on its own, as a program outside the tree uses it: message
// boxes answered by lines, answers the box has no button for, boxes no line
// answers and lines whose box never comes, each reported with its line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "pm/driver.h"
#include "pm/script.h"
#include "pm/win.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Creates a message queue before each test, because WinMessageBox needs one on the calling thread.
// Every player here runs on that thread's boxes.
class ScriptPlayer : public testing::Test {
 protected:
  void SetUp() override {
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 0);
  }
  void TearDown() override { WinDestroyMsgQueue(hmq_); }

  static pm::script::Script script(const std::string& text) {
    auto parsed = pm::script::parse(text, "T.TXT");
    EXPECT_TRUE(std::holds_alternative<pm::script::Script>(parsed));
    return std::get<pm::script::Script>(parsed);
  }
  static pm::script::Player::Options quick() {
    pm::script::Player::Options o;
    o.idleTimeout = std::chrono::milliseconds(300);
    return o;
  }
  // Returns only when the modal box has ended, so the player has to be started before the call.
  // The result is the id of the button a line chose, or MBID_ERROR when the box ended unanswered.
  static ULONG ask(const char* text, ULONG style) {
    return WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, "Question", 1, style);
  }

  HAB hab_ = NULLHANDLE;
  HMQ hmq_ = NULLHANDLE;
};

TEST_F(ScriptPlayer, LinesAnswerTheBoxesInOrderAndReadTheJournalAfterTheEnd) {
  // One answer names the button's role and the other its label with the tilde of the mnemonic.
  // wait-end keeps the expect line back until ended() is called, when both boxes are in the
  // journal.
  pm::script::Player player(script("box yes\nbox \"~Cancel\"\nwait-end\nexpect box \"Really\"\n"), quick());
  player.start();
  EXPECT_EQ(ask("Save the object?", MB_YESNO | MB_QUERY), MBID_YES);
  EXPECT_EQ(ask("Really discard?", MB_OKCANCEL), MBID_CANCEL);
  EXPECT_FALSE(player.done()) << "wait-end holds once the run has ended";
  // ended() has to come before finish(), since it is what releases wait-end. The failures are read
  // after finish(), when the remaining lines have had their turn.
  player.ended();
  player.finish();
  EXPECT_THAT(player.failureTexts(), IsEmpty());

  std::ostringstream json;
  pm::script::writeJournal(json, pm::script::JournalFormat::JsonLines);
  // Style 20 is MB_YESNO (4) plus MB_QUERY (16), and style 1 is MB_OKCANCEL. The whole text is
  // compared, so wait-end and expect must leave no entry of their own.
  EXPECT_EQ(json.str(),
            "{\"kind\":\"message-box\",\"text\":\"Save the object?\",\"caption\":\"Question\",\"style\":20,"
            "\"answer\":\"yes\"}\n"
            "{\"kind\":\"message-box\",\"text\":\"Really discard?\",\"caption\":\"Question\",\"style\":1,"
            "\"answer\":\"cancel\"}\n");
}

TEST_F(ScriptPlayer, ASnapshotLineHandsItsNameOnWhileTheBoxIsUpAndNotesIt) {
  std::vector<std::string> taken;
  bool boxUp = false;
  // The handler runs inside ask(), while the box is still modal. That is the moment to look for
  // the box, because it is gone once ask() returns.
  pm::script::setSnapshotHandler([&](const std::string& name) {
    taken.push_back(name);
    boxUp = pm::driver::messageBoxOf(pm::win::currentModal()).has_value();
  });
  pm::script::Player player(script("snapshot \"question\"\nbox no\n"), quick());
  player.start();
  EXPECT_EQ(ask("Save the object?", MB_YESNO | MB_QUERY), MBID_NO);
  player.ended();
  player.finish();
  // The handler holds references to the locals taken and boxUp, so it has to be removed before
  // they go out of scope.
  pm::script::setSnapshotHandler(nullptr);
  EXPECT_THAT(player.failureTexts(), IsEmpty());
  EXPECT_THAT(taken, ElementsAre("question"));
  EXPECT_TRUE(boxUp);
  std::ostringstream json;
  pm::script::writeJournal(json, pm::script::JournalFormat::JsonLines);
  EXPECT_THAT(json.str(), HasSubstr("{\"kind\":\"snapshot\",\"line\":1,\"name\":\"question\"}"));
}

TEST_F(ScriptPlayer, WhatNoLineAnswersOrNeverComesIsAFailureOfItsLine) {
  {
    // An answer the box has no button for is no answer.
    pm::script::Player player(script("box ok\n"), quick());
    player.start();
    EXPECT_EQ(ask("Save?", MB_YESNO), MBID_ERROR);
    player.finish();
    ASSERT_EQ(player.failures().size(), 1u);
    EXPECT_EQ(player.failures()[0].line, 1);
    EXPECT_THAT(player.failures()[0].message, HasSubstr("the message box \"Save?\" has no ok button"));
  }
  {
    // A box no line answers ends unanswered.
    pm::script::Player player(script("# nothing for the box\n"), quick());
    player.start();
    EXPECT_EQ(ask("Overwrite?", MB_YESNO), MBID_ERROR);
    player.finish();
    ASSERT_EQ(player.failureTexts().size(), 1u);
    EXPECT_THAT(player.failureTexts()[0], HasSubstr("is modal and waits for input, and no script is queued"));
    std::ostringstream listing;
    pm::script::writeJournal(listing, pm::script::JournalFormat::Listing);
    EXPECT_THAT(listing.str(), HasSubstr("\"Overwrite?\" -> none (no line answered it)"));
  }
  {
    // A line whose box never comes, and an expectation after the end that fails.
    pm::script::Player player(script("box yes\nbox no\n"), quick());
    player.start();
    EXPECT_EQ(ask("First?", MB_YESNO), MBID_YES);
    player.ended();
    player.finish();
    EXPECT_THAT(player.failureTexts(),
                ElementsAre("T.TXT line 2 (box no): waited for a message box, which never came (the run ended first)"));
  }
  {
    pm::script::Player player(script("wait-end\nexpect box \"Second\"\n"), quick());
    player.start();
    ask("First?", MB_OK);  // unanswered: wait-end is the next line
    player.ended();
    player.finish();
    ASSERT_EQ(player.failures().size(), 1u);
    EXPECT_EQ(player.failures()[0].line, 1);
  }
}

}  // namespace
