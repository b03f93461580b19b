// ZTERRDY and ZTENGDY: the workbench's error box and knowledgebase query.
#pragma once

#include <functional>
#include <string>

#include "pm/base.h"

extern "C" {

// ZTERRDY: shows a modal error box with the text (owner: hwnd or the desktop).
// Returns 0.
LONG zteShowError(HWND hwnd, PCSZ pszText);

// ZTENGDY: was the object at pszObjectFile (platform path) generated before?
// *pfGenerated = 1 and pszPrevious (cb bytes) = the knowledgebase set used
// then ("" when the record holds none); *pfGenerated = 0 when there is no
// record. Returns 0 when answered, -1 for bad arguments.
LONG zteCompareKnowledgebase(PCSZ pszObjectFile, PCSZ pszCurrentSet, PSZ pszPrevious, ULONG cb, LONG* pfGenerated);

}  // extern "C"

namespace zte {

// Observer of every error box shown (tests, the host program's log). The
// box itself still appears when the window system is present. An empty
// function removes the observer.
using ErrorObserver = std::function<void(HWND owner, const std::string& text)>;
__attribute__((visibility("default"))) void setErrorObserver(ErrorObserver observer);

// The generation record: a text file "GENERATE.LOG" in the folder of the
// object, one line per generated object:
//     <object file name>=<knowledgebase set>
// The name is the file-name part, compared case-insensitively; the last line
// for a name wins. The generator appends a line after every generation.
inline constexpr const char* kGenerationRecordName = "GENERATE.LOG";

}  // namespace zte
