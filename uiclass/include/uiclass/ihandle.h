// Handles of window-system objects as the class library passes them around:
// small values that name a window, a bitmap or a pointer. A handle owns
// nothing; copying one copies the name, never the object.
#pragma once

#include "pm/base.h"

class IWindowHandle {
 public:
  IWindowHandle(HWND handle = NULLHANDLE) : handle_(handle) {}  // NOLINT: converts like the raw handle
  HWND asHWND() const { return handle_; }
  unsigned long asUnsigned() const { return static_cast<unsigned long>(handle_); }
  bool isValid() const { return handle_ != NULLHANDLE; }
  operator HWND() const { return handle_; }  // NOLINT
  friend bool operator==(const IWindowHandle&, const IWindowHandle&) = default;

 private:
  HWND handle_;
};

class IBitmapHandle {
 public:
  IBitmapHandle(HBITMAP handle = 0) : handle_(handle) {}  // NOLINT
  HBITMAP asHBITMAP() const { return handle_; }
  unsigned long asUnsigned() const { return static_cast<unsigned long>(handle_); }
  bool isValid() const { return handle_ != 0; }
  operator HBITMAP() const { return handle_; }  // NOLINT
  friend bool operator==(const IBitmapHandle&, const IBitmapHandle&) = default;

 private:
  HBITMAP handle_;
};

class IPointerHandle {
 public:
  IPointerHandle(HPOINTER handle = 0) : handle_(handle) {}  // NOLINT
  HPOINTER asHPOINTER() const { return handle_; }
  unsigned long asUnsigned() const { return static_cast<unsigned long>(handle_); }
  bool isValid() const { return handle_ != 0; }
  operator HPOINTER() const { return handle_; }  // NOLINT
  friend bool operator==(const IPointerHandle&, const IPointerHandle&) = default;

 private:
  HPOINTER handle_;
};

// One of the system's own pointers. The system keeps it: it is shared by
// every caller and must not be destroyed.
class ISystemPointerHandle : public IPointerHandle {
 public:
  // The platform's system pointer numbers.
  enum Identifier {
    arrow = 1,
    text = 2,
    wait = 3,
    size = 4,
    move = 5,
    sizeNWSE = 6,
    sizeNESW = 7,
    sizeWE = 8,
    sizeNS = 9,
    appIcon = 10,
    information = 11,
    question = 12,
    error = 13,
    warning = 14,
    illegal = 18,
    file = 19,
    folder = 20,
    multipleFile = 21,
    program = 22,
  };
  explicit ISystemPointerHandle(Identifier id);
};
