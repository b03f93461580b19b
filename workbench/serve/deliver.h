// Input from the page, done by the user driver on the thread that owns the
// window, as a person's hand would do it.
#pragma once

#include "serve/desktop.h"

namespace wb::serve {

// Acts on the window; call on the thread that owns it. The window system is
// looked at again first: what was shown may have gone, been hidden or been
// disabled since the page drew it. Then nothing is done and the reason is
// given back, as a person's click on a window that went away does nothing.
std::optional<std::string> deliver(const InputEvent& event);

// Queues the event to the user driver for the thread that owns the window
// (`windowThread`, the serving thread, for its own windows), whether that
// window is modal there or not; `done` gets what deliver gave back.
void queueInput(const InputEvent& event, std::thread::id windowThread,
                std::function<void(const std::optional<std::string>&)> done);

}  // namespace wb::serve
