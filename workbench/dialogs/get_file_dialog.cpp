// get-file: the get-file dialog (ztLoadGenGetFileDlg, dialog 1400; with
// --page ztLoadGenGetFilePage, page 1401); --object preselects that object's
// kind and shows it as the chosen file.
#include <cstdio>
#include <string>

#include "dialog_entry.h"
#include "object_paths.h"
#include "pickers/selectors.h"

namespace wb {
namespace {

// Builds the entry for choosing a single file, shown as a dialog or as a notebook page. Both ways
// share one block: prepare fills in titles, filter and, if there is one, the chosen object, and
// run or insertPage passes that block to its own export. The dialog's result is returned as it
// comes, while the page way returns a window handle, with 0 for failure.
constexpr ULONG kOrdPage = 220;
constexpr ULONG kOrdDlg = 221;
using PfnPage = ULONG (*)(PGETFILEBLOCK, HWND, HWND, HWND, USHORT, USHORT, char*, char*);
using PfnDlg = LONG (*)(PGETFILEBLOCK, HWND);

template <std::size_t N>
void setText(char (&field)[N], const std::string& text) {
  // Longer text is shortened to fit the field without notice, and the terminator is always
  // written.
  std::snprintf(field, N, "%s", text.c_str());
}

}  // namespace

DialogEntry getFileDialog() {
  DialogEntry e;
  e.name = "get-file";
  e.description = "the get-file dialog (dialog 1400; with --page page 1401)";
  e.blockSize = sizeof(GetFileBlock);
  using FK = FieldKind;
  e.fields = {
      WB_BLOCK_FIELD(GetFileBlock, hwndHelp, FK::Number),       WB_BLOCK_FIELD(GetFileBlock, ulHelpPanel, FK::Number),
      WB_BLOCK_FIELD(GetFileBlock, szTitle, FK::Text),          WB_BLOCK_FIELD(GetFileBlock, szPageText, FK::Text),
      WB_BLOCK_FIELD(GetFileBlock, szFindTitle, FK::Text),      WB_BLOCK_FIELD(GetFileBlock, szTypes, FK::Text),
      WB_BLOCK_FIELD(GetFileBlock, fShowFind, FK::Number),      WB_BLOCK_FIELD(GetFileBlock, usSource, FK::Number),
      WB_BLOCK_FIELD(GetFileBlock, fNoInitialFill, FK::Number), WB_BLOCK_FIELD(GetFileBlock, ulPageId, FK::Number),
      WB_BLOCK_FIELD(GetFileBlock, usResult, FK::Number),       WB_BLOCK_FIELD(GetFileBlock, szFileName, FK::Text),
      WB_BLOCK_FIELD(GetFileBlock, ulMode, FK::Number),
  };
  e.prepare = [](DialogContext& ctx, std::byte* block, std::string*) {
    auto* b = reinterpret_cast<GetFileBlock*>(block);
    setText(b->szTitle, "Select a File");
    setText(b->szPageText, "File");
    setText(b->szFindTitle, "Find a File");
    // With no object the filter admits every file; an object with extension ABC narrows it to
    // "*.ABC;".
    setText(b->szTypes, ctx.object.empty() ? "*.*;" : "*." + extensionOf(ctx.object) + ";");
    b->fShowFind = 1;
    // The guard leaves szFileName untouched when there is no object.
    if (!ctx.object.empty()) setText(b->szFileName, ctx.object);
    return true;
  };
  e.run = [](DialogContext& ctx, std::byte* block) -> long {
    auto dlg = ctx.common.entry<PfnDlg>(kOrdDlg);
    if (!dlg) return -1;
    return dlg(reinterpret_cast<GetFileBlock*>(block), ctx.host.mainWindow());
  };
  e.insertPage = [](DialogContext& ctx, std::byte* block, HWND notebook) -> HWND {
    auto page = ctx.common.entry<PfnPage>(kOrdPage);
    if (!page) return 0;
    auto* b = reinterpret_cast<GetFileBlock*>(block);
    // Writable arrays, because the entry's last two parameters are char* and not const char*.
    char status[] = "File";
    char tab[] = "File";
    // hwndPage is an output of this call and means something only when the call returns nonzero.
    if (!page(b, notebook, notebook, notebook, 321, 2, status, tab)) return 0;
    return b->hwndPage;
  };
  return e;
}

}  // namespace wb
