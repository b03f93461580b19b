// List boxes of the current directory: ZDirListBox lists its directories and
// the drives, ZFileListBox its files. Entering a directory or a drive in a
// directory list (Enter or a double click) makes it current, refills the list
// and sends event 9210 to every child of the list's parent, so that file
// lists beside it refill too.
//
// Both attach their own handlers when made and detach them when destroyed.
// Their owner must be a window object of the class library (WM_CONTROL
// reaches a list's handlers through it).
#pragma once

#include "uiclass/ilistbox.h"
#include "uiclass/iselecthandler.h"
#include "uiclass/istring.h"
#include "ztclass/zhandlers.h"

class ZDirListBox : public IListBox, public ISelectHandler {
 public:
  ZDirListBox(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle = IRectangle(),
              IListBox::Style style = IListBox::defaultStyle());
  ~ZDirListBox() override;

  // The pattern of the directories listed ("*.*" until set).
  ZDirListBox& setSearchPattern(const char* pattern);
  const IString& searchPattern() const { return pattern_; }
  // A window that shows the current drive and directory ("D:\WORK"), or null.
  ZDirListBox& setDirectoryWindow(IWindow* window);
  IWindow* directoryWindow() const { return directoryWindow_; }

  // Lists the directories matching the pattern (not ".", and ".." except at
  // a root) and then the drives as "[D:]". False when the search fails; a
  // directory with nothing in it is no failure.
  bool fill();
  // Enters the chosen directory or drive; a drive that cannot be made
  // current, or not listed, leaves the previous one. Returns false.
  bool enter(IControlEvent& event) override;

 private:
  IString pattern_ = "*.*";
  IWindow* directoryWindow_ = nullptr;
};

class ZFileListBox : public IListBox, public ZFileListHandler, public ISelectHandler {
 public:
  ZFileListBox(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle = IRectangle(),
               IListBox::Style style = IListBox::defaultStyle());
  ~ZFileListBox() override;

  // The pattern of the files listed ("*.*" until set).
  ZFileListBox& setSearchPattern(const char* pattern);
  const IString& searchPattern() const { return pattern_; }
  // A window whose text is cleared whenever the list refills, or null.
  ZFileListBox& setTextWindow(IWindow* window);
  IWindow* textWindow() const { return textWindow_; }

  // Lists the files matching the pattern. False when the search fails; no
  // match is no failure.
  bool fill();
  // Fills, then clears the text window. Returns true.
  bool fillList(IEvent& event) override;

 private:
  IString pattern_ = "*.*";
  IWindow* textWindow_ = nullptr;
};
