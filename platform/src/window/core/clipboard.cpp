// The clipboard of the window system: one text for the whole process.
#include <mutex>

#include "pm/win.h"

namespace pm::win {

namespace {

struct Clipboard {
  std::mutex mutex;
  std::optional<std::string> text;
};

Clipboard& clipboard() {
  static Clipboard instance;
  return instance;
}

}  // namespace

void setClipboardText(std::string_view text) {
  Clipboard& c = clipboard();
  std::lock_guard lock(c.mutex);
  c.text = std::string(text);
}

std::optional<std::string> clipboardText() {
  Clipboard& c = clipboard();
  std::lock_guard lock(c.mutex);
  return c.text;
}

void emptyClipboard() {
  Clipboard& c = clipboard();
  std::lock_guard lock(c.mutex);
  c.text.reset();
}

}  // namespace pm::win
