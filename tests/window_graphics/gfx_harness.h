// The window system once per test program, and a driver session per test
// whose failures become test failures.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "pm/driver.h"
#include "pm/win.h"
#include "testsupport/window_system.h"

namespace gfxtest {

using zttest::windowSystem;

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hab_ = windowSystem();
    session_.emplace([](const std::string& m) { ADD_FAILURE() << "driver: " << m; });
  }
  void TearDown() override { session_.reset(); }

  HAB hab_ = 0;
  std::optional<pm::driver::Session> session_;
};

}  // namespace gfxtest
