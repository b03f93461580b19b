// profile: the object profile (ztGetProfileFunc), as the modal dialog 900 or,
// with --page, as page 950 of a notebook. --object fills the texts from the
// object's header, as a designer does when it loads the object.
#include <cstdio>

#include "commands.h"
#include "dialog_entry.h"
#include "object_paths.h"
#include "objfile/objfile.h"
#include "pages/profile.h"
#include "records/records.h"

namespace wb {
namespace {

// Builds the entry for the object profile, shown as a modal dialog or as a notebook page through a
// single export. prepare sets the titles and, when an object is given, reads its file and copies
// the header's texts into the block; this is the one step that can fail, and it then gives a
// reason. run and insertPage pass the block on and differ in ulMode and in how they report the
// outcome.
constexpr ULONG kOrdGetProfile = 140;
using PfnGetProfile = LONG (*)(PPROFILEBLOCK);

template <std::size_t N>
void setText(char (&field)[N], std::string_view text) {
  // A string_view need not end in a null, so its length goes in as the precision and bounds what
  // is read: a view of 5 characters reads at most 5. N bounds what is written.
  std::snprintf(field, N, "%.*s", static_cast<int>(text.size()), text.data());
}

}  // namespace

DialogEntry profileDialog() {
  DialogEntry e;
  e.name = "profile";
  e.description = "the object profile (dialog 900; with --page page 950)";
  e.blockSize = sizeof(ProfileBlock);
  using FK = FieldKind;
  e.fields = {
      WB_BLOCK_FIELD(ProfileBlock, hwndHelp, FK::Number),
      WB_BLOCK_FIELD(ProfileBlock, ulHelpPanel, FK::Number),
      WB_BLOCK_FIELD(ProfileBlock, szHelpLibrary, FK::Text),
      WB_BLOCK_FIELD(ProfileBlock, hwndOwner, FK::Number),
      WB_BLOCK_FIELD(ProfileBlock, ulMode, FK::Number),
      WB_BLOCK_FIELD(ProfileBlock, szObjectFile, FK::Text),
      WB_BLOCK_FIELD(ProfileBlock, szTitle, FK::Text),
      WB_BLOCK_FIELD(ProfileBlock, hwndNotebook, FK::Number),
      WB_BLOCK_FIELD(ProfileBlock, szStatusText, FK::Text),
      WB_BLOCK_FIELD(ProfileBlock, szTabText, FK::Text),
      WB_BLOCK_FIELD(ProfileBlock, ulPageId, FK::Number),
      WB_BLOCK_FIELD(ProfileBlock, hwndPage, FK::Number),
      WB_BLOCK_FIELD(ProfileBlock, usResult, FK::Number),
      WB_BLOCK_FIELD(ProfileBlock, szDescription, FK::Text),
      WB_BLOCK_FIELD(ProfileBlock, szAuthor, FK::Text),
      WB_BLOCK_FIELD(ProfileBlock, szUserVersionID, FK::Text),
      WB_BLOCK_FIELD(ProfileBlock, szCreationTime, FK::Text),
      WB_BLOCK_FIELD(ProfileBlock, szModificationTime, FK::Text),
      WB_BLOCK_FIELD(ProfileBlock, fChanged, FK::Number),
  };
  e.prepare = [](DialogContext& ctx, std::byte* block, std::string* reason) {
    auto* b = reinterpret_cast<ProfileBlock*>(block);
    b->hwndOwner = ctx.host.mainWindow();
    b->ulMode = PROFILE_MODE_DIALOG;
    setText(b->szTitle, "Profile");
    setText(b->szStatusText, "Object Profile Definition");
    setText(b->szTabText, "Profile");
    // A profile without an object is valid: the general title stays and no file is read.
    if (ctx.object.empty()) return true;
    setText(b->szObjectFile, ctx.object);
    setText(b->szTitle, "Profile - " + fileNameOf(ctx.object));
    // From here a failure returns false, with the object's name and title already in the block.
    // The caller must go by the return value and not by what the block holds.
    auto layouts = layoutsForObject(ctx.object, reason);
    if (!layouts) return false;
    // The spans only point at schema bytes and do not own them; layouts stays in scope until the
    // reading is done.
    std::vector<std::span<const std::byte>> schemas(layouts->schemas().begin(), layouts->schemas().end());
    auto object = ztrec::readObjectFile(ctx.object, schemas, reason);
    if (!object) return false;
    // as yields nothing usable when the header does not fit ObjHead, so head must be tested before
    // its fields are read.
    auto head = object->header.as<ObjHead>();
    if (!head) {
      *reason = ctx.object + " has no object header";
      return false;
    }
    setText(b->szDescription, ztFieldText(head->szDescription));
    setText(b->szAuthor, ztFieldText(head->szAuthor));
    setText(b->szUserVersionID, ztFieldText(head->szUserVersionID));
    setText(b->szCreationTime, ztFieldText(head->szCreationTime));
    setText(b->szModificationTime, ztFieldText(head->szModificationTime));
    return true;
  };
  e.run = [](DialogContext& ctx, std::byte* block) -> long {
    auto getProfile = ctx.common.entry<PfnGetProfile>(kOrdGetProfile);
    if (!getProfile) return -1;
    auto* b = reinterpret_cast<ProfileBlock*>(block);
    const LONG rc = getProfile(b);
    // The block's usResult counts only if the call returned 0; otherwise the error code is passed
    // on.
    return rc != 0 ? rc : b->usResult;
  };
  e.insertPage = [](DialogContext& ctx, std::byte* block, HWND notebook) -> HWND {
    auto getProfile = ctx.common.entry<PfnGetProfile>(kOrdGetProfile);
    if (!getProfile) return 0;
    auto* b = reinterpret_cast<ProfileBlock*>(block);
    // prepare left the mode at PROFILE_MODE_DIALOG. It must be changed before the call, because
    // the same export would otherwise be asked for the dialog.
    b->ulMode = 0;
    b->hwndNotebook = notebook;
    // Zero is success for this export, the reverse of this callback's own convention, where 0
    // stands for no page.
    if (getProfile(b) != 0) return 0;
    return b->hwndPage;
  };
  return e;
}

}  // namespace wb
