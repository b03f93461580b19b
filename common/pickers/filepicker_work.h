// The file picker's working block, private to the picker: xvInvokePicker
// allocates it, the dialog procedure and the name field's subclass work on
// it through the dialog's window word.
#pragma once

#include "pickers/filepicker.h"
#include "pm/base.h"
#include "pm/win.h"
#include "zts.h"

// Naturally aligned: it holds pointers that the services write through.
typedef struct _FilePickerWork {
  FilePickerRequest req;
  FilePickerResult res;
  PZTSSYSINFO pSysInfo;
  PZTSDLLINFO pDllInfo;
  LONG fSuppress;      // ignore the notifications listed with the dialog
  LONG fDescriptions;  // list object files with their descriptions
  LONG fClosing;       // an accept has ended the dialog
  HPOINTER hptrArrow;
  HPOINTER hptrWait;
  HMODULE hmod;          // ZTCOMMON
  PFNWP pfnOldNameProc;  // previous procedure of the name field
  HWND hwndHelp;
  char szMessage[1200];
  char szTemplate[300];
  char szHelpLibrary[20];
  LONG fNamesCut;         // the file list shows names without their extension
  char szShownName[256];  // a name the picker put into the name field without its extension
} FilePickerWork;

typedef FilePickerWork* PFILEPICKERWORK;
