// The calling thread as a window-system thread (anchor block and message
// queue) for the lifetime of the object, with the user driver armed.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pm/driver.h"
#include "pm/win.h"

namespace zttest {

class PmThread {
 public:
  PmThread() : hab_(WinInitialize(0)), hmq_(WinCreateMsgQueue(hab_, 0)) {}
  ~PmThread() {
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
  }
  PmThread(const PmThread&) = delete;
  PmThread& operator=(const PmThread&) = delete;

 private:
  HAB hab_;
  HMQ hmq_;
  pm::driver::Session session_{[](const std::string& message) { ADD_FAILURE() << message; }};
};

}  // namespace zttest
