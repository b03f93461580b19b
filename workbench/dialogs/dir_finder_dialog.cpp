// dir-finder: the directory finder (ztLoadGenDirFindDlg, dialog 350); it
// starts showing the current directory.
#include <cstdio>
#include <string>

#include "dialog_entry.h"
#include "pickers/selectors.h"
#include "pm/dos.h"

namespace wb {
namespace {

// Fills a DirFinderBlock with a title and the current directory, then runs the finder on it
// through an ordinal lookup. The directory is worked out in prepare, before --block is applied, so
// a given szDirectory replaces it.
constexpr ULONG kOrdDlg = 100;
using PfnDlg = LONG (*)(PDIRFINDERBLOCK, HWND);

template <std::size_t N>
void setText(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

}  // namespace

DialogEntry dirFinderDialog() {
  DialogEntry e;
  e.name = "dir-finder";
  e.description = "the directory finder (dialog 350)";
  e.blockSize = sizeof(DirFinderBlock);
  using FK = FieldKind;
  e.fields = {
      WB_BLOCK_FIELD(DirFinderBlock, hwndHelp, FK::Number), WB_BLOCK_FIELD(DirFinderBlock, ulHelpPanel, FK::Number),
      WB_BLOCK_FIELD(DirFinderBlock, szTitle, FK::Text),    WB_BLOCK_FIELD(DirFinderBlock, szDirectory, FK::Text),
      WB_BLOCK_FIELD(DirFinderBlock, usResult, FK::Number),
  };
  e.prepare = [](DialogContext&, std::byte* block, std::string*) {
    auto* b = reinterpret_cast<DirFinderBlock*>(block);
    setText(b->szTitle, "Find a Directory");
    // If the current directory cannot be qualified, the text is empty and prepare still succeeds.
    std::string current = pm::dos::qualify(".").value_or("");
    // Drops a trailing backslash except on a drive root: "C:\APP\" becomes "C:\APP", while "C:\"
    // has just 3 characters and keeps it, since "C:" alone means the drive's current directory.
    if (current.size() > 3 && current.back() == '\\') current.pop_back();
    setText(b->szDirectory, current);
    return true;
  };
  e.run = [](DialogContext& ctx, std::byte* block) -> long {
    auto dlg = ctx.common.entry<PfnDlg>(kOrdDlg);
    if (!dlg) return -1;
    return dlg(reinterpret_cast<DirFinderBlock*>(block), ctx.host.mainWindow());
  };
  return e;
}

}  // namespace wb
