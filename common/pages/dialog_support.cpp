// Pieces ZTCOMMON's dialogs share.
#include "pages/dialog_support.h"

#include "pm/modules.h"
#include "pm/win.h"
#include "records/records.h"

HMODULE ztCommonModule() {
  HMODULE hmod = NULLHANDLE;
  DosQueryModuleHandle("ZTCOMMON", &hmod);
  return hmod;
}

std::string ztLoadText(HMODULE hmod, ULONG idText) {
  char szText[512] = {};
  WinLoadString(NULLHANDLE, hmod, idText, sizeof szText, szText);
  return szText;
}

std::string ztFieldString(const char* pchField, size_t cbField) {
  return std::string(ztFieldText(pchField, cbField));
}
