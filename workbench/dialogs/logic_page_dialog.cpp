// logic-page pre|post: the pre-logic or post-logic page (ztLoadPreLogicPage,
// ztLoadPostLogicPage, page 450) in a host notebook, queried at the end. It
// starts the user-code designer or the editor program.
#include <cstring>

#include "dialog_entry.h"
#include "pages/logicpage.h"

namespace wb {
namespace {

constexpr ULONG kOrdPrePage = 42;
constexpr ULONG kOrdPostPage = 43;
using PfnPage = ULONG (*)(PEDITORBLOCK, HWND, HWND, HWND, USHORT, USHORT, char*, char*);

}  // namespace

DialogEntry logicPageDialog() {
  DialogEntry e;
  e.name = "logic-page";
  e.description = "the pre-logic or post-logic page (page 450), as logic-page pre or logic-page post";
  e.variants = {"pre", "post"};
  e.blockSize = sizeof(EditorBlock);
  using FK = FieldKind;
  e.fields = {
      WB_BLOCK_FIELD(EditorBlock, szLabel, FK::Text),        WB_BLOCK_FIELD(EditorBlock, szGroupText, FK::Text),
      WB_BLOCK_FIELD(EditorBlock, szNote, FK::Text),         WB_BLOCK_FIELD(EditorBlock, szFilter, FK::Text),
      WB_BLOCK_FIELD(EditorBlock, szPickerTitle, FK::Text),  WB_BLOCK_FIELD(EditorBlock, ulPageId, FK::Number),
      WB_BLOCK_FIELD(EditorBlock, ulTextLength, FK::Number), WB_BLOCK_FIELD(EditorBlock, pText, FK::ArenaText),
      WB_BLOCK_FIELD(EditorBlock, szFileName, FK::Text),     WB_BLOCK_FIELD(EditorBlock, szDirectory, FK::Text),
  };
  e.insertPage = [](DialogContext& ctx, std::byte* block, HWND notebook) -> HWND {
    auto page = ctx.common.entry<PfnPage>(ctx.variant == "post" ? kOrdPostPage : kOrdPrePage);
    if (!page) return 0;
    auto* b = reinterpret_cast<EditorBlock*>(block);
    // A code text given without its length is taken whole.
    if (const char* text = b->pText.get(); text && b->ulTextLength == 0)
      b->ulTextLength = static_cast<ULONG>(std::strlen(text));
    char status[] = "Logic";
    char tab[] = "Logic";
    if (!page(b, notebook, notebook, notebook, 321, 2, status, tab)) return 0;
    return b->hwndPage;
  };
  return e;
}

}  // namespace wb
