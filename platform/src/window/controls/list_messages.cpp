/*
 * Decodes each list message from its two packed parameters, applies it to the ItemList it is given
 * and leaves the answer in result. Indexes are checked before the list is touched, because
 * ItemList::at does no check of its own. The callbacks run after the list has changed, so an owner
 * that reads it from a callback sees the new items. It keeps no state between calls. A false
 * return means the message was not handled and result was not written, so the caller goes on with
 * its own cases.
 */
#include "window/controls/list_messages.h"

#include <optional>

#include "pm/win_controls.h"
#include "window/controls/control_support.h"

namespace pm::controls {

namespace {

// The index is the signed low half of the parameter. Negative values, named positions among them,
// and indexes at or past the size give nothing, so with 3 items only 0 to 2 pass.
std::optional<std::size_t> indexParam(const ItemList& list, MPARAM mp) {
  const SHORT i = sshort1(mp);
  if (i < 0 || static_cast<std::size_t>(i) >= list.size()) return std::nullopt;
  return static_cast<std::size_t>(i);
}

// Either callback may be left empty; calling an empty std::function would throw.
void notify(const std::function<void()>& fn) {
  if (fn) fn();
}

}  // namespace

bool handleListMessage(ItemList& list, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT& result,
                       const ListCallbacks& callbacks) {
  switch (msg) {
    case LM_QUERYITEMCOUNT:
      result = MRFROMLONG(list.size());
      return true;
    case LM_INSERTITEM: {
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
      // A null text inserts an empty item. A refused position answers LIT_ERROR and reports no
      // change.
      const auto at = list.insert(sshort1(mp1), text ? text : "");
      result = at ? MRFROMLONG(*at) : mrLong(LIT_ERROR);
      if (at) notify(callbacks.itemsChanged);
      return true;
    }
    case LM_INSERTMULTITEMS: {
      const auto* info = static_cast<const LBOXINFO*>(PVOIDFROMMP(mp1));
      const auto* texts = static_cast<const char* const*>(PVOIDFROMMP(mp2));
      ULONG inserted = 0;
      if (info && texts) {
        LONG where = info->lItemIndex;
        for (ULONG k = 0; k < info->ulItemCount; ++k) {
          // The first refused position ends the loop, and the answer counts the items inserted
          // before it.
          const auto at = list.insert(where, texts[k] ? texts[k] : "");
          if (!at) break;
          ++inserted;
          // An index moves on so the texts keep their order: three texts from 2 land at 2, 3 and
          // 4. A negative position is a named one and stays as it is, so with sorting each text
          // finds its own place.
          if (where >= 0) where = static_cast<LONG>(*at) + 1;
        }
      }
      result = MRFROMLONG(inserted);
      if (inserted) notify(callbacks.itemsChanged);
      return true;
    }
    case LM_DELETEITEM: {
      // Deleting items changes no selection a person made: no notification.
      const auto i = indexParam(list, mp1);
      if (i) list.erase(*i);
      // Taken after the erase: the answer is the number of items left, also when the index was bad
      // and nothing went.
      result = MRFROMLONG(list.size());
      if (i) notify(callbacks.itemsChanged);
      return true;
    }
    case LM_DELETEALL: {
      list.clear();
      result = mrBool(true);
      notify(callbacks.itemsChanged);
      return true;
    }
    case LM_SELECTITEM: {
      const bool on = SHORT1FROMMP(mp2) != 0;
      // Tested before indexParam, which would turn this negative value down as a bad index.
      if (sshort1(mp1) == LIT_NONE) {
        // LIT_NONE deselects everything.
        const bool changed = list.deselectAll();
        result = mrBool(true);
        if (changed) notify(callbacks.selectionChanged);
        return true;
      }
      const auto i = indexParam(list, mp1);
      if (!i) {
        result = mrBool(false);
        return true;
      }
      // What select returns is not used: a valid index answers true and notifies even if the item
      // was already in that state.
      list.select(*i, on);
      result = mrBool(true);
      // A selection made by code notifies as a person's does.
      notify(callbacks.selectionChanged);
      return true;
    }
    case LM_QUERYSELECTION: {
      const SHORT from = sshort1(mp1);
      std::optional<std::size_t> after;
      // Without an index the search begins at the first item. Passing each answer back in walks a
      // multiple selection until LIT_NONE.
      if (from != LIT_FIRST && from >= 0) after = static_cast<std::size_t>(from);
      const auto i = list.nextSelected(after);
      result = i ? MRFROMLONG(*i) : mrLong(LIT_NONE);
      return true;
    }
    case LM_SETITEMTEXT: {
      const auto i = indexParam(list, mp1);
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
      if (i) list.at(*i).text = text ? text : "";
      result = mrBool(i.has_value());
      if (i) notify(callbacks.itemsChanged);
      return true;
    }
    case LM_QUERYITEMTEXTLENGTH: {
      const auto i = indexParam(list, mp1);
      result = i ? MRFROMLONG(list.at(*i).text.size()) : mrLong(LIT_ERROR);
      return true;
    }
    case LM_QUERYITEMTEXT: {
      const auto i = indexParam(list, mp1);
      char* buffer = static_cast<char*>(PVOIDFROMMP(mp2));
      // The low half of mp1 is the index, the high half the buffer size.
      const ULONG cch = SHORT2FROMMP(mp1);
      if (!i) {
        copyOut("", cch, buffer);
        result = MRFROMLONG(0);
      } else {
        result = MRFROMLONG(copyOut(list.at(*i).text, cch, buffer));
      }
      return true;
    }
    case LM_SETITEMHANDLE: {
      const auto i = indexParam(list, mp1);
      if (i) list.at(*i).handle = LONGFROMMP(mp2);
      result = mrBool(i.has_value());
      return true;
    }
    case LM_QUERYITEMHANDLE: {
      const auto i = indexParam(list, mp1);
      // A bad index answers 0, the same as an item whose handle was never set.
      result = MRFROMLONG(i ? list.at(*i).handle : 0);
      return true;
    }
    case LM_SEARCHSTRING: {
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
      const SHORT start = sshort2(mp1);
      std::optional<std::size_t> from;
      if (start != LIT_FIRST && start >= 0) from = static_cast<std::size_t>(start);
      // A null text is an error, kept apart from LIT_NONE, which means that nothing matched.
      if (!text) {
        result = mrLong(LIT_ERROR);
        return true;
      }
      const auto i = list.search(text, SHORT1FROMMP(mp1), from);
      result = i ? MRFROMLONG(*i) : mrLong(LIT_NONE);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace pm::controls
