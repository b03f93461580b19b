// dir-selector: the directory selector (ztLoadGenDirSelectorDlg, dialog 400),
// set up to build a search path.
#include <cstdio>
#include <string>

#include "dialog_entry.h"
#include "pickers/selectors.h"

namespace wb {
namespace {

// Sets only the title and list label of a DirSelectorBlock, then passes the block to the selector
// found by ordinal. The starting directories are not filled in here; they can come from --block,
// which is applied between prepare and run.
constexpr ULONG kOrdDlg = 80;
using PfnDlg = LONG (*)(PDIRSELECTORBLOCK, HWND);

// Taking the array by reference lets its size bound the copy; longer text is cut.
template <std::size_t N>
void setText(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

}  // namespace

DialogEntry dirSelectorDialog() {
  DialogEntry e;
  e.name = "dir-selector";
  e.description = "the directory selector (dialog 400)";
  e.blockSize = sizeof(DirSelectorBlock);
  using FK = FieldKind;
  // pszDirs differs from the other texts: the block holds a 32-bit arena reference, not the
  // characters, so its kind must stay ArenaText for it to be read and written properly.
  e.fields = {
      WB_BLOCK_FIELD(DirSelectorBlock, hwndHelp, FK::Number),
      WB_BLOCK_FIELD(DirSelectorBlock, ulHelpPanel, FK::Number),
      WB_BLOCK_FIELD(DirSelectorBlock, szTitle, FK::Text),
      WB_BLOCK_FIELD(DirSelectorBlock, szListLabel, FK::Text),
      WB_BLOCK_FIELD(DirSelectorBlock, ulDirsReserved, FK::Number),
      WB_BLOCK_FIELD(DirSelectorBlock, pszDirs, FK::ArenaText),
      WB_BLOCK_FIELD(DirSelectorBlock, usResult, FK::Number),
  };
  e.prepare = [](DialogContext&, std::byte* block, std::string*) {
    auto* b = reinterpret_cast<DirSelectorBlock*>(block);
    setText(b->szTitle, "Select Directories");
    setText(b->szListLabel, "Search path");
    return true;
  };
  e.run = [](DialogContext& ctx, std::byte* block) -> long {
    auto dlg = ctx.common.entry<PfnDlg>(kOrdDlg);
    // Without the entry point the selector is not shown and -1 is returned.
    if (!dlg) return -1;
    return dlg(reinterpret_cast<DirSelectorBlock*>(block), ctx.host.mainWindow());
  };
  return e;
}

}  // namespace wb
