// picker: the file picker (xvInvokePicker, dialog 1350). The block is the
// request followed by the result; --object opens it on that object file.
#include <cstring>

#include "dialog_entry.h"
#include "object_paths.h"
#include "pickers/filepicker.h"

namespace wb {
namespace {

// Builds the entry for the file picker, whose export takes a request and a result as two separate
// structures. The workbench handles one block per dialog, so both are joined into one and run
// passes the address of each half. The field table is written with member paths and then renamed,
// so that users see short names for the request and "result." names for the outcome.
constexpr ULONG kOrdInvokePicker = 201;
using PfnInvokePicker = ULONG (*)(FilePickerRequest*, FilePickerResult*);

#pragma pack(push, 1)
// Packed to one byte so that no padding comes between the halves: the result starts right behind
// the request.
struct PickerBlock {
  FilePickerRequest req;
  FilePickerResult res;
};
#pragma pack(pop)

template <std::size_t N>
void setText(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

}  // namespace

DialogEntry pickerDialog() {
  DialogEntry e;
  e.name = "picker";
  e.description = "the file picker (dialog 1350); the block is the request and, behind it, the result (result.*)";
  e.blockSize = sizeof(PickerBlock);
  using FK = FieldKind;
  e.fields = {
      WB_BLOCK_FIELD(PickerBlock, req.hwndOwner, FK::Number),
      WB_BLOCK_FIELD(PickerBlock, req.szTitle, FK::Text),
      WB_BLOCK_FIELD(PickerBlock, req.szFilter, FK::Text),
      WB_BLOCK_FIELD(PickerBlock, req.szInitialPath, FK::Text),
      WB_BLOCK_FIELD(PickerBlock, req.szSearchDirs, FK::Text),
      WB_BLOCK_FIELD(PickerBlock, req.fObjectFiles, FK::Number),
      WB_BLOCK_FIELD(PickerBlock, req.bMode, FK::Number),
      WB_BLOCK_FIELD(PickerBlock, req.fFreeBrowse, FK::Number),
      WB_BLOCK_FIELD(PickerBlock, req.pszTypes, FK::TextPointer),
      WB_BLOCK_FIELD(PickerBlock, res.usResult, FK::Number),
      WB_BLOCK_FIELD(PickerBlock, res.szDirectory, FK::Text),
      WB_BLOCK_FIELD(PickerBlock, res.szFileName, FK::Text),
      WB_BLOCK_FIELD(PickerBlock, res.szFilter, FK::Text),
  };
  // The request's fields go by their own names, the result's as "result.*".
  for (auto& f : e.fields) {
    // rfind with position 0 tests for a prefix. "req.szTitle" becomes "szTitle" and "res.szFilter"
    // becomes "result.szFilter", which keeps it apart from the request's own "szFilter".
    if (f.name.rfind("req.", 0) == 0) f.name = f.name.substr(4);
    if (f.name.rfind("res.", 0) == 0) f.name = "result." + f.name.substr(4);
  }
  e.prepare = [](DialogContext& ctx, std::byte* block, std::string*) {
    auto* b = reinterpret_cast<PickerBlock*>(block);
    b->req.hwndOwner = ctx.host.mainWindow();
    setText(b->req.szTitle, "Open");
    setText(b->req.szFilter, "*.*");
    b->req.bMode = PICKER_MODE_OPEN;
    // An object replaces the "*.*" filter set above: with extension ABC it becomes "*.ABC", here
    // without a closing semicolon.
    if (!ctx.object.empty()) {
      setText(b->req.szInitialPath, ctx.object);
      setText(b->req.szFilter, "*." + extensionOf(ctx.object));
      b->req.fObjectFiles = 1;
    }
    return true;
  };
  e.run = [](DialogContext& ctx, std::byte* block) -> long {
    auto invoke = ctx.common.entry<PfnInvokePicker>(kOrdInvokePicker);
    if (!invoke) return -1;
    auto* b = reinterpret_cast<PickerBlock*>(block);
    // Only the low 16 bits count, so 0x00010001 is reported as 1. The masked value lies between 0
    // and 65535 and cannot be mistaken for the -1 of a failed lookup.
    return static_cast<long>(invoke(&b->req, &b->res) & 0xFFFF);
  };
  return e;
}

}  // namespace wb
