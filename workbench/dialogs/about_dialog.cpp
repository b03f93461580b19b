// about: the product information dialog (ztInvokeAboutBox, dialog 1050),
// shown for ZTCOMMON itself unless the block names another module.
#include <cstdio>

#include "dialog_entry.h"
#include "pages/aboutbox.h"

namespace wb {
namespace {

// Builds an entry whose two steps share one AboutBlock: prepare writes the defaults, and run hands
// the same block to an entry point looked up by ordinal in the common module. Fields given with
// --block are applied between the two, so they win over the defaults set here.
constexpr ULONG kOrdInvokeAboutBox = 72;
using PfnAbout = ULONG (*)(HWND, PABOUTBLOCK);

}  // namespace

DialogEntry aboutDialog() {
  DialogEntry e;
  e.name = "about";
  e.description = "the product information dialog (dialog 1050)";
  e.blockSize = sizeof(AboutBlock);
  using FK = FieldKind;
  e.fields = {
      WB_BLOCK_FIELD(AboutBlock, hmodCaller, FK::Number),
      WB_BLOCK_FIELD(AboutBlock, szComponent, FK::Text),
      WB_BLOCK_FIELD(AboutBlock, usIconId, FK::Number),
  };
  e.prepare = [](DialogContext& ctx, std::byte* block, std::string*) {
    auto* b = reinterpret_cast<AboutBlock*>(block);
    b->hmodCaller = ctx.common.handle();
    // The size bound comes from the field itself, so a longer text is cut and still ends in a
    // zero.
    std::snprintf(b->szComponent, sizeof b->szComponent, "%s", "Common Designer Services");
    return true;
  };
  e.run = [](DialogContext& ctx, std::byte* block) -> long {
    auto about = ctx.common.entry<PfnAbout>(kOrdInvokeAboutBox);
    // -1 reports that the ordinal was not found; the block is left as prepared.
    if (!about) return -1;
    return static_cast<long>(about(ctx.host.mainWindow(), reinterpret_cast<AboutBlock*>(block)));
  };
  return e;
}

}  // namespace wb
