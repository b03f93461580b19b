// generate: the generation question (GENMSGMsgProc): dialog 1000, or dialog
// 1450 when the block names the knowledgebase set of a previous generation.
#include <cstdio>

#include "dialog_entry.h"
#include "generate/ztgenerate.h"

namespace wb {
namespace {

// Describes the generation question and opens it with WinDlgBox, using a dialog procedure fetched
// by ordinal from the common module. The block serves both as the table of settable fields and as
// the dialog's create parameter, so the procedure receives what was written there beforehand.
constexpr ULONG kOrdGenerateDialogProc = 161;

}  // namespace

DialogEntry generateDialog() {
  DialogEntry e;
  e.name = "generate";
  e.description = "the generation question (dialog 1000; dialog 1450 with szPreviousKbSet)";
  e.blockSize = sizeof(GenerateDialogBlock);
  using FK = FieldKind;
  e.fields = {
      WB_BLOCK_FIELD(GenerateDialogBlock, szHelpLibrary, FK::Text),
      WB_BLOCK_FIELD(GenerateDialogBlock, hwndHelp, FK::Number),
      WB_BLOCK_FIELD(GenerateDialogBlock, szObjectFile, FK::Text),
      WB_BLOCK_FIELD(GenerateDialogBlock, szPreviousKbSet, FK::Text),
      WB_BLOCK_FIELD(GenerateDialogBlock, szCurrentKbSet, FK::Text),
  };
  e.prepare = [](DialogContext& ctx, std::byte* block, std::string*) {
    auto* b = reinterpret_cast<GenerateDialogBlock*>(block);
    std::snprintf(b->szObjectFile, sizeof b->szObjectFile, "%s", ctx.object.c_str());
    return true;
  };
  e.run = [](DialogContext& ctx, std::byte* block) -> long {
    auto proc = ctx.common.entry<PFNWP>(kOrdGenerateDialogProc);
    if (!proc) return -1;
    auto* b = reinterpret_cast<GenerateDialogBlock*>(block);
    // The first character decides: a null there means an empty set name and picks DLG_GENERATE,
    // anything else picks DLG_GENERATE_KB. The module handle passed below is where the template
    // with this id is looked up.
    const ULONG id = b->szPreviousKbSet[0] ? DLG_GENERATE_KB : DLG_GENERATE;
    return static_cast<long>(WinDlgBox(HWND_DESKTOP, ctx.host.mainWindow(), proc, ctx.common.handle(), id, b));
  };
  return e;
}

}  // namespace wb
