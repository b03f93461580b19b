// User-code refresh: copies the blocks of user code that users edited in the
// generated sources back into the user-code objects they came from.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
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

// What the refresh allocates and opens, given back on every way out.
struct FreeText {
  void operator()(char* p) const { std::free(p); }
};
using HeapText = std::unique_ptr<char, FreeText>;
struct FreeArenaBlock {
  void operator()(void* p) const { DosFreeMem(p); }
};
struct CloseStream {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using Stream = std::unique_ptr<std::FILE, CloseStream>;
class PlatformFile {
 public:
  PlatformFile() = default;
  PlatformFile(const PlatformFile&) = delete;
  PlatformFile& operator=(const PlatformFile&) = delete;
  ~PlatformFile() {
    if (hf_) DosClose(hf_);
  }
  HFILE* out() { return &hf_; }
  HFILE get() const { return hf_; }

 private:
  HFILE hf_ = 0;
};

const char kMarker[] = UDC_MARKER;
const char kEndTag[] = UDC_END_TAG;
const char kInternalPrefix[] = "INTERNAL ";
constexpr size_t kMarkerLen = sizeof kMarker - 1;
constexpr size_t kEndTagLen = sizeof kEndTag - 1;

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
  HeapText body(static_cast<PSZ>(std::calloc(pBlock->body.size() + 100, 1)));
  PSZ pszBody = body.get();
  if (!pszBody) {
    reportFailure(&pRun->report, pszSource, pBlock->ulLine, pBlock->name, "no memory for the block");
    return;
  }
  if (!pBlock->body.empty()) std::memcpy(pszBody, pBlock->body.data(), pBlock->body.size());
  HeapText stripped(ztRemoveKNBIndents(pszBody, pBlock->lColumn));
  PCSZ pszCode = stripped && *stripped ? stripped.get() : pszBody;
  LONG rc = pRun->pfnStore(pszCode, pBlock->path.c_str());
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

// The lines of a text, counted; a last line without a newline counts too.
// The count is taken in runs of at most 255 bytes, which the compiler turns
// into vector compares.
size_t countLines(const char* pch, size_t cch) {
  if (cch == 0) return 0;
  const BOOL fOpenEnd = pch[cch - 1] != '\n';
  size_t cLines = 0;
  while (cch > 0) {
    const size_t cchRun = std::min<size_t>(cch, 255);
    unsigned char cRun = 0;
    for (size_t i = 0; i < cchRun; ++i) cRun += pch[i] == '\n';
    cLines += cRun;
    pch += cchRun;
    cch -= cchRun;
  }
  return cLines + (fOpenEnd ? 1 : 0);
}

const char* findMarker(const char* pch, size_t cch) {
  return static_cast<const char*>(::memmem(pch, cch, kMarker, kMarkerLen));
}

// Scans one generated source for complete blocks and stores each back;
// every block that cannot be stored goes into the run's report.
//
// The source is read through its text stream in large pieces. Only lines
// that hold a marker are taken apart: the lines between two markers are
// counted and, inside a block, taken whole into its body. A line is read up
// to UDC_LINE_MAX characters; a longer line is passed over, and a marker in
// it, or behind its cap, cannot be told apart.
class SOURCESCAN {
 public:
  SOURCESCAN(REFRESHRUN* pRun, PCSZ pszSource)
      : pRun_(pRun),
        pszSource_(pszSource),
        cutLine_("a line is longer than " + std::to_string(UDC_LINE_MAX) + " characters") {}

  void scan(std::FILE* pFile) {
    std::vector<char> buffer(kReadPiece);
    size_t cchHeld = 0;  // the text held in front of the buffer: the start of the line being read
    for (;;) {
      if (buffer.size() < cchHeld + kReadPiece) buffer.resize(cchHeld + kReadPiece);
      const size_t cchRead = std::fread(buffer.data() + cchHeld, 1, kReadPiece, pFile);
      const BOOL fEnd = cchRead == 0;
      cchHeld += cchRead;
      const char* pch = buffer.data();
      size_t ichFrom = 0;
      if (fLongLine_) {
        // The rest of a line over the cap, behind the marker's length of its text before.
        const char* pchNewline = static_cast<const char*>(std::memchr(pch, '\n', cchHeld));
        const size_t cchLine = pchNewline ? static_cast<size_t>(pchNewline - pch) : cchHeld;
        if (!fLongMarker_ && findMarker(pch, cchLine)) fLongMarker_ = TRUE;
        if (!pchNewline && !fEnd) {
          cchHeld = keepBehind(buffer, cchHeld, kMarkerLen - 1);
          continue;
        }
        endLongLine();
        ichFrom = pchNewline ? cchLine + 1 : cchHeld;
      }
      if (fEnd) {
        lines(pch + ichFrom, cchHeld - ichFrom);
        break;
      }
      // Complete lines now; the line not yet ended waits for the next piece.
      const char* pchLast = static_cast<const char*>(::memrchr(pch + ichFrom, '\n', cchHeld - ichFrom));
      const size_t ichOpen = pchLast ? static_cast<size_t>(pchLast - pch) + 1 : ichFrom;
      lines(pch + ichFrom, ichOpen - ichFrom);
      const size_t cchOpen = cchHeld - ichOpen;
      if (cchOpen > UDC_LINE_MAX) {
        beginLongLine(pch + ichOpen, cchOpen);
        cchHeld = keepBehind(buffer, cchHeld, kMarkerLen - 1);
      } else {
        if (cchOpen > 0 && ichOpen > 0) std::memmove(buffer.data(), pch + ichOpen, cchOpen);
        cchHeld = cchOpen;
      }
    }
    if (block_.fOpen) abandonBlock("the block has no end line");
  }

 private:
  // A multiple of the text stream's own buffer, so that the stream reads into it directly.
  static constexpr size_t kReadPiece = 1 << 18;

  // Keeps the last cchKeep bytes of the held text in front; -> the bytes held.
  static size_t keepBehind(std::vector<char>& buffer, size_t cchHeld, size_t cchKeep) {
    const size_t cch = std::min(cchHeld, cchKeep);
    std::memmove(buffer.data(), buffer.data() + cchHeld - cch, cch);
    return cch;
  }

  // Whole lines (the last one may lack its newline only at the end of the file).
  void lines(const char* pch, size_t cch) {
    const char* const pchEnd = pch + cch;
    while (pch < pchEnd) {
      const char* pchMarker = findMarker(pch, static_cast<size_t>(pchEnd - pch));
      const char* pchLine = pchEnd;
      if (pchMarker) {
        const void* pBefore = ::memrchr(pch, '\n', static_cast<size_t>(pchMarker - pch));
        pchLine = pBefore ? static_cast<const char*>(pBefore) + 1 : pch;
      }
      plainLines(pch, static_cast<size_t>(pchLine - pch));
      if (!pchMarker) return;
      const void* pNewline = std::memchr(pchMarker, '\n', static_cast<size_t>(pchEnd - pchMarker));
      const char* pchLineEnd = pNewline ? static_cast<const char*>(pNewline) : pchEnd;
      ++ulLine_;
      markerLine(std::string_view(pchLine, static_cast<size_t>(pchLineEnd - pchLine)),
                 static_cast<size_t>(pchMarker - pchLine));
      pch = pNewline ? pchLineEnd + 1 : pchEnd;
    }
  }

  // Lines without a marker: counted, and inside a block taken into its body
  // unless one of them cannot be stored.
  void plainLines(const char* pch, size_t cch) {
    if (!block_.fOpen || !block_.unstorable.empty() || (cch <= UDC_LINE_MAX && !std::memchr(pch, '\0', cch))) {
      if (block_.fOpen && block_.unstorable.empty()) block_.body.append(pch, cch);
      ulLine_ += countLines(pch, cch);
      return;
    }
    const char* const pchEnd = pch + cch;
    while (pch < pchEnd) {
      const void* pNewline = std::memchr(pch, '\n', static_cast<size_t>(pchEnd - pch));
      const char* pchNext = pNewline ? static_cast<const char*>(pNewline) + 1 : pchEnd;
      const size_t cchText = static_cast<size_t>(pchNext - pch) - (pNewline ? 1 : 0);
      ++ulLine_;
      if (block_.unstorable.empty()) {
        if (cchText > UDC_LINE_MAX)
          block_.unstorable = cutLine_ + " (line " + std::to_string(ulLine_) + ")";
        else if (std::memchr(pch, '\0', cchText))
          block_.unstorable = "the block holds a NUL byte (line " + std::to_string(ulLine_) + ")";
        else
          block_.body.append(pch, static_cast<size_t>(pchNext - pch));
      }
      pch = pchNext;
    }
  }

  // A line over the cap whose end is not read yet: what its capped text shows.
  void beginLongLine(const char* pch, size_t cch) {
    fLongLine_ = TRUE;
    const char* pchMarker = findMarker(pch, cch);
    fLongMarker_ = pchMarker != nullptr;
    longName_.reset();
    if (pchMarker && static_cast<size_t>(pchMarker - pch) + kMarkerLen <= UDC_LINE_MAX) {
      MARKER marker{};
      parseMarker(std::string_view(pch, UDC_LINE_MAX), &marker);
      longName_ = std::string(marker.name.substr(0, UDC_NAME_MAX));
    }
  }

  void endLongLine() {
    fLongLine_ = FALSE;
    ++ulLine_;
    if (fLongMarker_) {
      cutMarkerLine(longName_ ? std::string_view(*longName_) : std::string_view("(marker)"));
    } else if (block_.fOpen && block_.unstorable.empty()) {
      block_.unstorable = cutLine_ + " (line " + std::to_string(ulLine_) + ")";
    }
  }

  // A marker line that was cut cannot be told apart.
  void cutMarkerLine(std::string_view shown) {
    if (block_.fOpen)
      abandonBlock(cutLine_ + " (line " + std::to_string(ulLine_) + ")");
    else
      reportFailure(&pRun_->report, pszSource_, ulLine_, shown, cutLine_);
  }

  // A line holding a marker (its first at ichMarker), without its newline.
  void markerLine(std::string_view line, size_t ichMarker) {
    MARKER marker{};
    if (line.size() > UDC_LINE_MAX) {
      if (ichMarker + kMarkerLen > UDC_LINE_MAX) {
        cutMarkerLine("(marker)");
      } else {
        parseMarker(line.substr(0, UDC_LINE_MAX), &marker);
        cutMarkerLine(marker.name.substr(0, UDC_NAME_MAX));
      }
      return;
    }
    parseMarker(line, &marker);
    const MARKERKIND kind = kindOf(&marker);
    if (block_.fOpen) {
      if (kind == MARKERKIND::END) {
        if (marker.afterMarker.starts_with(block_.name)) {
          storeBlock(pRun_, pszSource_, &block_);
          block_.fOpen = FALSE;
        } else {
          abandonBlock("the block ends with the end line of another object (line " + std::to_string(ulLine_) + ")");
        }
        return;
      }
      if (kind == MARKERKIND::DAMAGED_END) {
        abandonBlock("the end line is damaged: \"" UDC_END_TAG "\" must end it (line " + std::to_string(ulLine_) + ")");
        return;
      }
      abandonBlock("another block begins before its end line (line " + std::to_string(ulLine_) + ")");
    }
    if (kind == MARKERKIND::BEGIN) openBlock(pRun_, pszSource_, &marker, ulLine_, &block_);
  }

  void abandonBlock(const std::string& reason) { abandon(pRun_, pszSource_, &block_, reason); }

  REFRESHRUN* pRun_;
  PCSZ pszSource_;
  const std::string cutLine_;
  OPENBLOCK block_;
  ULONG ulLine_ = 0;                     // the lines read so far
  BOOL fLongLine_ = FALSE;               // a line over the cap is being read
  BOOL fLongMarker_ = FALSE;             // it holds a marker
  std::optional<std::string> longName_;  // the name its capped text shows, when the marker is in it
};

void scanSource(REFRESHRUN* pRun, PCSZ pszSource, std::FILE* pFile) { SOURCESCAN(pRun, pszSource).scan(pFile); }

// The store entry of the user-code class's designer module, reached through
// the module handle of the class's entry in the class table.
PFN_ZTUDCSTORECODE resolveStoreEntry() {
  PZTSSYSINFO pSysInfo = nullptr;
  if (ztsGetSystemInfo(1, &pSysInfo) != 0) return nullptr;
  const std::unique_ptr<ZtsSystemInfo, FreeArenaBlock> sysInfo(pSysInfo);
  PFN_ZTUDCSTORECODE pfn = nullptr;
  LONG index = ztsClassIndexByExtension("UDC");
  if (index >= 0 && index < pSysInfo->cClasses) {
    HMODULE hmod = pSysInfo->pClassTable.get()[index].hmod;
    PFN pfnEntry = nullptr;
    if (hmod && DosQueryProcAddr(hmod, UDC_ORD_STORE_CODE, nullptr, &pfnEntry) == NO_ERROR)
      pfn = reinterpret_cast<PFN_ZTUDCSTORECODE>(pfnEntry);
  }
  return pfn;
}

// Reads the module file whole. 0, or the refresh's failure code.
LONG readModuleFile(PCSZ pszModuleFile, HeapText* pText, ULONG* pcbText) {
  PlatformFile file;
  ULONG ulAction = 0;
  if (DosOpen(pszModuleFile, file.out(), &ulAction, 0, FILE_NORMAL,
              OPEN_ACTION_FAIL_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE,
              nullptr) != NO_ERROR)
    return REFRESH_NO_MODULE_FILE;
  FILESTATUS3 status{};
  if (DosQueryFileInfo(file.get(), FIL_STANDARD, &status, sizeof status) != NO_ERROR) return REFRESH_NO_SIZE;
  // One byte more than the file, so that the byte behind a last CR exists.
  HeapText text(static_cast<PSZ>(std::calloc(status.cbFile + 1, 1)));
  ULONG cbRead = 0;
  if (!text || DosRead(file.get(), text.get(), status.cbFile, &cbRead) != NO_ERROR || cbRead != status.cbFile)
    return REFRESH_READ_FAILED;
  *pText = std::move(text);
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

  HeapText list;
  ULONG cbList = 0;
  LONG rc = readModuleFile(szModuleFile, &list, &cbList);
  if (rc != REFRESH_DONE) return rc;
  PSZ pchList = list.get();

  pRun->pfnStore = resolveStoreEntry();
  pRun->lUserCodeClass = ztsClassIndexByExtension("UDC");
  if (!pRun->pfnStore) return REFRESH_NO_STORE_ENTRY;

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
    const Stream source(pm::dos::openFile(pszSource, "r"));
    if (!source) continue;
    scanSource(pRun, pszSource, source.get());
  }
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
