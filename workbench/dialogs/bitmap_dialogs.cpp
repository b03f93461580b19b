// bitmap-picker and extract-bitmap: the bitmap picker (ztGetBitmapFunc,
// dialog 250, or with --page page 300) and the bitmap extraction
// (ztExtractBitmapFunc, dialog 200) over one BitmapPickerBlock. --object
// names the bitmap file (picker) or the module file (extraction).
#include <cstdio>

#include "dialog_entry.h"
#include "pickers/imagepicker.h"

namespace wb {
namespace {

// Two entries share one block type and one field list but call different ordinals and place
// --object differently: the picker takes it whole as the file name, the extraction splits it into
// directory and name. Prepare fills the block, --block may then change it, and run or insertPage
// makes the call. The outcome comes back in the block itself, in usResult or hwndPage, so the
// block must be read after the call.
constexpr ULONG kOrdGetBitmap = 20;
constexpr ULONG kOrdExtractBitmap = 22;
using PfnBitmap = LONG (*)(PBITMAPPICKERBLOCK);

// N is deduced from the array, so a plain pointer does not compile here. Text beyond N - 1
// characters is cut: "abcdef" into a char[4] leaves "abc" and the zero. Passing the text through
// "%s" keeps percent signs in a path literal.
template <std::size_t N>
void setText(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

// Both entries describe their block with this list, so a change here alters what --block accepts
// and what is printed for both.
std::vector<BlockField> bitmapFields() {
  using FK = FieldKind;
  using B = BitmapPickerBlock;
  return {
      WB_BLOCK_FIELD(B, hwndHelp, FK::Number),      WB_BLOCK_FIELD(B, hwndOwner, FK::Number),
      WB_BLOCK_FIELD(B, fAllowExtract, FK::Number), WB_BLOCK_FIELD(B, ulMode, FK::Number),
      WB_BLOCK_FIELD(B, fNoSystem, FK::Number),     WB_BLOCK_FIELD(B, hwndNotebook, FK::Number),
      WB_BLOCK_FIELD(B, szStatusText, FK::Text),    WB_BLOCK_FIELD(B, ulPageId, FK::Number),
      WB_BLOCK_FIELD(B, hwndPage, FK::Number),      WB_BLOCK_FIELD(B, usResult, FK::Number),
      WB_BLOCK_FIELD(B, bFromFile, FK::Number),     WB_BLOCK_FIELD(B, bKind, FK::Number),
      WB_BLOCK_FIELD(B, fFreeBrowse, FK::Number),   WB_BLOCK_FIELD(B, szDirectory, FK::Text),
      WB_BLOCK_FIELD(B, szFileName, FK::Text),      WB_BLOCK_FIELD(B, hbmImage, FK::Number),
      WB_BLOCK_FIELD(B, szSystemName, FK::Text),    WB_BLOCK_FIELD(B, usSystemId, FK::Number),
      WB_BLOCK_FIELD(B, szDefaultFile, FK::Text),   WB_BLOCK_FIELD(B, usDefaultSystemId, FK::Number),
      WB_BLOCK_FIELD(B, szHelpLibrary, FK::Text),   WB_BLOCK_FIELD(B, cExtracted, FK::Number),
  };
}

// The object as directory and name, as the extraction takes its module file.
void splitPath(BitmapPickerBlock* b, const std::string& path) {
  // The backslash stays with the directory: C:\APP\RES.DLL has its last one at index 6, giving
  // "C:\APP\" and "RES.DLL". Without a backslash the directory is emptied and the whole path
  // becomes the file name.
  auto cut = path.find_last_of('\\');
  setText(b->szDirectory, cut == std::string::npos ? std::string() : path.substr(0, cut + 1));
  setText(b->szFileName, cut == std::string::npos ? path : path.substr(cut + 1));
}

}  // namespace

DialogEntry bitmapPickerDialog() {
  DialogEntry e;
  e.name = "bitmap-picker";
  e.description = "the bitmap picker (dialog 250; with --page page 300); --object names the bitmap file";
  e.blockSize = sizeof(BitmapPickerBlock);
  e.fields = bitmapFields();
  e.prepare = [](DialogContext& ctx, std::byte* block, std::string*) {
    auto* b = reinterpret_cast<BitmapPickerBlock*>(block);
    b->hwndOwner = ctx.host.mainWindow();
    b->ulMode = PICKER_MODE_DIALOG;
    b->fAllowExtract = 1;
    setText(b->szStatusText, "Bit map");
    // With no --object the file name is left as it was, and --block can still supply one.
    if (!ctx.object.empty()) setText(b->szFileName, ctx.object);
    return true;
  };
  e.run = [](DialogContext& ctx, std::byte* block) -> long {
    auto getBitmap = ctx.common.entry<PfnBitmap>(kOrdGetBitmap);
    if (!getBitmap) return -1;
    auto* b = reinterpret_cast<BitmapPickerBlock*>(block);
    // Set again because --block is applied after prepare and may have changed the mode; this form
    // always runs as a dialog.
    b->ulMode = PICKER_MODE_DIALOG;
    const LONG rc = getBitmap(b);
    // A nonzero return code takes precedence; only when it is 0 does the result come from the
    // block. With rc 0 and usResult 1 the command gets 1.
    return rc != 0 ? rc : b->usResult;
  };
  e.insertPage = [](DialogContext& ctx, std::byte* block, HWND notebook) -> HWND {
    auto getBitmap = ctx.common.entry<PfnBitmap>(kOrdGetBitmap);
    if (!getBitmap) return 0;
    auto* b = reinterpret_cast<BitmapPickerBlock*>(block);
    // Prepare set the dialog mode, so it has to be cleared before the same entry point is used for
    // the page form. The notebook must also be in the block by then, as the call takes no other
    // argument.
    b->ulMode = 0;
    b->hwndNotebook = notebook;
    // hwndPage counts only when the call returned 0; otherwise 0 tells the caller that no page was
    // inserted.
    return getBitmap(b) == 0 ? b->hwndPage : 0;
  };
  return e;
}

DialogEntry extractBitmapDialog() {
  DialogEntry e;
  e.name = "extract-bitmap";
  e.description = "the bitmap extraction (dialog 200); --object names the module file";
  e.blockSize = sizeof(BitmapPickerBlock);
  e.fields = bitmapFields();
  e.prepare = [](DialogContext& ctx, std::byte* block, std::string*) {
    auto* b = reinterpret_cast<BitmapPickerBlock*>(block);
    b->hwndOwner = ctx.host.mainWindow();
    if (!ctx.object.empty()) splitPath(b, ctx.object);
    return true;
  };
  e.run = [](DialogContext& ctx, std::byte* block) -> long {
    auto extract = ctx.common.entry<PfnBitmap>(kOrdExtractBitmap);
    if (!extract) return -1;
    auto* b = reinterpret_cast<BitmapPickerBlock*>(block);
    // The result is taken from usResult after the call, not from the return value.
    extract(b);
    return b->usResult;
  };
  return e;
}

}  // namespace wb
