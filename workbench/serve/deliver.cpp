/*
 * Carries out checked input events through the user driver, on the thread that owns the window.
 * queueInput picks that thread and hands over a closure; when the closure runs, deliver looks at
 * the live windows again, since the scene the event was checked against may be out of date, and
 * branches on the event's kind. The helpers for keys, items, containers and menus each make their
 * own last checks. All of them answer alike: an empty optional once the driver has been called, or
 * a reason text when nothing was done. Many driver calls name a control by parent and id rather
 * than by handle, which is why several branches first prove that the pair leads back to the same
 * window.
 */
#include "serve/deliver.h"

#include <array>
#include <memory>

#include "pm/driver.h"
#include "pm/driver_container.h"
#include "pm/driver_controls.h"
#include "pm/script.h"
#include "pm/win_container.h"
#include "pm/win_controls.h"

namespace wb::serve {
namespace {

// The buffer starts zero-filled, so the result is an empty string if the query writes nothing. A
// class name that does not fit in 64 bytes comes back cut off and would then match none of the
// class constants it is compared with.
std::string className(HWND hwnd) {
  std::array<char, 64> name{};
  WinQueryClassName(hwnd, static_cast<LONG>(name.size()), name.data());
  return name.data();
}

// Shown (with every parent) and enabled, as a person needs it to act on it.
bool reachable(HWND hwnd) {
  // Visibility is read from each window's own style bit, so a child marked visible inside a hidden
  // parent is found out only by walking up. The walk ends at the desktop or at a null parent. The
  // enabled state is asked of the window itself, after the walk.
  for (HWND h = hwnd; h && h != HWND_DESKTOP; h = WinQueryWindow(h, QW_PARENT))
    if (!WinIsWindow(0, h) || !(WinQueryWindowULong(h, QWL_STYLE) & WS_VISIBLE)) return false;
  return WinIsWindowEnabled(hwnd);
}

USHORT idOf(HWND hwnd) { return WinQueryWindowUShort(hwnd, QWS_ID); }
HWND parentOf(HWND hwnd) { return WinQueryWindow(hwnd, QW_PARENT); }

// The key name goes through the script parser as a one-line key command, the same line
// Desktop::validate tries, so both accept the same names. Modifiers come from the parsed action,
// for instance from a Ctrl+ prefix in the name. The press is made on the top-level window;
// e.window is not used here.
std::optional<std::string> pressKey(const InputEvent& e) {
  auto parsed = pm::script::parse("key " + e.key, "key");
  auto* script = std::get_if<pm::script::Script>(&parsed);
  // get_if yields null when the parser gave back its error alternative. The test for an empty
  // script must stay ahead of front(), which has no defined result on an empty list.
  if (!script || script->actions.empty()) return "unknown key " + e.key;
  const auto& action = script->actions.front();
  pm::driver::Window top(e.top);
  // An action holds either a key code or a plain character; a zero key means that the character is
  // the one to press.
  if (action.key)
    top.press(action.key, action.modifiers);
  else
    top.pressChar(action.keyChar, action.modifiers);
  return std::nullopt;
}

// Chooses an item, or opens it when enter is set. The index is a position in what the page drew,
// so it is held against the live count before use. Only the upper end is tested here: negative
// indexes were refused by Desktop::validate.
std::optional<std::string> chooseItem(const InputEvent& e, bool enter) {
  const std::string cls = className(e.window);
  if (cls == WC_CONTAINER) {
    const auto records = pm::driver::records(e.window);
    // A position equal to the size is already past the end: with 4 records, index 3 is the last
    // good one and 4 gets this answer. Without the test, the subscripts below would read outside
    // the list.
    if (e.index >= static_cast<long>(records.size())) return "the record is gone";
    if (enter)
      pm::driver::openRecord(parentOf(e.window), idOf(e.window), records[e.index].record);
    else
      pm::driver::selectRecord(parentOf(e.window), idOf(e.window), records[e.index].record);
    return std::nullopt;
  }
  // List boxes and combo boxes both answer the list messages, so one count query serves both. Any
  // other class must be turned away before that message is sent to it.
  if (cls != WC_LISTBOX && cls != WC_COMBOBOX) return "the window holds no items";
  const LONG count = LONGFROMMR(WinSendMsg(e.window, LM_QUERYITEMCOUNT, nullptr, nullptr));
  if (e.index >= count) return "the item is gone";
  if (enter)
    pm::driver::enterItem(parentOf(e.window), idOf(e.window), e.index);
  else
    pm::driver::chooseItem(parentOf(e.window), idOf(e.window), e.index);
  return std::nullopt;
}

// A container takes a click where it was made: on a record, white space or
// a scroll bar, as the control lays them out.
std::optional<std::string> clickContainer(const InputEvent& e) {
  const HWND parent = parentOf(e.window);
  // The driver gets a parent and an id, not the handle. If the id is shared with a sibling, the
  // lookup finds another window and the click would land there, so the pair must lead back to this
  // very window.
  if (!parent || WinWindowFromID(parent, idOf(e.window)) != e.window) return "the window has no id of its own";
  // The point is in the container's own coordinates, counted from its bottom left corner as the
  // page sends it.
  pm::driver::clickContainer(parent, idOf(e.window), POINTL{static_cast<LONG>(e.x), static_cast<LONG>(e.y)},
                             e.kind == "double-click");
  return std::nullopt;
}

// A drag of a scroll bar's thumb, or the wheel turned over the container.
std::optional<std::string> scrollContainer(const InputEvent& e) {
  const HWND parent = parentOf(e.window);
  // deliver sends every thumb and wheel event here without looking at the class, so the class is
  // tested here.
  if (className(e.window) != WC_CONTAINER) return "the window is no container";
  if (!parent || WinWindowFromID(parent, idOf(e.window)) != e.window) return "the window has no id of its own";
  // For the wheel, index holds the signed number of notches. The branch returns before the scroll
  // bar test, so a wheel turn does not depend on a bar being shown.
  if (e.kind == "wheel") {
    pm::driver::turnWheel(parent, idOf(e.window), static_cast<int>(e.index));
    return std::nullopt;
  }
  const auto scroll = pm::driver::containerScroll(e.window);
  // The bar may have gone since the page drew it, for instance when records were removed, and then
  // there is no thumb to drag.
  if (!(e.vertical ? scroll.vertical.shown : scroll.horizontal.shown)) return "the container shows no such scroll bar";
  pm::driver::dragScrollThumb(parent, idOf(e.window), e.vertical, e.index);
  return std::nullopt;
}

// Finds the item by id in the live menu, makes sure that no menu above it is disabled, and only
// then picks it. The ancestors are tested first, so a disabled menu is the reason given even if
// the item itself is disabled too.
std::optional<std::string> pickMenu(const InputEvent& e) {
  for (const auto& item : pm::driver::menuItems(e.window)) {
    if (item.id != e.index) continue;
    // Climbs from the item to the menu bar, where the parent id is 0. For item 12 under menu 3 on
    // the bar, parent starts as 3, the search finds item 3 and sets parent to 0, and the climb
    // ends. With a deeper submenu it takes one more round for each level.
    for (USHORT parent = item.parentId; parent;) {
      bool found = false;
      for (const auto& up : pm::driver::menuItems(e.window))
        if (up.id == parent) {
          if (up.disabled) return "the menu is disabled";
          parent = up.parentId;
          found = true;
          break;
        }
      // A parent id that no item carries ends the climb. Without this break, parent would keep its
      // value and the loop would not end.
      if (!found) break;
    }
    if (item.disabled || item.separator) return "the menu item cannot be chosen";
    pm::driver::pickMenuItem(e.window, item.id);
    return std::nullopt;
  }
  return "the menu item is gone";
}

}  // namespace

// The order of the branches matters. A popup event names no window, so it comes before the window
// tests. A message box is matched against the current modal window, and keys and text go by the
// focus, so these return before the test for a visible, enabled window that all remaining kinds
// must pass.
std::optional<std::string> deliver(const InputEvent& e) {
  if (e.kind == "popup") {
    if (!pm::driver::popupShown()) return "no popup menu is shown";
    // The item is looked up again because the popup shown now may not be the one the page drew. A
    // missing, a disabled and a separator item all end in the same answer.
    for (const auto& item : pm::driver::popupItems())
      if (item.id == e.index && !item.disabled && !item.separator) {
        pm::driver::pickPopupItem(item.id);
        return std::nullopt;
      }
    return "the popup menu item cannot be chosen";
  }
  if (!WinIsWindow(0, e.window) || !WinIsWindow(0, e.top)) return "the window is gone";
  if (e.kind == "box") {
    // The answer call below takes only the button's number, not a window. If another box had come
    // up in the meantime, the answer would go to that one, so the current modal window must be the
    // one the event names.
    if (pm::win::currentModal() != e.window || !pm::driver::messageBoxOf(e.window)) return "the message box is gone";
    pm::driver::answerMessageBox(static_cast<ULONG>(e.index));
    return std::nullopt;
  }
  // Keys and text are not aimed at e.window but at the top-level window, so some window must have
  // the focus to receive them.
  if ((e.kind == "key" || e.kind == "type") && !WinQueryFocus(HWND_DESKTOP)) return "no window has the focus";
  if (e.kind == "key") return pressKey(e);
  if (e.kind == "type") {
    pm::driver::Window(e.top).type(e.text);
    return std::nullopt;
  }
  if (!reachable(e.window)) return "the window is hidden or disabled";
  // Containers take the first turn because their clicks depend on the point. The general click
  // further down passes on only the window and ignores x and y. A context-menu event on a
  // container is not caught here and goes by id like that of other controls.
  if ((e.kind == "click" || e.kind == "double-click") && className(e.window) == WC_CONTAINER) return clickContainer(e);
  if (e.kind == "thumb" || e.kind == "wheel") return scrollContainer(e);
  if (e.kind == "click") {
    pm::driver::Window(e.top).clickWindow(e.window);
  } else if (e.kind == "double-click" || e.kind == "context-menu") {
    const HWND parent = parentOf(e.window);
    // The two driver calls below take an id under the owner, so an id shared with a sibling would
    // act on the wrong control.
    if (!parent || WinWindowFromID(parent, idOf(e.window)) != e.window) return "the window has no id of its own";
    pm::driver::Window owner(parent);
    if (e.kind == "double-click")
      owner.doubleClick(idOf(e.window));
    else
      owner.contextMenu(idOf(e.window));
  } else if (e.kind == "choose" || e.kind == "enter") {
    return chooseItem(e, e.kind == "enter");
  } else if (e.kind == "page") {
    if (className(e.window) != WC_NOTEBOOK) return "the window is no notebook";
    pm::driver::turnPage(e.window, static_cast<ULONG>(e.index));
  } else if (e.kind == "menu") {
    return pickMenu(e);
  } else if (e.kind == "close") {
    // Closes e.window itself; Desktop::validate lets this kind through only when that is a
    // top-level frame.
    pm::driver::Window(e.window).close();
  }
  // An empty result says that the driver was called, not how the program answered the input. A
  // kind without a branch would also end here with nothing done, so a kind added to the list in
  // Desktop::validate needs a branch above.
  return std::nullopt;
}

// Returns without waiting for the input to be done. The callback may run on the caller's thread,
// when the event is refused at once, or later from the driver, so it must be fit to run on either.
// A popup event keeps the default local flag, as Desktop::validate sets no window for it, and so
// goes to windowThread.
void queueInput(const InputEvent& event, std::thread::id windowThread,
                std::function<void(const std::optional<std::string>&)> done) {
  // A window of another thread (a designer's, modal there or not) takes its
  // input on that thread, the next time its loop waits; deliver looks at the
  // window again there (a window a modal dialog covers takes no clicks).
  const std::thread::id thread = event.local ? windowThread : event.thread;
  // A default-made id stands for no thread. Desktop::publish stores it for windows whose owner was
  // not in its thread map, and there is nowhere to queue input for them.
  if (thread == std::thread::id{}) {
    done(std::string("the window is gone"));
    return;
  }
  // Input for a thread that ends before it runs it is dropped with the thread.
  auto tell = std::make_shared<std::function<void(const std::optional<std::string>&)>>(std::move(done));
  // The closures outlive this call, so the event is captured as a copy and the callback is held by
  // a shared pointer that both closures own. The first closure reports the result of deliver, the
  // second that the thread ended first; a false return means that nothing was queued, and it is
  // answered right here.
  if (!pm::driver::onInput([event, tell] { (*tell)(deliver(event)); }, thread,
                           [tell] { (*tell)(std::string("the window's thread has ended")); }))
    (*tell)(std::string("the window is gone"));
}

}  // namespace wb::serve
