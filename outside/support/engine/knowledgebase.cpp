// ZTENGDY: what the generator recorded about earlier generations.
#include <sstream>
#include <string>

#include "pm/dos.h"
#include "pm/text.h"
#include "zte.h"

namespace {

// A key or value of a line without its blanks (and the line's end).
std::string_view trimmed(std::string_view s) { return pm::text::trimLeft(pm::text::trimRight(s, " \t\r"), " \t"); }

}  // namespace

// Looks the object's file name up, ignoring case, in the generation record of the object's own
// folder. A missing record or entry still returns 0, so callers must read *pfGenerated; -1 means
// bad arguments or an exception.
ZTEXPORT LONG zteCompareKnowledgebase(PCSZ pszObjectFile, PCSZ, PSZ pszPrevious, ULONG cb, LONG* pfGenerated) try {
  if (!pszObjectFile || !pszPrevious || cb == 0 || !pfGenerated) return -1;
  pszPrevious[0] = '\0';
  *pfGenerated = 0;
  std::string object(pszObjectFile);
  // "C:\OBJ\A.OBJ" splits into "C:\OBJ\" and "A.OBJ"; a bare name leaves the folder empty.
  auto cut = object.find_last_of("\\:");
  std::string folder = cut == std::string::npos ? std::string() : object.substr(0, cut + 1);
  std::string name = cut == std::string::npos ? object : object.substr(cut + 1);
  std::string text;
  if (pm::dos::readTextFile(folder + zte::kGenerationRecordName, text) != NO_ERROR) return 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Only the first '=' separates, so a value may itself contain more of them.
    auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    if (!pm::text::equalsNoCase(trimmed(std::string_view(line).substr(0, equals)), name)) continue;
    const std::string_view set = trimmed(std::string_view(line).substr(equals + 1));
    *pfGenerated = 1;
    // The loop goes on after a match, so the last line for a name wins.
    pm::text::copy({pszPrevious, cb}, set);
  }
  return 0;
} catch (...) {
  return -1;
}
