// Pieces the image pickers and the extraction dialogs share.
#include "pickers/image_support.h"

#include <cstring>
#include <vector>

#include "pages/dialog_support.h"
#include "pickers/filepicker.h"
#include "pm/dos.h"
#include "pm/memory.h"
#include "pm/resources.h"
#include "records/records.h"
#include "zts.h"
#include "zts_images.h"
#include "zts_start.h"

namespace ztpick {

namespace {

// Supplies the steps that picker dialogs have in common: reading a table of named image ids,
// splitting and asking for file names, starting an icon editor, and freeing or saving image data.
// The functions share no state, so they can be called in any order. Memory from DosAllocMem passes
// across this boundary: loadSystemTable hands its row block to the caller, and releaseImageBlocks
// frees the blocks given to it.
const char kDefaultIconEditor[] = "ICONEDIT.EXE";
constexpr ULONG kSessionKind = 4;

// The table's rows as stored: a row count, then per row an id and a
// zero-terminated name. A damaged table gives the rows read up to the damage.
std::vector<SystemImageEntry> parseTable(const BYTE* pb, size_t cb) {
  std::vector<SystemImageEntry> rows;
  if (cb < 2) return rows;
  USHORT count = static_cast<USHORT>(pb[0] | (pb[1] << 8));
  size_t at = 2;
  // A row needs its two id bytes and at least one byte of name, hence the strict comparison. The
  // bytes 01 00 05 00 41 00 give one row with id 5 and name "A", and leave at equal to cb.
  for (USHORT i = 0; i < count && at + 2 < cb; ++i) {
    SystemImageEntry row{};
    row.usId = static_cast<USHORT>(pb[at] | (pb[at + 1] << 8));
    at += 2;
    // The search is bounded by the bytes left, so a name without its zero ends the parse instead
    // of reading past the resource.
    const void* end = std::memchr(pb + at, '\0', cb - at);
    if (!end) break;
    size_t length = static_cast<const BYTE*>(end) - (pb + at);
    ztSetField(row.szName, std::string_view(reinterpret_cast<const char*>(pb + at), length));
    at += length + 1;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

LONG loadSystemTable(HMODULE hmod, ULONG idTable, SystemImageEntry** ppRows, USHORT* pcRows) {
  *ppRows = nullptr;
  *pcRows = 0;
  auto data = pm::res::loadData(hmod, RT_RCDATA, idTable);
  if (!data) return -1;
  auto rows = parseTable(reinterpret_cast<const BYTE*>(data->data()), data->size());
  // An empty or wholly damaged table counts as a failure, with both outputs still null and 0.
  if (rows.empty()) return -1;
  PVOID pv = nullptr;
  if (DosAllocMem(&pv, static_cast<ULONG>(rows.size() * sizeof(SystemImageEntry)), PAG_COMMIT | PAG_READ | PAG_WRITE) !=
      NO_ERROR)
    return -1;
  // The vector dies on return, so the rows move to a block the caller must free. The narrowing
  // below loses nothing, as parseTable's own count is a USHORT.
  std::memcpy(pv, rows.data(), rows.size() * sizeof(SystemImageEntry));
  *ppRows = static_cast<SystemImageEntry*>(pv);
  *pcRows = static_cast<USHORT>(rows.size());
  return 0;
}

std::optional<std::string> qualified(const std::string& name) {
  char szPath[CCHMAXPATH] = {};
  if (name.empty() || ztsQualifyFile(name.c_str(), szPath, sizeof szPath) != 0) return std::nullopt;
  return std::string(szPath);
}

std::string directoryOf(const std::string& path) {
  // "C:\ART\A.BMP" gives "C:\ART\"; a name without a backslash gives an empty string.
  auto cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::optional<PickedFile> pickFile(const PickRequest& request) {
  FilePickerRequest req{};
  FilePickerResult res{};
  req.hwndOwner = request.hwndOwner;
  ztSetField(req.szTitle, ztLoadText(request.hmod, request.idTitle));
  // This string must outlive xvInvokePicker, because req.pszTypes points into it.
  std::string types = request.idTypes ? ztLoadText(request.hmod, request.idTypes) : std::string();
  if (request.idFilter) ztSetField(req.szFilter, ztLoadText(request.hmod, request.idFilter));
  ztSetField(req.szInitialPath, request.initialPath);
  req.bMode = request.bMode;
  req.fFreeBrowse = static_cast<LONG>(request.fFreeBrowse);
  req.pszTypes = types.empty() ? nullptr : types.c_str();
  xvInvokePicker(&req, &res);
  if (res.usResult != 1) return std::nullopt;
  PickedFile picked{ztFieldString(res.szDirectory, sizeof res.szDirectory),
                    ztFieldString(res.szFileName, sizeof res.szFileName)};
  if (picked.name.empty()) return std::nullopt;
  // PickedFile::path joins the two parts without a separator, so a missing backslash is added
  // here. An empty directory stays empty.
  if (!picked.directory.empty() && picked.directory.back() != '\\') picked.directory += '\\';
  return picked;
}

void startIconEditor(HWND hwndOwner, HMODULE hmod, const char* pszFile) {
  std::string program = kDefaultIconEditor;
  PZTSDLLINFO pDllInfo = nullptr;
  if (ztsGetDllInfo(hwndOwner, &pDllInfo) == 0 && pDllInfo) {
    std::string configured = ztFieldString(pDllInfo->szIconEditorPath, sizeof pDllInfo->szIconEditorPath);
    // The path is copied into a string first, so the information block can be freed before the
    // program starts.
    if (!configured.empty()) program = configured;
    DosFreeMem(pDllInfo);
  }
  // The name goes as one argument, whatever blanks its directories hold.
  std::string parameters = pszFile ? std::string("\"") + pszFile + "\"" : std::string();
  ztsStartProgram(hwndOwner, program.c_str(), parameters.c_str(), kSessionKind, IDS_ICONEDIT_FAILED, IDS_ERROR_TITLE,
                  WinQueryAnchorBlock(hwndOwner), hmod);
}

void releaseImageBlocks(IMAGEBLOCK* pBlocks, ULONG cBlocks, ULONG first) {
  if (!pBlocks) return;
  // With first 2 and cBlocks 5, the data of blocks 2 to 4 goes while blocks 0 and 1 and the array
  // stay. Cleared pointers let a later call pass over the same entries.
  for (ULONG i = first; i < cBlocks; ++i) {
    if (pBlocks[i].pData) DosFreeMem(pBlocks[i].pData);
    pBlocks[i].pData = nullptr;
    pBlocks[i].cbData = 0;
  }
  if (first == 0) DosFreeMem(pBlocks);
}

APIRET writeImageFile(const std::string& path, const IMAGEBLOCK& block, bool* pfOpened) {
  *pfOpened = false;
  // The target is opened first, as it stands (nothing is cut yet), so that a
  // target that cannot be written is reported as such.
  HFILE hf = 0;
  ULONG action = 0;
  APIRET rc =
      DosOpen(path.c_str(), &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr);
  if (rc != NO_ERROR) return rc;
  DosClose(hf);
  *pfOpened = true;
  // The next DosOpen overwrites action, so whether the target is new has to be noted now.
  const bool created = action == FILE_CREATED;
  // The image goes to a sibling first and replaces the target whole, so a
  // failed or interrupted save leaves the file it would replace as it was.
  const std::string sibling = path + "~";
  rc = DosOpen(sibling.c_str(), &hf, &action, block.cbData, FILE_NORMAL,
               OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE,
               nullptr);
  if (rc == NO_ERROR) {
    ULONG written = 0;
    rc = DosWrite(hf, block.pData, block.cbData, &written);
    // DosWrite can report success with fewer bytes written when the disk is full, so the count is
    // checked too.
    if (rc == NO_ERROR && written != block.cbData) rc = ERROR_DISK_FULL;
    APIRET rcClose = DosClose(hf);
    // A close error counts only if nothing failed earlier; the first error is the one returned.
    if (rc == NO_ERROR) rc = rcClose;
    if (rc == NO_ERROR) rc = DosCopy(sibling.c_str(), path.c_str(), DCPY_EXISTING);
    DosDelete(sibling.c_str());
  }
  // The first open left an empty file if there was none before; it is removed on failure.
  if (rc != NO_ERROR && created) DosDelete(path.c_str());
  return rc;
}

}  // namespace ztpick
