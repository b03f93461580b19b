// The LM_* messages on an item list, shared by the list box and the
// combination box. The caller tells the list's owner about selection changes.
#pragma once

#include <functional>

#include "pm/win.h"
#include "window/controls/item_list.h"

namespace pm::controls {

struct ListCallbacks {
  std::function<void()> selectionChanged;  // after LM_SELECTITEM took effect
  std::function<void()> itemsChanged;      // after an insert, delete or text change
};

// Handles msg when it is an LM_* message; false otherwise.
bool handleListMessage(ItemList& list, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& result,
                       const ListCallbacks& callbacks);

}  // namespace pm::controls
