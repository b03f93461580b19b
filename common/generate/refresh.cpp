// User-code refresh: copies the blocks of user code that users edited in the
// generated sources back into the user-code objects they came from.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "generate/ztgenerate.h"
#include "pm/dos.h"
#include "pm/memory.h"
#include "pm/modules.h"
#include "zts.h"

namespace {

const char kMarker[] = UDC_MARKER;
const char kEndTag[] = UDC_END_TAG;
const char kInternalPrefix[] = "INTERNAL ";
constexpr size_t kMarkerLen = sizeof kMarker - 1;
constexpr size_t kEndTagLen = sizeof kEndTag - 1;
constexpr size_t kReadChunk = 65536;

// One marker line taken apart.
struct MARKER {
  LONG lColumn;                  // characters in front of the marker
  std::string_view name;         // up to the next ":" or the line's end
  std::string_view afterMarker;  // the text behind "//$$UDC:", without the newline
  std::string_view atColon;      // the text from the ":" behind the name (or empty)
};

// What a marker line is.
enum class MARKERKIND { BEGIN, END, DAMAGED_END };

// The line's text without its newline.
std::string_view contentOf(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return line;
}

BOOL parseMarker(std::string_view line, MARKER* pMarker) {
  line = contentOf(line);
  size_t at = line.find(std::string_view(kMarker, kMarkerLen));
  if (at == std::string_view::npos) return FALSE;
  pMarker->lColumn = static_cast<LONG>(at);
  pMarker->afterMarker = line.substr(at + kMarkerLen);
  size_t colon = pMarker->afterMarker.find(':');
  pMarker->name = pMarker->afterMarker.substr(0, colon);
  pMarker->atColon = colon == std::string_view::npos ? std::string_view() : pMarker->afterMarker.substr(colon);
  return TRUE;
}

// An end line has ": END $$" directly before its newline. A line whose text
// at the ":" begins with ": END $$" but goes on behind it is a damaged end
// line; every other marker line opens a block.
MARKERKIND kindOf(const MARKER* pMarker) {
  std::string_view endTag(kEndTag, kEndTagLen);
  if (pMarker->afterMarker.size() >= kEndTagLen && pMarker->afterMarker.ends_with(endTag)) return MARKERKIND::END;
  if (pMarker->atColon.starts_with(endTag)) return MARKERKIND::DAMAGED_END;
  return MARKERKIND::BEGIN;
}

// Generated sources are outside input: a marker may only name a bare file,
// never a drive, a folder, "." or "..".
BOOL isBareFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return FALSE;
  return name.find_first_of(std::string_view("\\/:\0", 4)) == std::string_view::npos;
}

// The blocks that could not be stored back, as lines of text:
// "<source>, line <n>, <object>: <reason>".
struct REFRESHREPORT {
  std::string text;
  ULONG cFailures = 0;
};

void reportFailure(REFRESHREPORT* pReport, PCSZ pszSource, ULONG ulLine, std::string_view object,
                   const std::string& reason) {
  pReport->text += pszSource;
  pReport->text += ", line " + std::to_string(ulLine) + ", ";
  pReport->text += object;
  pReport->text += ": " + reason + "\n";
  ++pReport->cFailures;
}

// The objects looked up during one refresh: a name met again (generated
// code uses an object in many places) is not searched for again. An empty
// path records a name that was not found.
using OBJECTLOOKUPS = std::unordered_map<std::string, std::string>;

// What one refresh works with.
struct REFRESHRUN {
  PFN_ZTUDCSTORECODE pfnStore;
  LONG lUserCodeClass;  // class index of "UDC"
  OBJECTLOOKUPS lookups;
  REFRESHREPORT report;
};

// Why the block a begin line opens cannot be stored, or "" when it can; the
// object's full path then goes to path. Internal blocks are never looked at.
std::string objectOfBlock(REFRESHRUN* pRun, const MARKER* pMarker, std::string* pPath) {
  if (pMarker->name.size() > UDC_NAME_MAX)
    return "the object name is longer than " + std::to_string(UDC_NAME_MAX) + " characters";
  if (!isBareFileName(pMarker->name)) return "the marker names no plain object file name";
  std::string name(pMarker->name);
  size_t dot = name.find_last_of('.');
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (extension.empty() || ztsClassIndexByExtension(extension.c_str()) != pRun->lUserCodeClass)
    return "the object is no user-code object";
  auto found = pRun->lookups.find(name);
  if (found == pRun->lookups.end()) {
    char szPath[CCHMAXPATH + 1] = {};
    if (ztsFindTypedFile(name.c_str(), nullptr, szPath, 256) != 0) szPath[0] = '\0';
    found = pRun->lookups.emplace(name, szPath).first;
  }
  if (found->second.empty()) return "the user-code object cannot be found";
  *pPath = found->second;
  return std::string();
}

// Reads a text stream line by line; each line whole with its newline, up to
// UDC_LINE_MAX characters. The rest of a longer line is passed over and the
// line is flagged, and so is a marker in the part passed over.
class LINEREADER {
 public:
  explicit LINEREADER(std::FILE* pFile) : pFile_(pFile), chunk_(kReadChunk) {}

  BOOL next() {
    line_.clear();
    fTooLong_ = FALSE;
    fNul_ = FALSE;
    fMarkerCut_ = FALSE;
    BOOL fAny = FALSE;
    for (;;) {
      if (ichChunk_ == cchChunk_) {
        cchChunk_ = std::fread(chunk_.data(), 1, chunk_.size(), pFile_);
        ichChunk_ = 0;
        if (cchChunk_ == 0) break;
      }
      fAny = TRUE;
      const char* pchStart = chunk_.data() + ichChunk_;
      const size_t cchLeft = cchChunk_ - ichChunk_;
      const void* pNewline = std::memchr(pchStart, '\n', cchLeft);
      const size_t cchTake =
          pNewline ? static_cast<size_t>(static_cast<const char*>(pNewline) - pchStart) + 1 : cchLeft;
      take(pchStart, cchTake);
      ichChunk_ += cchTake;
      if (pNewline) break;
    }
    if (fAny) ++ulNumber_;
    return fAny;
  }

  std::string_view line() const { return line_; }
  BOOL tooLong() const { return fTooLong_; }
  BOOL holdsNul() const { return fNul_; }
  BOOL markerCut() const { return fMarkerCut_; }
  ULONG number() const { return ulNumber_; }

 private:
  void take(const char* pch, size_t cch) {
    if (std::memchr(pch, '\0', cch)) fNul_ = TRUE;
    const BOOL fNewline = cch > 0 && pch[cch - 1] == '\n';
    const size_t cchText = fNewline ? cch - 1 : cch;
    const size_t cchHave = line_.size() - (line_.ends_with('\n') ? 1 : 0);
    const size_t cchRoom = cchHave < UDC_LINE_MAX ? UDC_LINE_MAX - cchHave : 0;
    const size_t cchKept = cchText < cchRoom ? cchText : cchRoom;
    line_.append(pch, cchKept);
    if (cchText > cchKept) passOver(std::string_view(pch + cchKept, cchText - cchKept));
    if (fNewline) line_ += '\n';
  }

  // Text of a line behind the cap: only looked at for a marker, which may
  // begin in the text before it.
  void passOver(std::string_view text) {
    if (!fTooLong_) {
      fTooLong_ = TRUE;
      tail_ = line_.substr(line_.size() - std::min(line_.size(), kMarkerLen - 1));
    }
    std::string probe = tail_;
    probe.append(text);
    if (probe.find(std::string_view(kMarker, kMarkerLen)) != std::string::npos) fMarkerCut_ = TRUE;
    tail_ = probe.substr(probe.size() - std::min(probe.size(), kMarkerLen - 1));
  }

  std::FILE* pFile_;
  std::vector<char> chunk_;
  size_t ichChunk_ = 0;
  size_t cchChunk_ = 0;
  std::string line_;
  BOOL fTooLong_ = FALSE;
  BOOL fNul_ = FALSE;
  BOOL fMarkerCut_ = FALSE;
  std::string tail_;
  ULONG ulNumber_ = 0;
};

// The block being read.
struct OPENBLOCK {
  BOOL fOpen = FALSE;
  std::string name;
  std::string path;
  LONG lColumn = 0;
  ULONG ulLine = 0;
  std::string body;
  std::string unstorable;  // why the body cannot be stored, "" when it can
};

// Stores a complete block; the store entry takes a zero-terminated text, so
// a body with a NUL byte or a cut line never reaches it.
void storeBlock(REFRESHRUN* pRun, PCSZ pszSource, const OPENBLOCK* pBlock) {
  if (!pBlock->unstorable.empty()) {
    reportFailure(&pRun->report, pszSource, pBlock->ulLine, pBlock->name, pBlock->unstorable);
    return;
  }
  // The body in a zero-filled buffer of its length plus 100, as the store
  // entry expects a terminated text with room behind it.
  PSZ pszBody = static_cast<PSZ>(std::calloc(pBlock->body.size() + 100, 1));
  if (!pszBody) {
    reportFailure(&pRun->report, pszSource, pBlock->ulLine, pBlock->name, "no memory for the block");
    return;
  }
  if (!pBlock->body.empty()) std::memcpy(pszBody, pBlock->body.data(), pBlock->body.size());
  PSZ pszStripped = ztRemoveKNBIndents(pszBody, pBlock->lColumn);
  LONG rc = pRun->pfnStore(pszStripped && *pszStripped ? pszStripped : pszBody, pBlock->path.c_str());
  std::free(pszStripped);
  std::free(pszBody);
  if (rc != 0)
    reportFailure(&pRun->report, pszSource, pBlock->ulLine, pBlock->name,
                  "the code cannot be stored in " + pBlock->path + " (result " + std::to_string(rc) + ")");
}

void abandon(REFRESHRUN* pRun, PCSZ pszSource, OPENBLOCK* pBlock, const std::string& reason) {
  reportFailure(&pRun->report, pszSource, pBlock->ulLine, pBlock->name, reason);
  pBlock->fOpen = FALSE;
}

// A begin line: opens a block unless it is internal or cannot be stored.
void openBlock(REFRESHRUN* pRun, PCSZ pszSource, const MARKER* pMarker, ULONG ulLine, OPENBLOCK* pBlock) {
  pBlock->fOpen = FALSE;
  if (pMarker->name.starts_with(kInternalPrefix)) return;
  std::string path;
  std::string why = objectOfBlock(pRun, pMarker, &path);
  if (!why.empty()) {
    std::string_view shown = pMarker->name.substr(0, UDC_NAME_MAX);
    reportFailure(&pRun->report, pszSource, ulLine, shown, why);
    return;
  }
  pBlock->fOpen = TRUE;
  pBlock->name.assign(pMarker->name);
  pBlock->path = path;
  pBlock->lColumn = pMarker->lColumn;
  pBlock->ulLine = ulLine;
  pBlock->body.clear();
  pBlock->unstorable.clear();
}

// Scans one generated source for complete blocks and stores each back;
// every block that cannot be stored goes into the run's report.
void scanSource(REFRESHRUN* pRun, PCSZ pszSource, std::FILE* pFile) {
  LINEREADER reader(pFile);
  OPENBLOCK block;
  MARKER marker{};
  const std::string cutLine = "a line is longer than " + std::to_string(UDC_LINE_MAX) + " characters";
  while (reader.next()) {
    const ULONG ulLine = reader.number();
    const BOOL fMarker = parseMarker(reader.line(), &marker);
    if (reader.tooLong() && (fMarker || reader.markerCut())) {
      // A marker line that was cut cannot be told apart.
      if (block.fOpen)
        abandon(pRun, pszSource, &block, cutLine + " (line " + std::to_string(ulLine) + ")");
      else
        reportFailure(&pRun->report, pszSource, ulLine, fMarker ? marker.name.substr(0, UDC_NAME_MAX) : "(marker)",
                      cutLine);
      continue;
    }
    if (!fMarker) {
      if (!block.fOpen) continue;
      if (reader.tooLong() && block.unstorable.empty())
        block.unstorable = cutLine + " (line " + std::to_string(ulLine) + ")";
      if (reader.holdsNul() && block.unstorable.empty())
        block.unstorable = "the block holds a NUL byte (line " + std::to_string(ulLine) + ")";
      if (block.unstorable.empty()) block.body.append(reader.line());
      continue;
    }
    const MARKERKIND kind = kindOf(&marker);
    if (block.fOpen) {
      if (kind == MARKERKIND::END) {
        if (marker.afterMarker.starts_with(block.name)) {
          storeBlock(pRun, pszSource, &block);
          block.fOpen = FALSE;
        } else {
          abandon(pRun, pszSource, &block,
                  "the block ends with the end line of another object (line " + std::to_string(ulLine) + ")");
        }
        continue;
      }
      if (kind == MARKERKIND::DAMAGED_END) {
        abandon(pRun, pszSource, &block,
                "the end line is damaged: \"" UDC_END_TAG "\" must end it (line " + std::to_string(ulLine) + ")");
        continue;
      }
      abandon(pRun, pszSource, &block,
              "another block begins before its end line (line " + std::to_string(ulLine) + ")");
    }
    if (kind == MARKERKIND::BEGIN) openBlock(pRun, pszSource, &marker, ulLine, &block);
  }
  if (block.fOpen) abandon(pRun, pszSource, &block, "the block has no end line");
}

// The store entry of the user-code class's designer module, reached through
// the module handle of the class's entry in the class table.
PFN_ZTUDCSTORECODE resolveStoreEntry() {
  PZTSSYSINFO pSysInfo = nullptr;
  if (ztsGetSystemInfo(1, &pSysInfo) != 0) return nullptr;
  PFN_ZTUDCSTORECODE pfn = nullptr;
  LONG index = ztsClassIndexByExtension("UDC");
  if (index >= 0 && index < pSysInfo->cClasses) {
    HMODULE hmod = pSysInfo->pClassTable.get()[index].hmod;
    PFN pfnEntry = nullptr;
    if (hmod && DosQueryProcAddr(hmod, UDC_ORD_STORE_CODE, nullptr, &pfnEntry) == NO_ERROR)
      pfn = reinterpret_cast<PFN_ZTUDCSTORECODE>(pfnEntry);
  }
  DosFreeMem(pSysInfo);
  return pfn;
}

// Reads the module file whole. 0, or the refresh's failure code.
LONG readModuleFile(PCSZ pszModuleFile, PSZ* ppchText, ULONG* pcbText) {
  HFILE hf = 0;
  ULONG ulAction = 0;
  if (DosOpen(pszModuleFile, &hf, &ulAction, 0, FILE_NORMAL, OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR)
    return REFRESH_NO_MODULE_FILE;
  FILESTATUS3 status{};
  if (DosQueryFileInfo(hf, FIL_STANDARD, &status, sizeof status) != NO_ERROR) {
    DosClose(hf);
    return REFRESH_NO_SIZE;
  }
  // One byte more than the file, so that the byte behind a last CR exists.
  PSZ pchText = static_cast<PSZ>(std::calloc(status.cbFile + 1, 1));
  ULONG cbRead = 0;
  if (!pchText || DosRead(hf, pchText, status.cbFile, &cbRead) != NO_ERROR || cbRead != status.cbFile) {
    std::free(pchText);
    DosClose(hf);
    return REFRESH_READ_FAILED;
  }
  DosClose(hf);
  *ppchText = pchText;
  *pcbText = cbRead;
  return REFRESH_DONE;
}

}  // namespace

ZTEXPORT LONG ztModuleFileName(PSZ pszOut, ULONG cbOut, PCSZ pszObjectFile) {
  if (!pszOut || cbOut == 0) return -1;
  pszOut[0] = '\0';
  if (!pszObjectFile) return -1;
  size_t cch = std::strlen(pszObjectFile);
  // Only a "." of the file name counts, not one in a folder's name.
  PCSZ pszName = pszObjectFile;
  for (PCSZ p = pszObjectFile; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') pszName = p + 1;
  PCSZ pszDot = std::strrchr(pszName, '.');
  size_t cchStem = pszDot ? static_cast<size_t>(pszDot - pszObjectFile) : cch;
  if (cchStem + 4 + 1 > cbOut) return -1;
  std::memcpy(pszOut, pszObjectFile, cchStem);
  std::memcpy(pszOut + cchStem, ".MOD", 5);
  return 0;
}

ZTEXPORT PSZ ztRemoveKNBIndents(PCSZ pszText, LONG lColumn) {
  if (!pszText) return nullptr;
  size_t cch = std::strlen(pszText);
  PSZ pszResult = static_cast<PSZ>(std::malloc(cch + 1));
  if (!pszResult) return nullptr;
  size_t cchOut = 0;
  LONG lDropped = 0;
  BOOL fDropping = TRUE;
  for (size_t i = 0; i < cch; ++i) {
    char ch = pszText[i];
    if (fDropping && ch == ' ' && lDropped < lColumn) {
      ++lDropped;
      continue;
    }
    fDropping = FALSE;
    pszResult[cchOut++] = ch;
    if (ch == '\n') {
      fDropping = TRUE;
      lDropped = 0;
    }
  }
  // The block's final newline goes.
  if (cchOut > 0) --cchOut;
  pszResult[cchOut] = '\0';
  return pszResult;
}

namespace {

// Runs the refresh; every block that cannot be stored back is reported in
// pRun->report.
LONG refreshComponents(PCSZ pszObjectFile, REFRESHRUN* pRun) {
  char szModuleFile[CCHMAXPATH];
  if (!pszObjectFile || ztModuleFileName(szModuleFile, sizeof szModuleFile, pszObjectFile) != 0)
    return REFRESH_NO_MODULE_FILE;

  PSZ pchList = nullptr;
  ULONG cbList = 0;
  LONG rc = readModuleFile(szModuleFile, &pchList, &cbList);
  if (rc != REFRESH_DONE) return rc;

  pRun->pfnStore = resolveStoreEntry();
  pRun->lUserCodeClass = ztsClassIndexByExtension("UDC");
  if (!pRun->pfnStore) {
    std::free(pchList);
    return REFRESH_NO_STORE_ENTRY;
  }

  // The list is read whole: lines end at a CR (the LF behind it goes with
  // it), and a last line without one is a line too.
  ULONG ulStart = 0;
  for (ULONG i = 0; i <= cbList; ++i) {
    if (i < cbList && pchList[i] != '\r') continue;
    pchList[i] = '\0';
    PCSZ pszSource = pchList + ulStart;
    if (i + 1 < cbList && pchList[i + 1] == '\n') ++i;
    ulStart = i + 1;
    if (!*pszSource) continue;
    std::FILE* pFile = pm::dos::openFile(pszSource, "r");
    if (!pFile) continue;
    scanSource(pRun, pszSource, pFile);
    std::fclose(pFile);
  }

  std::free(pchList);
  return pRun->report.cFailures ? REFRESH_BLOCKS_FAILED : REFRESH_DONE;
}

}  // namespace

ZTEXPORT LONG ztRefreshUDCComponents(PCSZ pszObjectFile) { return ztRefreshUDCComponentsEx(pszObjectFile, nullptr, 0); }

ZTEXPORT LONG ztRefreshUDCComponentsEx(PCSZ pszObjectFile, PSZ pszReport, ULONG cbReport) {
  if (pszReport && cbReport) pszReport[0] = '\0';
  try {
    REFRESHRUN run{};
    LONG rc = refreshComponents(pszObjectFile, &run);
    pm::dos::copyTerminated(run.report.text, pszReport, cbReport);
    return rc;
  } catch (...) {
    // No memory for the texts of the scan: nothing may be taken as refreshed.
    return REFRESH_READ_FAILED;
  }
}
