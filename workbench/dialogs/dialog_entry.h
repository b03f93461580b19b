// The dialogs and pages of the system that `workbench dialog NAME` opens on
// their own. Each entry describes its input block field by field (so that
// --block can name them and the returned block can be printed), fills the
// block as the system's callers do, and runs the dialog (and, when it has
// one, its page form in a host notebook).
//
// To add a dialog: write one file beside these that defines its entry
// function, declare the function below and add it to the table in
// dialog_registry.cpp.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host.h"
#include "pm/win.h"

namespace wb {

enum class FieldKind {
  Text,         // a fixed-width zero-terminated text
  Number,       // a little-endian whole number of 1, 2 or 4 bytes (unsigned, or signed when written negative)
  TextPointer,  // a pointer to a zero-terminated text the command keeps
  ArenaText,    // a 32-bit arena reference to a zero-terminated text (DosAllocMem), 0 = null
};

struct BlockField {
  std::string name;
  FieldKind kind;
  std::size_t offset;
  std::size_t size;
};

#define WB_BLOCK_FIELD(T, field, kind) \
  ::wb::BlockField { #field, kind, offsetof(T, field), sizeof(static_cast <T*>(nullptr)->field) }

struct DialogContext {
  Host& host;
  const Module& common;           // ZTCOMMON, loaded by module name
  std::string object;             // the platform path of --object, "" when none
  std::deque<std::string> texts;  // storage of the TextPointer fields (they stay in place)
  std::string variant;            // the dialog's variant ("pre", "post"), "" when it has none
};

// A window of its own that is not modal (a panel of the runtime class
// library), kept open while this lives.
class OpenedWindow {
 public:
  virtual ~OpenedWindow() = default;
  // The window the script's lines act on (controls by id).
  virtual HWND context() const = 0;
  // True once a person (or a line) closed it.
  virtual bool closed() const = 0;
};

struct DialogEntry {
  std::string name;
  std::string description;
  std::size_t blockSize = 0;
  std::vector<BlockField> fields;
  // Fills the block before --block is applied: owner windows, the object's
  // texts. False (and a reason) when the object does not fit the dialog.
  std::function<bool(DialogContext&, std::byte* block, std::string* reason)> prepare;
  // Runs the dialog modally; its result.
  std::function<long(DialogContext&, std::byte* block)> run;
  // The page form (empty when the dialog has none): inserts the page into
  // the notebook and returns its window (0 when it cannot be inserted).
  std::function<HWND(DialogContext&, std::byte* block, HWND notebook)> insertPage;
  // Asks the page for its state at the end, into `block` (a copy of the
  // block it was inserted with). Empty: UM_PAGE_QUERY (8397) with the block.
  std::function<void(DialogContext&, std::byte* block, HWND page)> queryPage;
  // The form of a window that is not modal, instead of run: opens it on the
  // calling thread; the command serves it until it is closed (or the lines
  // are done) and then closes it. Nothing (and a reason) when it cannot open.
  std::function<std::unique_ptr<OpenedWindow>(DialogContext&, std::byte* block, std::string* reason)> open;
  // Variants the entry is opened in (the second word after NAME); empty
  // when it has none. An entry with neither run nor open is a page only.
  std::vector<std::string> variants;
};

// Entries, one file each.
DialogEntry pickerDialog();
DialogEntry profileDialog();
DialogEntry closeDialog();
DialogEntry aboutDialog();
DialogEntry generateDialog();
DialogEntry linkDialog();
DialogEntry componentsDialog();
DialogEntry browserDialog();
DialogEntry bitmapPickerDialog();
DialogEntry iconPickerDialog();
DialogEntry extractBitmapDialog();
DialogEntry extractIconDialog();
DialogEntry fileSelectorDialog();
DialogEntry dirSelectorDialog();
DialogEntry dirFinderDialog();
DialogEntry getFileDialog();
DialogEntry outputFileDialog();
DialogEntry getDirectoryDialog();
DialogEntry logicPageDialog();
DialogEntry customerPanelDialog();

// Every dialog `workbench dialog` opens, in the order `--help` lists them.
const std::vector<DialogEntry>& dialogEntries();
const DialogEntry* findDialogEntry(const std::string& name);
std::vector<std::string> dialogNames();

}  // namespace wb
