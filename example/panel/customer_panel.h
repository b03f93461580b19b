// The customer panel as a generated program builds it on the runtime class
// library, in a frame window of its own: an entry field with a numeric
// validator, one with a mask validator, a value set, directory and file list
// boxes, a standard handler that moves a data object between the controls and
// the data object managers, and a pointer handler. The example program shows
// it and the host program opens it as one of its dialogs.
#pragma once

#include <memory>

#include "pm/win.h"
#include "uiclass/ientryfield.h"
#include "uiclass/iwindow.h"
#include "ztclass/zentryfield.h"

class ZDirListBox;
class ZFileListBox;
class ZValueSet;

namespace customer {

// Control ids of the panel.
inline constexpr unsigned long ID_NUMBER = 101;
inline constexpr unsigned long ID_COLORS = 102;
inline constexpr unsigned long ID_DIRECTORIES = 103;
inline constexpr unsigned long ID_FILENAME = 104;
inline constexpr unsigned long ID_FILES = 105;
inline constexpr unsigned long ID_DIRECTORY = 106;
inline constexpr unsigned long ID_PHONE = 107;

// The events a generated panel sends itself.
inline constexpr unsigned long EV_SET_CONTROLS = 9200;
inline constexpr unsigned long EV_QUERY_CONTROLS = 9208;
inline constexpr unsigned long EV_GET_DATA = 9209;
inline constexpr unsigned long EV_SET_DATA = 9203;

// The phone number field's mask: digits in the input positions, the
// brackets, the blank and the dash fixed.
inline constexpr const char* kPhoneMask = "(999) 999-9999";

inline constexpr const char* kTitle = "Customer";

class Panel {
 public:
  // Creates the panel, shown, on the calling thread (which has a message
  // queue). Throws the class library's exceptions when a control cannot be
  // made.
  explicit Panel(HAB hab);
  ~Panel();
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  HWND frame() const { return frame_; }
  // The client window: the controls' parent and owner.
  HWND client() const { return client_; }
  IWindow& window();
  ZEntryField& number();
  ZEntryField& phone();
  ZValueSet& colors();
  ZDirListBox& directories();
  ZFileListBox& files();
  IEntryField& fileName();
  IEntryField& directory();

  // Lists the current directory and its files; false when it cannot be listed.
  bool fillLists();
  // True once the panel was asked to close (its frame's Close).
  bool closeRequested() const { return closeRequested_; }

 private:
  static MRESULT clientProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
  struct Controls;

  HWND frame_ = NULLHANDLE;
  HWND client_ = NULLHANDLE;
  bool closeRequested_ = false;
  std::unique_ptr<Controls> controls_;
};

}  // namespace customer
