// link: the object link dialog (InvokeGenericObjectLinkDialog, dialog 1250;
// with --page page 1200). Its kinds are the open-action classes unless the
// block names its own (ulKindSource 2, aKinds[0..3]); "~Create..." starts the
// designer of the chosen class.
#include <cstdio>
#include <string>

#include "dialog_entry.h"
#include "messages/objectlink.h"

namespace wb {
namespace {

// Builds the entry for linking an object to a message, shown as a modal dialog or as a notebook
// page through one export. The field table is put together in two steps: the plain members come
// from a list, and the members of the kinds array are added by a loop that computes their offsets.
// prepare fills in sample texts and, if an object was given, an existing link to it. run and
// insertPage differ mainly in fModal, which each sets itself before the call.
constexpr ULONG kOrdInvokeLink = 183;
using PfnInvokeLink = LONG (*)(HWND, PLINKBLOCK);
// Must not exceed the number of elements in LinkBlock::aKinds, since the loop below turns indexes
// into offsets without checking them.
constexpr int kKindsShown = 4;

template <std::size_t N>
void setText(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

}  // namespace

DialogEntry linkDialog() {
  DialogEntry e;
  e.name = "link";
  e.description = "the object link dialog (dialog 1250; with --page page 1200)";
  e.blockSize = sizeof(LinkBlock);
  using FK = FieldKind;
  e.fields = {
      WB_BLOCK_FIELD(LinkBlock, hwndWorkbench, FK::Number), WB_BLOCK_FIELD(LinkBlock, hwndNotify, FK::Number),
      WB_BLOCK_FIELD(LinkBlock, szTitle, FK::Text),         WB_BLOCK_FIELD(LinkBlock, szSubtitle, FK::Text),
      WB_BLOCK_FIELD(LinkBlock, szGroupText, FK::Text),     WB_BLOCK_FIELD(LinkBlock, fHasLink, FK::Number),
      WB_BLOCK_FIELD(LinkBlock, fNoneAllowed, FK::Number),  WB_BLOCK_FIELD(LinkBlock, szPath, FK::Text),
      WB_BLOCK_FIELD(LinkBlock, szDescription, FK::Text),   WB_BLOCK_FIELD(LinkBlock, cContainment, FK::Number),
      WB_BLOCK_FIELD(LinkBlock, usResult, FK::Number),      WB_BLOCK_FIELD(LinkBlock, hwndHelp, FK::Number),
      WB_BLOCK_FIELD(LinkBlock, ulHelpPanel, FK::Number),   WB_BLOCK_FIELD(LinkBlock, fModal, FK::Number),
      WB_BLOCK_FIELD(LinkBlock, ulKindSource, FK::Number),
  };
  for (int i = 0; i < kKindsShown; ++i) {
    const std::string at = "aKinds[" + std::to_string(i) + "].";
    // Start of element i within the block: for i = 2 it is the offset of aKinds plus twice
    // sizeof(LinkKind). Adding a member's offset inside LinkKind gives the position of, say,
    // "aKinds[2].szFilters".
    const std::size_t base = offsetof(LinkBlock, aKinds) + i * sizeof(LinkKind);
    // LinkKind{} is only an operand of sizeof, so no object is created; it merely gives access to
    // the member's size.
    e.fields.push_back({at + "szText", FK::Text, base + offsetof(LinkKind, szText), sizeof(LinkKind{}.szText)});
    e.fields.push_back(
        {at + "szFilters", FK::Text, base + offsetof(LinkKind, szFilters), sizeof(LinkKind{}.szFilters)});
    e.fields.push_back({at + "usKind", FK::Number, base + offsetof(LinkKind, usKind), sizeof(LinkKind{}.usKind)});
  }
  e.fields.push_back(WB_BLOCK_FIELD(LinkBlock, usKindCount, FK::Number));
  e.fields.push_back(WB_BLOCK_FIELD(LinkBlock, ulPageId, FK::Number));
  e.fields.push_back(WB_BLOCK_FIELD(LinkBlock, hwndPage, FK::Number));
  e.prepare = [](DialogContext& ctx, std::byte* block, std::string*) {
    auto* b = reinterpret_cast<LinkBlock*>(block);
    b->hwndWorkbench = ctx.host.mainWindow();
    setText(b->szTitle, "Message Definition");
    setText(b->szSubtitle, "Message:  WM_CREATE");
    setText(b->szGroupText, "Link message to");
    b->fNoneAllowed = 1;
    b->fModal = 1;
    // Selects the open-action classes as kinds; the aKinds texts matter once the block is set to
    // use its own.
    b->ulKindSource = LINK_KINDS_OPENACTION;
    // The link fields are set together, so fHasLink is not turned on here without a path to go
    // with it.
    if (!ctx.object.empty()) {
      b->fHasLink = 1;
      b->cContainment = 'E';
      setText(b->szPath, ctx.object);
    }
    return true;
  };
  e.run = [](DialogContext& ctx, std::byte* block) -> long {
    auto invoke = ctx.common.entry<PfnInvokeLink>(kOrdInvokeLink);
    if (!invoke) return -1;
    auto* b = reinterpret_cast<LinkBlock*>(block);
    // fModal is a settable field, so it is forced back to 1 here; 0 is the value insertPage uses
    // for a page.
    b->fModal = 1;
    invoke(ctx.host.mainWindow(), b);
    // The call's own return value is not used; the user's outcome is in usResult.
    return b->usResult;
  };
  e.insertPage = [](DialogContext& ctx, std::byte* block, HWND notebook) -> HWND {
    auto invoke = ctx.common.entry<PfnInvokeLink>(kOrdInvokeLink);
    if (!invoke) return 0;
    auto* b = reinterpret_cast<LinkBlock*>(block);
    b->fModal = 0;
    b->hwndNotebook = notebook;
    // A notify window already set in the block is kept; only 0 is replaced by the notebook.
    if (!b->hwndNotify) b->hwndNotify = notebook;
    b->usPageStyle = 321;
    b->usPageOrder = 2;
    setText(b->szStatusText, "Link Definition");
    setText(b->szTabText, "Link");
    invoke(ctx.host.mainWindow(), b);
    // The block carries the new page's handle back, and it is returned whatever the call itself
    // returned.
    return b->hwndPage;
  };
  return e;
}

}  // namespace wb
