// components: the components page (ztLoadGenGetObjDlg, dialog 1600; with
// --page ztLoadGenGetObjPage, page 1650), set up as the container item's
// popup menu; --object names the component shown first, its extension the
// component's kind.
#include <cstdio>
#include <string>

#include "dialog_entry.h"
#include "object_paths.h"
#include "pickers/components.h"

namespace wb {
namespace {

// Offers one prepared ComponentsBlock in two forms: run passes it to the dialog, insertPage to the
// page function along with the notebook. Prepare fills in the texts and attaches the class table,
// without which neither form is started. The object's extension, when there is one, replaces the
// default filter.
constexpr ULONG kOrdGetObjPage = 260;
constexpr ULONG kOrdGetObjDlg = 262;
using PfnGetObjPage = ULONG (*)(PCOMPONENTSBLOCK, HWND, HWND, HWND, USHORT, USHORT, char*, char*);
using PfnGetObjDlg = ULONG (*)(PCOMPONENTSBLOCK, HWND);
constexpr ULONG kPageRefresh = 4399;

// Cuts the text to the field's size less one and always ends it with a zero.
template <std::size_t N>
void setText(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

// The class table the block points to lives as long as the program.
PZTSSYSINFO classTable(Host& host) {
  // Initialized once, on the first call, from the host passed then; later calls return the same
  // table whatever host they pass. It must be static because the block keeps a reference to the
  // table after this function returns.
  static ArenaCopy<ZtsSystemInfo> copy = host.systemInfo();
  return copy.get();
}

}  // namespace

DialogEntry componentsDialog() {
  DialogEntry e;
  e.name = "components";
  e.description = "the components page (dialog 1600; with --page page 1650)";
  e.blockSize = sizeof(ComponentsBlock);
  using FK = FieldKind;
  // pSysInfo, the window handles and hab are not listed, so --block cannot name them.
  e.fields = {
      WB_BLOCK_FIELD(ComponentsBlock, hwndHelp, FK::Number),
      WB_BLOCK_FIELD(ComponentsBlock, ulHelpPanel, FK::Number),
      WB_BLOCK_FIELD(ComponentsBlock, szTitle, FK::Text),
      WB_BLOCK_FIELD(ComponentsBlock, szGroupText, FK::Text),
      WB_BLOCK_FIELD(ComponentsBlock, szNameLabel, FK::Text),
      WB_BLOCK_FIELD(ComponentsBlock, szDescLabel, FK::Text),
      WB_BLOCK_FIELD(ComponentsBlock, szPageText, FK::Text),
      WB_BLOCK_FIELD(ComponentsBlock, szFindTitle, FK::Text),
      WB_BLOCK_FIELD(ComponentsBlock, szFilter, FK::Text),
      WB_BLOCK_FIELD(ComponentsBlock, flHide, FK::Number),
      WB_BLOCK_FIELD(ComponentsBlock, ulMode, FK::Number),
      WB_BLOCK_FIELD(ComponentsBlock, ulPageId, FK::Number),
      WB_BLOCK_FIELD(ComponentsBlock, szName, FK::Text),
      WB_BLOCK_FIELD(ComponentsBlock, szPath, FK::Text),
      WB_BLOCK_FIELD(ComponentsBlock, szDescription, FK::Text),
      WB_BLOCK_FIELD(ComponentsBlock, usLinkage, FK::Number),
      WB_BLOCK_FIELD(ComponentsBlock, usChanged, FK::Number),
  };
  e.prepare = [](DialogContext& ctx, std::byte* block, std::string* reason) {
    auto* b = reinterpret_cast<ComponentsBlock*>(block);
    setText(b->szTitle, "Select a Container Popup Menu");
    setText(b->szGroupText, "Container popup menu");
    setText(b->szNameLabel, "Menu");
    setText(b->szDescLabel, "Description");
    setText(b->szPageText, "Popup menu");
    setText(b->szFindTitle, "Select a Container Popup Menu");
    setText(b->szFilter, "*.MNU");
    b->hab = ctx.host.anchorBlock();
    b->hwndWorkbench = ctx.host.mainWindow();
    PZTSSYSINFO table = classTable(ctx.host);
    // Checked before the block refers to the table; a false return with the reason stops the
    // dialog from opening.
    if (!table) {
      *reason = "the class table cannot be had";
      return false;
    }
    b->pSysInfo.set(table);
    // The field is a number, so the character is stored as its code: 'E' is 69, which is also the
    // form --block uses.
    b->usLinkage = 'E';
    // Has to follow the defaults above, since it overwrites the filter: an extension of CNR turns
    // *.MNU into *.CNR. Without --object the name stays as it was and the default filter holds.
    if (!ctx.object.empty()) {
      setText(b->szName, fileNameOf(ctx.object));
      setText(b->szFilter, "*." + extensionOf(ctx.object));
    }
    return true;
  };
  e.run = [](DialogContext& ctx, std::byte* block) -> long {
    auto getDlg = ctx.common.entry<PfnGetObjDlg>(kOrdGetObjDlg);
    if (!getDlg) return -1;
    return static_cast<long>(getDlg(reinterpret_cast<ComponentsBlock*>(block), ctx.host.mainWindow()));
  };
  e.insertPage = [](DialogContext& ctx, std::byte* block, HWND notebook) -> HWND {
    auto getPage = ctx.common.entry<PfnGetObjPage>(kOrdGetObjPage);
    if (!getPage) return 0;
    auto* b = reinterpret_cast<ComponentsBlock*>(block);
    b->hwndNotebook = notebook;
    // Local arrays, because the page function takes char* and a string literal is not writable.
    char status[] = "Container popup menu";
    char tab[] = "Menu";
    // The notebook stands in for all three window arguments. A zero return means no page, and
    // hwndPage is then not used.
    if (!getPage(b, notebook, notebook, notebook, 321, 2, status, tab)) return 0;
    // The message can go out only once the page function has put the window in hwndPage.
    // WinSendMsg waits for it to be handled, so the page has processed it before its handle is
    // returned.
    WinSendMsg(b->hwndPage, kPageRefresh, nullptr, nullptr);
    return b->hwndPage;
  };
  return e;
}

}  // namespace wb
