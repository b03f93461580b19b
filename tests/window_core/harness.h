// Shared pieces of the window-core tests: a thread with a message queue, a
// driver session that turns driver failures into test failures, and test
// modules whose dialog templates are built in the test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "pm/resource_codec.h"
#include "pm/driver.h"
#include "pm/modules.h"
#include "pm/resources.h"
#include "pm/win.h"
#include "pm/win_controls.h"

namespace wintest {

using pm::res::DialogItem;
using pm::res::DialogTemplate;

inline DialogItem control(std::string cls, std::string text, USHORT id, std::vector<std::string> styles = {},
                          SHORT x = 10, SHORT y = 10, SHORT cx = 60, SHORT cy = 12) {
  DialogItem item;
  item.windowClass = std::move(cls);
  item.text = std::move(text);
  item.id = id;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  item.styleNames = std::move(styles);
  return item;
}

inline DialogTemplate dialog(USHORT id, std::string title, std::vector<DialogItem> items,
                             std::vector<std::string> styles = {"WS_VISIBLE", "FS_DLGBORDER"}) {
  DialogTemplate t;
  t.id = id;
  t.frame = control("FRAME", std::move(title), id, std::move(styles), 0, 0, 200, 120);
  t.frame.children = std::move(items);
  return t;
}

// A module living in the test process, with the given templates, strings
// and help tables.
struct ModuleContents {
  std::vector<DialogTemplate> dialogs;
  std::vector<std::pair<ULONG, std::string>> strings;
  std::vector<std::pair<ULONG, std::vector<pm::res::HelpTableEntry>>> helpTables;
  std::vector<std::pair<ULONG, std::vector<pm::res::HelpSubtableEntry>>> helpSubtables;
  std::vector<std::pair<ULONG, std::vector<std::byte>>> pointers;
  std::vector<pm::res::MenuTemplate> menus;
};

inline HMODULE makeModule(const ModuleContents& c) {
  namespace codec = pm::res::codec;
  static std::atomic<int> counter{0};
  std::vector<codec::BlobEntry> entries;
  for (const auto& d : c.dialogs) entries.push_back({RT_DIALOG, d.id, codec::encodeDialog(d)});
  for (const auto& [id, s] : c.strings) entries.push_back({RT_STRING, id, codec::encodeString(s)});
  for (const auto& [id, t] : c.helpTables) entries.push_back({RT_HELPTABLE, id, codec::encodeHelpTable(t)});
  for (const auto& [id, t] : c.helpSubtables) entries.push_back({RT_HELPSUBTABLE, id, codec::encodeHelpSubtable(t)});
  for (const auto& [id, b] : c.pointers) entries.push_back({RT_POINTER, id, b});
  for (const auto& m : c.menus) entries.push_back({RT_MENU, m.id, codec::encodeMenu(m)});
  auto blob = codec::buildBlob(std::move(entries));
  std::string name = "WCTEST" + std::to_string(++counter);
  HMODULE hmod = pm::modules::registerModule(name, {}, blob);
  EXPECT_NE(hmod, NULLHANDLE) << "test module " << name;
  return hmod;
}

// Every test runs on a thread with a queue, inside a driver session whose
// failures fail the test.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hab = WinInitialize(0);
    hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_NE(hmq, NULLHANDLE);
    session = std::make_unique<pm::driver::Session>([this](const std::string& m) { onFailure(m); }, options());
  }
  void TearDown() override {
    session.reset();
    WinDestroyMsgQueue(hmq);
  }
  // Generous enough for a loaded machine: only a test that would hang waits this long.
  virtual pm::driver::Options options() {
    return pm::driver::Options{std::chrono::milliseconds(2000), std::chrono::milliseconds(5000)};
  }
  virtual void onFailure(const std::string& m) { ADD_FAILURE() << "driver: " << m; }

  HAB hab = 0;
  HMQ hmq = 0;
  std::unique_ptr<pm::driver::Session> session;
};

// A session whose failures are collected instead, for tests that expect them.
class ExpectFailureTest : public WindowTest {
 protected:
  // These tests wait for the idle check on purpose: keep it short.
  pm::driver::Options options() override {
    return pm::driver::Options{std::chrono::milliseconds(300), std::chrono::milliseconds(5000)};
  }
  void onFailure(const std::string& m) override { failures.push_back(m); }
  std::vector<std::string> failures;
};

}  // namespace wintest
