// browser: the message browser (InvokeBrowser, dialog 1100; with --page page
// 1150) on the message list of --object's main record (a Container's or a
// Notebook's). The vocabulary, string ids of the names and descriptions in
// the object's designer module, comes from --block (usFirstBase ...). The
// links are written to the object file on OK, or for the page when the
// command ends and asks the page for its state.
#include <cstring>
#include <string>

#include "dbl.h"
#include "dialog_entry.h"
#include "object_paths.h"
#include "messages/browser.h"
#include "pm/memory.h"
#include "records/records.h"
#include "zts.h"

namespace wb {
namespace {

constexpr ULONG kOrdInvokeBrowser = 180;
constexpr ULONG kOrdBrowserProc = 181;
using PfnInvokeBrowser = ULONG (*)(PBROWSERBLOCK);
constexpr ULONG kPageQuery = 8397;
constexpr ULONG kMainRecordBuffer = 8192;
constexpr USHORT kContainerMessages = 1072;
constexpr USHORT kNotebookMessages = 510;

// The object file the browser works on while the command runs.
struct OpenObject {
  DBLHANDLE hdbl = 0;
  void* header = nullptr;
  void* main = nullptr;
  HMODULE strings = NULLHANDLE;
  PFNWP pageProc = nullptr;

  void close() {
    if (hdbl) dblClose(hdbl);
    hdbl = 0;
    if (header) DosFreeMem(header);
    if (main) DosFreeMem(main);
    header = main = nullptr;
  }
};

OpenObject& openObject() {
  static OpenObject object;
  return object;
}

void* arenaBlock(ULONG cb) {
  void* p = nullptr;
  return DosAllocMem(&p, cb, PAG_READ | PAG_WRITE | PAG_COMMIT) == NO_ERROR ? p : nullptr;
}

// The end query of the command reaches the page as the designer's append:
// the links go into the record, and the object file is written.
MRESULT pageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  OpenObject& object = openObject();
  PFNWP previous = object.pageProc;
  if (msg == kPageQuery && object.hdbl) {
    previous(hwnd, UM_MSGPAGE_APPEND, nullptr, nullptr);
    object.close();
    return MRFROMLONG(1);
  }
  return previous ? previous(hwnd, msg, mp1, mp2) : WinDefDlgProc(hwnd, msg, mp1, mp2);
}

bool openMainRecord(DialogContext& ctx, BrowserBlock* b, std::string* reason) {
  OpenObject& object = openObject();
  object.close();
  object.hdbl = dblOpen(ctx.object.c_str(), DBL_MODE_EXISTING, 0);
  if (!object.hdbl) {
    *reason = "cannot open " + ctx.object + " (store error " + std::to_string(dblLastError()) + ")";
    return false;
  }
  object.header = arenaBlock(sizeof(ObjHead));
  object.main = arenaBlock(kMainRecordBuffer);
  DBLCURSOR cursor = 0;
  if (!object.header || !object.main || !dblReadHeader(object.header, sizeof(ObjHead), object.hdbl) ||
      !(cursor = dblFirst(object.header, offsetof(ObjHead, lChildList))) ||
      !dblNext(object.main, kMainRecordBuffer, cursor)) {
    *reason = ctx.object + " has no main record";
    object.close();
    return false;
  }
  SHORT type = 0;
  std::memcpy(&type, static_cast<char*>(object.main) + offsetof(Browser, nType), sizeof type);
  b->pRecord.set(static_cast<BYTE*>(object.main));
  b->usListOffset = type == ZT_TYPE_CONTAINER ? kContainerMessages : type == ZT_TYPE_NOTEBOOK ? kNotebookMessages : 0;
  return true;
}

// The names and descriptions: the string table of the object's designer
// module, else ZTCOMMON's.
HMODULE vocabularyModule(DialogContext& ctx) {
  OpenObject& object = openObject();
  if (object.strings) return object.strings;
  auto info = ctx.host.systemInfo();
  LONG index = ztsClassIndexByExtension(extensionOf(ctx.object).c_str());
  if (info && index >= 0 && index < info->cClasses) {
    std::string module = info->pClassTable.get()[index].szModuleName;
    char szFail[260] = {};
    if (!module.empty() && DosLoadModule(szFail, sizeof szFail, module.c_str(), &object.strings) != NO_ERROR)
      object.strings = NULLHANDLE;
  }
  return object.strings ? object.strings : ctx.common.handle();
}

}  // namespace

DialogEntry browserDialog() {
  DialogEntry e;
  e.name = "browser";
  e.description = "the message browser on --object's messages (dialog 1100; with --page page 1150)";
  e.blockSize = sizeof(BrowserBlock);
  using FK = FieldKind;
  e.fields = {
      WB_BLOCK_FIELD(BrowserBlock, usListOffset, FK::Number),
      WB_BLOCK_FIELD(BrowserBlock, usFirstBase, FK::Number),
      WB_BLOCK_FIELD(BrowserBlock, usFirstCount, FK::Number),
      WB_BLOCK_FIELD(BrowserBlock, usSecondBase, FK::Number),
      WB_BLOCK_FIELD(BrowserBlock, usSecondCount, FK::Number),
      WB_BLOCK_FIELD(BrowserBlock, usFirstDescBase, FK::Number),
      WB_BLOCK_FIELD(BrowserBlock, usSecondDescBase, FK::Number),
      WB_BLOCK_FIELD(BrowserBlock, hmodStrings, FK::Number),
      WB_BLOCK_FIELD(BrowserBlock, fModal, FK::Number),
      WB_BLOCK_FIELD(BrowserBlock, fChanged, FK::Number),
      WB_BLOCK_FIELD(BrowserBlock, fReportChanges, FK::Number),
  };
  e.prepare = [](DialogContext& ctx, std::byte* block, std::string* reason) {
    if (ctx.object.empty()) {
      *reason = "the browser needs --object: the object whose messages it links";
      return false;
    }
    auto* b = reinterpret_cast<BrowserBlock*>(block);
    if (!openMainRecord(ctx, b, reason)) return false;
    b->hwndNotebook = ctx.host.mainWindow();
    b->hwndWorkbench = ctx.host.mainWindow();
    b->hmodStrings = vocabularyModule(ctx);
    b->hmodPage = ctx.common.handle();
    b->fReportChanges = 1;
    return true;
  };
  e.run = [](DialogContext& ctx, std::byte* block) -> long {
    auto invoke = ctx.common.entry<PfnInvokeBrowser>(kOrdInvokeBrowser);
    auto* b = reinterpret_cast<BrowserBlock*>(block);
    if (!invoke || b->usListOffset == 0) return -1;
    const long rc = static_cast<long>(invoke(b));
    openObject().close();
    return rc;
  };
  e.insertPage = [](DialogContext& ctx, std::byte* block, HWND notebook) -> HWND {
    auto proc = ctx.common.entry<PFNWP>(kOrdBrowserProc);
    auto* b = reinterpret_cast<BrowserBlock*>(block);
    if (!proc || b->usListOffset == 0) return 0;
    b->hwndNotebook = notebook;
    b->fModal = 0;
    HWND page = NULLHANDLE;
    if (!ztsInsertPage(notebook, notebook, notebook, proc, b->hmodPage, DLG_BROWSER_PAGE, b, 321, ZTS_PAGE_LAST,
                       "Message Support", "Messages", &page))
      return 0;
    openObject().pageProc = WinSubclassWindow(page, pageProc);
    return page;
  };
  return e;
}

}  // namespace wb
