// Timers of the window system. WinStartTimer, WinStopTimer and WM_TIMER
// (0x0024, mp1 = the timer id) belong to the message queues of the core and
// are declared in pm/win.h; this header is the place to include for code
// that only needs timers.
//
// - A timer is kept per (window, id); starting it again changes its period
//   and restarts it. hwnd 0 makes a timer of the calling thread's queue.
// - WM_TIMER is posted when the period has elapsed, at most one waiting in
//   the queue per timer (ticks missed while one waits are not queued up).
// - A timer goes with its window: once the window is destroyed no WM_TIMER
//   for it is delivered, WinStopTimer answers FALSE and WinStartTimer 0.
#pragma once

#include "pm/win.h"
