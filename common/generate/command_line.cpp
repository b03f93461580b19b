// The generator's command line.
#include <cstdio>
#include <cstring>

#include "generate/ztgenerate.h"

namespace {

// Appends pszText to the command; FALSE when it does not fit.
BOOL appendText(PSZ pszOut, ULONG cbOut, size_t* pcch, PCSZ pszText, size_t cchText) {
  // The extra 1 is the terminator: "/R " just fits an empty buffer of 4. Text that does not fit
  // leaves the command as it was.
  if (*pcch + cchText + 1 > cbOut) return FALSE;
  std::memcpy(pszOut + *pcch, pszText, cchText);
  *pcch += cchText;
  pszOut[*pcch] = '\0';
  return TRUE;
}

BOOL appendText(PSZ pszOut, ULONG cbOut, size_t* pcch, PCSZ pszText) {
  return appendText(pszOut, cbOut, pcch, pszText, std::strlen(pszText));
}

}  // namespace

// For window 5, knowledgebase K and object W:\APP\A.APP the result is "/E /W 5 /OW:\APP K
// W:\APP\A.APP ", with "/R " in front when regenerating.
ZTEXPORT LONG ztBuildGeneratorCommand(PSZ pszOut, ULONG cbOut, BOOL fRegenerate, HWND hwndOwner, PCSZ pszObjectFile,
                                      PCSZ pszKnowledgeBase) try {
  if (!pszOut || cbOut == 0) return -1;
  // Emptied before the object file is checked, so that this failure too leaves an empty command.
  pszOut[0] = '\0';
  if (!pszObjectFile) return -1;
  if (!pszKnowledgeBase) pszKnowledgeBase = "";

  char szWindow[32];
  std::snprintf(szWindow, sizeof szWindow, "/W %lu ", static_cast<unsigned long>(hwndOwner));
  size_t cch = 0;
  BOOL fFits = (!fRegenerate || appendText(pszOut, cbOut, &cch, "/R ")) && appendText(pszOut, cbOut, &cch, "/E ") &&
               appendText(pszOut, cbOut, &cch, szWindow);
  PCSZ pszBackslash = std::strrchr(pszObjectFile, '\\');
  if (fFits && pszBackslash) {
    // The folder goes in without its last backslash; an object file with no backslash gets no /O
    // at all.
    fFits = appendText(pszOut, cbOut, &cch, "/O") &&
            appendText(pszOut, cbOut, &cch, pszObjectFile, static_cast<size_t>(pszBackslash - pszObjectFile)) &&
            appendText(pszOut, cbOut, &cch, " ");
  }
  fFits = fFits && appendText(pszOut, cbOut, &cch, pszKnowledgeBase) && appendText(pszOut, cbOut, &cch, " ") &&
          appendText(pszOut, cbOut, &cch, pszObjectFile) && appendText(pszOut, cbOut, &cch, " ");
  if (!fFits) {
    // Wipes the part already written, so that a caller cannot run a cut command.
    pszOut[0] = '\0';
    return -1;
  }
  return 0;
} catch (...) {
  return -1;
}
