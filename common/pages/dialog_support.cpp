// Pieces ZTCOMMON's dialogs share.
#include "pages/dialog_support.h"

#include "pm/modules.h"
#include "pm/win.h"
#include "records/records.h"
#include "pages/shared_ids.h"

// Supplies module handle, table strings, field texts, edition captions and filled templates to the
// dialogs, keeping no state between calls.
HMODULE ztCommonModule() {
  HMODULE hmod = NULLHANDLE;
  DosQueryModuleHandle("ZTCOMMON", &hmod);
  return hmod;
}

std::string ztLoadText(HMODULE hmod, ULONG idText) {
  // Holds 511 characters and the terminator; longer strings are cut. The zeroed buffer gives an
  // empty result when nothing is loaded.
  char szText[512] = {};
  WinLoadString(NULLHANDLE, hmod, idText, sizeof szText, szText);
  return szText;
}

std::string ztFieldString(const char* pchField, size_t cbField) { return std::string(ztFieldText(pchField, cbField)); }

ULONG ztProductCaptionId(USHORT usEdition) {
  switch (usEdition) {
    case 1:
      return IDS_PRODUCT_COBOL;
    case 2:
      return IDS_PRODUCT_LUM;
    case 4:
      return IDS_PRODUCT_MODYL;
    case 5:
      return IDS_PRODUCT_CPP;
    // Edition 3 and unknown numbers land here too.
    default:
      return IDS_PRODUCT_DYL;
  }
}

ULONG ztErrorCaptionId(USHORT usEdition) {
  switch (usEdition) {
    case 1:
      return IDS_ERROR_CAPTION_COBOL;
    case 2:
      return IDS_ERROR_CAPTION_LUM;
    case 4:
      return IDS_ERROR_CAPTION_MODYL;
    case 5:
      return IDS_ERROR_CAPTION_CPP;
    default:
      return IDS_ERROR_CAPTION_DYL;
  }
}

std::string ztFormatText(std::string_view templ, std::initializer_list<std::string> args) {
  std::string text;
  auto next = args.begin();
  for (size_t i = 0; i < templ.size(); ++i) {
    char c = templ[i];
    char n = i + 1 < templ.size() ? templ[i + 1] : '\0';
    if (c == '%' && (n == 's' || n == 'c' || n == 'd')) {
      // A placeholder without an argument vanishes: "%s: %d" with only "A" gives "A: ". Surplus
      // arguments are ignored, and a "%" before other characters is copied.
      if (next != args.end()) text += *next++;
      ++i;
    } else if (c == '%' && n == '%') {
      text += '%';
      ++i;
    } else {
      text += c;
    }
  }
  return text;
}
