// file-selector: the file selector (ztLoadGenFileSelectorDlg, dialog 500;
// with --page ztLoadGenFileSelectorPage, page 550), set up to choose
// container objects; --object preselects that object's kind.
#include <cstdio>
#include <string>

#include "dialog_entry.h"
#include "object_paths.h"
#include "pickers/selectors.h"

namespace wb {
namespace {

// Builds the entry through which the workbench shows the file selector, either as a dialog of its
// own or as a notebook page. The entry carries the block's size, a table that names and types the
// block's fields, and callbacks that work on one raw byte block. prepare writes the starting
// values into that block, and run or insertPage looks up its export by ordinal and passes the same
// block on.
constexpr ULONG kOrdPage = 61;
constexpr ULONG kOrdDlg = 64;
using PfnPage = ULONG (*)(PFILESELECTORBLOCK, HWND, HWND, HWND, USHORT, USHORT, char*, char*);
using PfnDlg = LONG (*)(PFILESELECTORBLOCK, HWND);

template <std::size_t N>
void setText(char (&field)[N], const std::string& text) {
  // N comes from the array itself, so text is cut to N - 1 characters and stays terminated. Going
  // through "%s" keeps a percent sign in a path from acting as a format.
  std::snprintf(field, N, "%s", text.c_str());
}

}  // namespace

DialogEntry fileSelectorDialog() {
  DialogEntry e;
  e.name = "file-selector";
  e.description = "the file selector (dialog 500; with --page page 550)";
  e.blockSize = sizeof(FileSelectorBlock);
  using FK = FieldKind;
  e.fields = {
      WB_BLOCK_FIELD(FileSelectorBlock, hwndHelp, FK::Number),
      WB_BLOCK_FIELD(FileSelectorBlock, ulHelpPanel, FK::Number),
      WB_BLOCK_FIELD(FileSelectorBlock, szTitle, FK::Text),
      WB_BLOCK_FIELD(FileSelectorBlock, szPageText, FK::Text),
      WB_BLOCK_FIELD(FileSelectorBlock, szTypes, FK::Text),
      WB_BLOCK_FIELD(FileSelectorBlock, szFindTitle, FK::Text),
      WB_BLOCK_FIELD(FileSelectorBlock, fShowFind, FK::Number),
      WB_BLOCK_FIELD(FileSelectorBlock, usSource, FK::Number),
      WB_BLOCK_FIELD(FileSelectorBlock, usTypeFilter, FK::Number),
      WB_BLOCK_FIELD(FileSelectorBlock, fOrdered, FK::Number),
      WB_BLOCK_FIELD(FileSelectorBlock, ulPageId, FK::Number),
      WB_BLOCK_FIELD(FileSelectorBlock, usResult, FK::Number),
      WB_BLOCK_FIELD(FileSelectorBlock, ulSelectedReserved, FK::Number),
      WB_BLOCK_FIELD(FileSelectorBlock, pszSelected, FK::ArenaText),
      WB_BLOCK_FIELD(FileSelectorBlock, ulMode, FK::Number),
      WB_BLOCK_FIELD(FileSelectorBlock, fNoInitialFill, FK::Number),
  };
  e.prepare = [](DialogContext& ctx, std::byte* block, std::string*) {
    auto* b = reinterpret_cast<FileSelectorBlock*>(block);
    setText(b->szTitle, "Select Files");
    setText(b->szPageText, "Files");
    // An object with extension ABC gives "*.ABC;"; the closing semicolon is part of both forms.
    setText(b->szTypes, ctx.object.empty() ? "*.CNR;" : "*." + extensionOf(ctx.object) + ";");
    setText(b->szFindTitle, "Find a File");
    b->fShowFind = 1;
    return true;
  };
  e.run = [](DialogContext& ctx, std::byte* block) -> long {
    auto dlg = ctx.common.entry<PfnDlg>(kOrdDlg);
    // -1 reports a failed lookup before any window opens.
    if (!dlg) return -1;
    return dlg(reinterpret_cast<FileSelectorBlock*>(block), ctx.host.mainWindow());
  };
  e.insertPage = [](DialogContext& ctx, std::byte* block, HWND notebook) -> HWND {
    auto page = ctx.common.entry<PfnPage>(kOrdPage);
    if (!page) return 0;
    auto* b = reinterpret_cast<FileSelectorBlock*>(block);
    // The page entry takes plain char*, so the texts are writable local arrays; string literals
    // would not convert.
    char status[] = "Files";
    char tab[] = "Files";
    // The notebook fills all three window parameters. A zero result means no page, so hwndPage is
    // read only after success.
    if (!page(b, notebook, notebook, notebook, 321, 2, status, tab)) return 0;
    return b->hwndPage;
  };
  return e;
}

}  // namespace wb
