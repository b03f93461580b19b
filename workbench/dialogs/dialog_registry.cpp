// The table of dialogs `workbench dialog NAME` opens: one line per entry.
#include "dialog_entry.h"

namespace wb {

// Keeps the single table of dialog entries and answers lookups from it. The table is built on the
// first call and stays constant afterwards, so references and pointers into it remain valid for
// later callers. Its order is also the order of the names.
const std::vector<DialogEntry>& dialogEntries() {
  static const std::vector<DialogEntry> entries = {
      pickerDialog(),        profileDialog(),     closeDialog(),        aboutDialog(),        generateDialog(),
      linkDialog(),          componentsDialog(),  browserDialog(),      bitmapPickerDialog(), iconPickerDialog(),
      extractBitmapDialog(), extractIconDialog(), fileSelectorDialog(), dirSelectorDialog(),  dirFinderDialog(),
      getFileDialog(),       outputFileDialog(),  getDirectoryDialog(), logicPageDialog(),    customerPanelDialog(),
  };
  return entries;
}

// The comparison is exact, including case; an unknown name gives null, which callers must check
// for.
const DialogEntry* findDialogEntry(const std::string& name) {
  for (const auto& e : dialogEntries())
    if (e.name == name) return &e;
  return nullptr;
}

std::vector<std::string> dialogNames() {
  std::vector<std::string> names;
  for (const auto& e : dialogEntries()) names.push_back(e.name);
  return names;
}

}  // namespace wb
