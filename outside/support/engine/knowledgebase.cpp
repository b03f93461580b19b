// ZTENGDY: what the generator recorded about earlier generations.
#include <sstream>
#include <string>

#include "pm/dos.h"
#include "../suport/workbench.h"
#include "zte.h"

namespace {

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t start = s.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : s.substr(start);
}

}  // namespace

ZTEXPORT LONG zteCompareKnowledgebase(PCSZ pszObjectFile, PCSZ, PSZ pszPrevious, ULONG cb,
                                      LONG* pfGenerated) try {
  if (!pszObjectFile || !pszPrevious || cb == 0 || !pfGenerated) return -1;
  pszPrevious[0] = '\0';
  *pfGenerated = 0;
  std::string object(pszObjectFile);
  auto cut = object.find_last_of("\\:");
  std::string folder = cut == std::string::npos ? std::string() : object.substr(0, cut + 1);
  std::string name = cut == std::string::npos ? object : object.substr(cut + 1);
  std::string text;
  if (pm::dos::readTextFile(folder + zte::kGenerationRecordName, text) != NO_ERROR) return 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    if (!zts::equalsNoCase(trimmed(line.substr(0, equals)), name)) continue;
    std::string set = trimmed(line.substr(equals + 1));
    *pfGenerated = 1;
    zts::copyField(pszPrevious, cb, set);
  }
  return 0;
} catch (...) {
  return -1;
}
