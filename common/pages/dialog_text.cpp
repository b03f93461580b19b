// Texts of ZTCOMMON's dialogs.
#include "pages/dialog_text.h"

#include "pm/win.h"
#include "records/records.h"

// Turns string table entries and fixed-width fields into strings that own their text, cutting
// table strings at 511 characters.
std::string ztLoadText(HMODULE hmod, ULONG idText) {
  char szText[512] = {};
  WinLoadString(NULLHANDLE, hmod, idText, sizeof szText, szText);
  return szText;
}

std::string ztFieldString(const char* pchField, size_t cbField) {
  return std::string(ztFieldText(pchField, cbField));
}
