// get-directory: the get-directory dialog (ztLoadGetDirDlg, dialog 1550
// "Get Directory").
#include "dialog_entry.h"
#include "pickers/selectors.h"

namespace wb {
namespace {

// Offers the get-directory dialog as an entry with a small field table and a run callback; no
// prepare is set, so this code gives the block no starting texts.
constexpr ULONG kOrdDlg = 91;
using PfnDlg = ULONG (*)(PGETDIRBLOCK, HWND);

}  // namespace

DialogEntry getDirectoryDialog() {
  DialogEntry e;
  e.name = "get-directory";
  e.description = "the get-directory dialog (dialog 1550)";
  e.blockSize = sizeof(GetDirBlock);
  using FK = FieldKind;
  e.fields = {
      WB_BLOCK_FIELD(GetDirBlock, szDirectory, FK::Text),
      WB_BLOCK_FIELD(GetDirBlock, szHelpLibrary, FK::Text),
  };
  e.run = [](DialogContext& ctx, std::byte* block) -> long {
    auto dlg = ctx.common.entry<PfnDlg>(kOrdDlg);
    // The ordinal was not found: -1 is returned and no dialog opens.
    if (!dlg) return -1;
    return static_cast<long>(dlg(reinterpret_cast<GetDirBlock*>(block), ctx.host.mainWindow()));
  };
  return e;
}

}  // namespace wb
