// close: the close prompt (ztCommonCloseFunction, dialogs 100 and 150). By
// default it asks about a named object whose data changed; --object names it.
#include <cstdio>

#include "dialog_entry.h"
#include "object_paths.h"
#include "pages/closeprompt.h"

namespace wb {
namespace {

// Prepares a CloseBlock for either a named or an untitled object, depending on whether --object
// was given, and passes it to the close function found by ordinal. The flags and the title are
// chosen together in prepare, and --block may replace either before run makes the call.
constexpr ULONG kOrdCloseFunction = 70;
using PfnClose = USHORT (*)(HWND, PCLOSEBLOCK);

}  // namespace

DialogEntry closeDialog() {
  DialogEntry e;
  e.name = "close";
  e.description = "the close prompt (dialog 100; dialog 150 with flClose 0x10 or 0x100)";
  e.blockSize = sizeof(CloseBlock);
  using FK = FieldKind;
  e.fields = {
      WB_BLOCK_FIELD(CloseBlock, hwndObject, FK::Number),  WB_BLOCK_FIELD(CloseBlock, flClose, FK::Number),
      WB_BLOCK_FIELD(CloseBlock, szTitle, FK::Text),       WB_BLOCK_FIELD(CloseBlock, fCustomText, FK::Number),
      WB_BLOCK_FIELD(CloseBlock, szCustomText, FK::Text),  WB_BLOCK_FIELD(CloseBlock, fNoSave, FK::Number),
      WB_BLOCK_FIELD(CloseBlock, fNoSaveAs, FK::Number),   WB_BLOCK_FIELD(CloseBlock, hwndHelp, FK::Number),
      WB_BLOCK_FIELD(CloseBlock, ulHelpPanel, FK::Number), WB_BLOCK_FIELD(CloseBlock, szHelpLibrary, FK::Text),
  };
  e.prepare = [](DialogContext& ctx, std::byte* block, std::string*) {
    auto* b = reinterpret_cast<CloseBlock*>(block);
    b->hwndObject = ctx.host.mainWindow();
    b->flClose = CLOSE_SAVE_QUESTION | CLOSE_DATA_CHANGED | CLOSE_NAMED;
    // The temporary string from fileNameOf lives until the end of this whole statement, so its
    // c_str() is still valid while snprintf copies it.
    std::snprintf(b->szTitle, sizeof b->szTitle, "%s",
                  ctx.object.empty() ? "untitled" : fileNameOf(ctx.object).c_str());
    // The flags are assigned afresh rather than added to, so that CLOSE_NAMED does not remain
    // beside CLOSE_UNTITLED.
    if (ctx.object.empty()) b->flClose = CLOSE_SAVE_QUESTION | CLOSE_DATA_CHANGED | CLOSE_UNTITLED;
    return true;
  };
  e.run = [](DialogContext& ctx, std::byte* block) -> long {
    auto close = ctx.common.entry<PfnClose>(kOrdCloseFunction);
    if (!close) return -1;
    // The USHORT result widens to 0 through 65535, so it cannot be confused with the -1 for a
    // missing entry point.
    return close(ctx.host.mainWindow(), reinterpret_cast<CloseBlock*>(block));
  };
  return e;
}

}  // namespace wb
