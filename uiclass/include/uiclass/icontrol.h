// IControl: a window object for a control window.
#pragma once

#include "uiclass/iwindow.h"

class IControl : public IWindow {
 public:
  explicit IControl(HWND handle) : IWindow(handle) {}

 protected:
  IControl() = default;
  // Creates a window of `windowClass` and takes over its events; throws
  // IGUIError ("IWindow::create") when the window system refuses.
  void create(unsigned long id, const char* windowClass, const char* text, unsigned long style, IWindow* parent,
              IWindow* owner, const IRectangle& rectangle, const void* controlData = nullptr);
};
