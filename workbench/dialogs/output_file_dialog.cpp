// output-file: the output file dialog (ztLoadOutputFileDlg, dialog 1500
// "Get File Name"), proposing OUTPUT.TXT in the working directory.
#include <cstdio>
#include <string>

#include "dialog_entry.h"
#include "pickers/selectors.h"

namespace wb {
namespace {

// Builds the entry that asks for an output file name in a modal dialog. prepare proposes a default
// name and directory in the block, run passes the block to an export found by ordinal, and
// szFileName is left as it was by both callbacks themselves.
constexpr ULONG kOrdDlg = 171;
using PfnDlg = ULONG (*)(POUTPUTFILEBLOCK, HWND);

template <std::size_t N>
void setText(char (&field)[N], const std::string& text) {
  // Text that does not fit is cut to N - 1 characters plus the terminator.
  std::snprintf(field, N, "%s", text.c_str());
}

}  // namespace

DialogEntry outputFileDialog() {
  DialogEntry e;
  e.name = "output-file";
  e.description = "the output file dialog (dialog 1500)";
  e.blockSize = sizeof(OutputFileBlock);
  using FK = FieldKind;
  e.fields = {
      WB_BLOCK_FIELD(OutputFileBlock, szFileName, FK::Text),
      WB_BLOCK_FIELD(OutputFileBlock, szDefaultName, FK::Text),
      WB_BLOCK_FIELD(OutputFileBlock, szDefaultDir, FK::Text),
      WB_BLOCK_FIELD(OutputFileBlock, szHelpLibrary, FK::Text),
  };
  e.prepare = [](DialogContext& ctx, std::byte* block, std::string*) {
    auto* b = reinterpret_cast<OutputFileBlock*>(block);
    setText(b->szDefaultName, "OUTPUT.TXT");
    ArenaCopy<ZtsDllInfo> dll = ctx.host.dllInfo();
    // The host may have no such record; the proposed directory is then empty and prepare still
    // succeeds.
    setText(b->szDefaultDir, dll ? dll->szWorkingDir : "");
    return true;
  };
  e.run = [](DialogContext& ctx, std::byte* block) -> long {
    auto dlg = ctx.common.entry<PfnDlg>(kOrdDlg);
    // A failed lookup ends here with -1, and the block is not passed on.
    if (!dlg) return -1;
    return static_cast<long>(dlg(reinterpret_cast<OutputFileBlock*>(block), ctx.host.mainWindow()));
  };
  return e;
}

}  // namespace wb
