// icon-picker and extract-icon: the icon and pointer picker (ztGetIconFunc,
// dialog 600, or with --page page 700) and the icon and pointer extraction
// (ztExtractIconFunc, dialog 800) over one IconPickerBlock; fIcon 1 (the
// default) chooses icons, 0 pointers. --object
// names the icon or pointer file (picker) or the module file (extraction).
#include <cstdio>

#include "dialog_entry.h"
#include "pickers/imagepicker.h"

namespace wb {
namespace {

// Builds two entries, one for picking an icon or pointer and one for extracting them from a
// module, over the same block type and field table. Each prepare sets the owner window and
// defaults to icons. The picker's export serves both dialog and page, with ulMode and hwndNotebook
// telling it which, so run and insertPage set the mode just before the call. Extraction has no
// page form and takes its file split into directory and name.
constexpr ULONG kOrdGetIcon = 1;
constexpr ULONG kOrdExtractIcon = 3;
using PfnIcon = LONG (*)(PICONPICKERBLOCK);

template <std::size_t N>
void setText(char (&field)[N], const std::string& text) {
  // Cuts text to N - 1 characters and terminates it, whatever its length.
  std::snprintf(field, N, "%s", text.c_str());
}

// Both entries use this table, so a field added, renamed or removed here changes the two of them
// together.
std::vector<BlockField> iconFields() {
  using FK = FieldKind;
  using B = IconPickerBlock;
  return {
      WB_BLOCK_FIELD(B, hwndHelp, FK::Number),       WB_BLOCK_FIELD(B, hwndOwner, FK::Number),
      WB_BLOCK_FIELD(B, fIcon, FK::Number),          WB_BLOCK_FIELD(B, fAllowExtract, FK::Number),
      WB_BLOCK_FIELD(B, ulMode, FK::Number),         WB_BLOCK_FIELD(B, fNoSystem, FK::Number),
      WB_BLOCK_FIELD(B, hwndNotebook, FK::Number),   WB_BLOCK_FIELD(B, szStatusText, FK::Text),
      WB_BLOCK_FIELD(B, ulPageId, FK::Number),       WB_BLOCK_FIELD(B, hwndPage, FK::Number),
      WB_BLOCK_FIELD(B, usDialogResult, FK::Number), WB_BLOCK_FIELD(B, usResult, FK::Number),
      WB_BLOCK_FIELD(B, bFromFile, FK::Number),      WB_BLOCK_FIELD(B, bKind, FK::Number),
      WB_BLOCK_FIELD(B, fFreeBrowse, FK::Number),    WB_BLOCK_FIELD(B, szDirectory, FK::Text),
      WB_BLOCK_FIELD(B, szFileName, FK::Text),       WB_BLOCK_FIELD(B, hptrImage, FK::Number),
      WB_BLOCK_FIELD(B, szSystemName, FK::Text),     WB_BLOCK_FIELD(B, usSystemId, FK::Number),
      WB_BLOCK_FIELD(B, szDefaultFile, FK::Text),    WB_BLOCK_FIELD(B, usDefaultSystemId, FK::Number),
      WB_BLOCK_FIELD(B, szHelpLibrary, FK::Text),    WB_BLOCK_FIELD(B, cExtracted, FK::Number),
  };
}

// The object as directory and name, as the extraction takes its module file.
void splitPath(IconPickerBlock* b, const std::string& path) {
  // The backslash stays with the directory: "C:\ICONS\A.ICO" becomes "C:\ICONS\" and "A.ICO". A
  // bare "A.ICO" gives an empty directory and the whole text as name. Only backslashes count as
  // separators, so forward slashes remain in the name.
  auto cut = path.find_last_of('\\');
  setText(b->szDirectory, cut == std::string::npos ? std::string() : path.substr(0, cut + 1));
  setText(b->szFileName, cut == std::string::npos ? path : path.substr(cut + 1));
}

}  // namespace

DialogEntry iconPickerDialog() {
  DialogEntry e;
  e.name = "icon-picker";
  e.description =
      "the icon and pointer picker (dialog 600; with --page page 700); fIcon 0 for pointers; --object names the file";
  e.blockSize = sizeof(IconPickerBlock);
  e.fields = iconFields();
  e.prepare = [](DialogContext& ctx, std::byte* block, std::string*) {
    auto* b = reinterpret_cast<IconPickerBlock*>(block);
    b->hwndOwner = ctx.host.mainWindow();
    // Only a default: fIcon is in the field table, and 0 switches to pointers.
    b->fIcon = 1;
    b->ulMode = PICKER_MODE_DIALOG;
    b->fAllowExtract = 1;
    setText(b->szStatusText, "Icon");
    // The picker takes the path whole in szFileName, whereas the extraction splits it.
    if (!ctx.object.empty()) setText(b->szFileName, ctx.object);
    return true;
  };
  e.run = [](DialogContext& ctx, std::byte* block) -> long {
    auto getIcon = ctx.common.entry<PfnIcon>(kOrdGetIcon);
    if (!getIcon) return -1;
    auto* b = reinterpret_cast<IconPickerBlock*>(block);
    // Set again although prepare did so, because ulMode is a settable field and another value
    // could have replaced it since.
    b->ulMode = PICKER_MODE_DIALOG;
    const LONG rc = getIcon(b);
    // A nonzero return code takes precedence; usResult is reported only when the call itself
    // returned 0.
    return rc != 0 ? rc : b->usResult;
  };
  e.insertPage = [](DialogContext& ctx, std::byte* block, HWND notebook) -> HWND {
    auto getIcon = ctx.common.entry<PfnIcon>(kOrdGetIcon);
    if (!getIcon) return 0;
    auto* b = reinterpret_cast<IconPickerBlock*>(block);
    // The same ordinal also opens the dialog, so the mode must leave PICKER_MODE_DIALOG and the
    // notebook must be in the block before the call.
    b->ulMode = 0;
    b->hwndNotebook = notebook;
    // Here 0 from the export means success, while 0 from this callback means that no page was
    // made.
    return getIcon(b) == 0 ? b->hwndPage : 0;
  };
  return e;
}

DialogEntry extractIconDialog() {
  DialogEntry e;
  e.name = "extract-icon";
  e.description = "the icon and pointer extraction (dialog 800); fIcon 0 for pointers; --object names the module file";
  e.blockSize = sizeof(IconPickerBlock);
  e.fields = iconFields();
  e.prepare = [](DialogContext& ctx, std::byte* block, std::string*) {
    auto* b = reinterpret_cast<IconPickerBlock*>(block);
    b->hwndOwner = ctx.host.mainWindow();
    b->fIcon = 1;
    if (!ctx.object.empty()) splitPath(b, ctx.object);
    return true;
  };
  e.run = [](DialogContext& ctx, std::byte* block) -> long {
    auto extract = ctx.common.entry<PfnIcon>(kOrdExtractIcon);
    if (!extract) return -1;
    auto* b = reinterpret_cast<IconPickerBlock*>(block);
    extract(b);
    // The outcome is read from the block and not from the call's return value.
    return b->usResult;
  };
  return e;
}

}  // namespace wb
