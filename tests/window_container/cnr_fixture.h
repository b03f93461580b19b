// A form with containers, a value set and spin buttons; an owner procedure
// that records the notifications and answers drags the way the designer
// pages do (one item per drag, no drop on white space or on the dragged
// record itself); helpers that make records with their texts inside.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cnr_test_ids.h"
#include "pm/driver_container.h"

std::span<const std::byte> cnrTestResources();

namespace xt {

// A record as the designers build them: the header, then the texts its
// pointers point to, a pointer field for a details column and a number.
struct __attribute__((packed)) TestRecord {
  RECORDCORE core;
  char text[32];
  char name[32];
  char icon[32];
  pm::Ptr32<char> column;  // the details column's string
  ULONG number;
};
inline constexpr ULONG kExtra = sizeof(TestRecord) - sizeof(RECORDCORE);
inline constexpr ULONG kColumnOffset = 56 + 96;
inline constexpr ULONG kNumberOffset = kColumnOffset + 4;
ZT_OFFSET(TestRecord, column, kColumnOffset);
ZT_OFFSET(TestRecord, number, kNumberOffset);

// What the owner saw and how it answers.
struct Owner {
  std::vector<std::string> events;
  bool startDrags = true;
  ULONG dragImage = 0;  // pointer handle given as the drag image
  HWND dragResult = 0;  // what DrgDrag returned
  bool freedAfterDrag = false;
  bool reallocAgrees = true;
  bool moveOnDrop = false;  // CN_DROP posts kMoveRecord, which moves the record behind the target
};
inline constexpr ULONG kMoveRecord = WM_USER + 19;  // mp1 = target record, mp2 = dragged record's number

MRESULT FormProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
std::string nameOf(const RECORDCORE* r);  // the record's text, "-" for none

class CnrTest : public ::testing::Test {
 public:
  static void SetUpTestSuite();
  static HMODULE module();
  void SetUp() override;
  void TearDown() override;

  HWND item(USHORT id) const { return WinWindowFromID(dlg_, id); }
  HWND cnr() const { return item(XT_ID_CNR); }
  MRESULT send(USHORT id, ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr) const {
    return WinSendDlgItemMsg(dlg_, id, msg, mp1, mp2);
  }
  std::vector<std::string> take() {
    auto out = std::move(owner_.events);
    owner_.events.clear();
    return out;
  }

  // Allocates one record with these texts and inserts it.
  TestRecord* add(const char* text, PRECORDCORE parent = nullptr, PRECORDCORE order = CMA_END_RECORD,
                  USHORT id = XT_ID_CNR);
  TestRecord* alloc(const char* text, USHORT id = XT_ID_CNR);
  ULONG insert(TestRecord* r, PRECORDCORE parent = nullptr, PRECORDCORE order = CMA_END_RECORD, USHORT id = XT_ID_CNR,
               ULONG count = 1);
  void setView(ULONG attrs, USHORT id = XT_ID_CNR);
  // Record texts in item order, children as "parent/child".
  std::vector<std::string> order(USHORT id = XT_ID_CNR);

  HWND dlg_ = 0;
  Owner owner_;
  std::vector<std::string> failures_;
  std::unique_ptr<pm::driver::Session> session_;
};

}  // namespace xt
