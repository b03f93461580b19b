/*
 * Holds the latest snapshot of the shown windows, the journal and the command state behind one
 * mutex, and checks page input against it. publish flattens the window tree into a map from handle
 * to the few facts that validate needs, and swaps it in together with the scene. Changes to the
 * snapshot raise a version number; a web thread reads the version, waits in waitForChange until it
 * differs, then fetches a scene update or the status text. validate fills an InputEvent from the
 * request and the stored facts, without calling the window system, so the event must be checked
 * once more when it is carried out.
 */
#include "serve/desktop.h"

#include <algorithm>

#include "pm/script.h"
#include "pm/win.h"
#include "pm/win_container.h"

namespace wb::serve {
namespace {

// Records one window and then, by recursion, its children, so that a control at any depth is found
// by its handle alone. Top, local and thread are passed down unchanged: a control belongs to the
// same top-level window and thread as its parent. Each node must have rect, hwnd and children, as
// these are read without asking whether they exist.
void index(const Json& w, HWND top, bool local, std::thread::id thread, std::map<HWND, ShownWindow>& shown) {
  ShownWindow s;
  s.top = top;
  s.cls = w.value("class", "");
  // A missing size counts as 0, and then validate refuses every click, since no point lies inside
  // an empty window.
  s.cx = w["rect"].value("cx", 0L);
  s.cy = w["rect"].value("cy", 0L);
  if (w.contains("items") && w["items"].is_array()) {
    // The count is the upper limit for choose and enter. Menus also need the ids, because a menu
    // event names its item by id and not by position.
    s.items = static_cast<long>(w["items"].size());
    if (s.cls == "MENU")
      for (const auto& item : w["items"]) s.menuItems.push_back(item.value("id", USHORT{0}));
  }
  // These are the answer values of the buttons, not their positions; a box event must name one of
  // them.
  if (w.contains("answers"))
    for (const auto& a : w["answers"]) s.answers.push_back(a.get<ULONG>());
  s.local = local;
  s.thread = thread;
  // Comes after the items on purpose: where a window has records, their number is the limit for
  // choose and enter.
  if (w.contains("records")) s.items = static_cast<long>(w["records"].size());
  // Notebook pages are named by id, so the ids are kept rather than a count.
  if (w.contains("pages"))
    for (const auto& page : w["pages"]) s.pages.push_back(page.value("id", ULONG{0}));
  // The entry is moved into the map, so all fields must be set before this point.
  shown[w["hwnd"].get<HWND>()] = std::move(s);
  for (const auto& child : w["children"]) index(child, top, local, thread, shown);
}

// The name is pasted into a script line for the parser, so spaces, line ends and punctuation other
// than the plus sign must not get in, where they could change what the line says. Ctrl+Shift+F4
// passes with 13 characters; Page Up fails for its space. The cast to unsigned char is needed
// because isalnum has no defined result for negative values.
bool keyNameIsPlain(const std::string& name) {
  return !name.empty() && name.size() <= 24 &&
         std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '+'; });
}

// Turns the page's UTF-8 into one byte per character and writes it to out only if the whole text
// is good; on an error, out stays as it was.
std::optional<std::string> checkText(const Json& value, std::string& out) {
  if (!value.is_string()) return "the text must be a string";
  const auto text = value.get<std::string>();
  // A character the system can hold takes at most two bytes in UTF-8, so 256 of them fit in 512
  // bytes. Anything longer must be over the limit and is refused before the conversion. The exact
  // count follows after the loop.
  if (text.size() > kMaxTypedText * 2)
    return "the text is longer than " + std::to_string(kMaxTypedText) + " characters";
  // UTF-8 from the page; the system keeps single bytes (U+0001 to U+00FF).
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c == '\n' || c == '\t') {
      // Line feed and tab are the only control characters below 0x20 that get through; a carriage
      // return, for one, is refused.
      bytes += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      // The lead bytes C2 and C3 cover U+0080 to U+00FF. The lead byte gives the top two bits and
      // the next byte the lower six: for C3 A9, 03 shifted by six is C0, A9 masked is 29, and
      // together they make E9. The increment inside the expression steps over the second byte, so
      // the loop does not read it again.
      bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
    } else {
      // Reached by other control characters, by lead bytes from C4 up, whose characters do not fit
      // in one byte, and by a C2 or C3 that ends the text.
      return "the text holds a character the system cannot take";
    }
  }
  // Now bytes and characters are the same number. A text of 300 plain letters passes the first
  // test, being under 512 bytes, and is stopped here.
  if (bytes.size() > kMaxTypedText) return "the text is longer than " + std::to_string(kMaxTypedText) + " characters";
  out = std::move(bytes);
  return std::nullopt;
}

}  // namespace

// Builds the new index before taking the lock, so web threads are held up only for the comparison
// and the swap. The document must have a windows list, and each entry a handle.
void Desktop::publish(const Json& document, std::string journal, const std::map<HWND, std::thread::id>& threads) {
  std::map<HWND, ShownWindow> shown;
  for (const auto& w : document["windows"]) {
    const HWND top = w["hwnd"].get<HWND>();
    const auto thread = threads.find(top);
    // A window that is missing from the thread map gets an empty id. That does no harm for a local
    // window, where queueInput uses the serving thread; for one that is not local, it makes
    // queueInput answer that the window is gone.
    index(w, top, w.value("local", true), thread == threads.end() ? std::thread::id{} : thread->second, shown);
  }
  {
    std::lock_guard lock(m_);
    // An unchanged scene and journal leave the version alone, so publishing often does not wake
    // the waiting web threads for nothing.
    if (document == scene_ && journal == journal_) return;
    // Scene and index change under the same lock, so validate cannot see the windows of one scene
    // with the popup of another.
    scene_ = document;
    shown_ = std::move(shown);
    journal_ = std::move(journal);
    ++version_;
  }
  // Called after the lock is released, so that a woken thread does not at once block on the mutex.
  cv_.notify_all();
}

// Clearing the busy text and storing the result happen in one locked step, so no status shows the
// command as finished while still carrying the output of the one before.
void Desktop::setCommandOutput(const std::string& command, const std::string& output, int status) {
  {
    std::lock_guard lock(m_);
    busy_.clear();
    lastCommand_ = command;
    lastOutput_ = output;
    lastStatus_ = status;
    ++version_;
  }
  cv_.notify_all();
}

// While this text is not empty, the page shows it as running and keeps its Run button disabled;
// setCommandOutput empties it again.
void Desktop::setBusy(const std::string& command) {
  {
    std::lock_guard lock(m_);
    busy_ = command;
    ++version_;
  }
  cv_.notify_all();
}

// With an empty list, the page keeps the choices it already shows.
void Desktop::setDialogNames(std::vector<std::string> names) {
  std::lock_guard lock(m_);
  dialogs_ = std::move(names);
  ++version_;
}

std::string Desktop::sceneText() const {
  std::lock_guard lock(m_);
  return scene_.dump();
}

// Sends window contents only where the change counter differs from the one this page last got.
// With sent holding window 5 at 1 and window 7 at 4, and a scene of 7 at 4 and 9 at 0, order is 7
// and 9, windows holds only 9, and sent becomes 7 at 4 and 9 at 0. The page drops window 5 because
// order no longer names it. Each page needs a map of its own.
std::string Desktop::sceneUpdate(std::map<HWND, std::uint64_t>& sent) const {
  std::lock_guard lock(m_);
  Json update = Json::object();
  // Everything beside the windows, such as a popup, is sent whole each time, as it has no change
  // counter.
  for (const auto& [key, value] : scene_.items())
    if (key != "windows") update[key] = value;
  Json order = Json::array();
  Json changed = Json::array();
  std::map<HWND, std::uint64_t> now;
  if (scene_.contains("windows")) {
    for (const auto& w : scene_["windows"]) {
      const HWND hwnd = w["hwnd"].get<HWND>();
      const auto counter = w.value("changes", std::uint64_t{0});
      order.push_back(hwnd);
      auto it = sent.find(hwnd);
      // A window without a counter counts as 0: it is sent the first time and not again as long as
      // it stays shown.
      if (it == sent.end() || it->second != counter) changed.push_back(w);
      now[hwnd] = counter;
    }
  }
  // The map is replaced, not merged, so a window that leaves the scene is forgotten. If it comes
  // back, it is sent in full, which the page needs because it has deleted its copy.
  sent = std::move(now);
  update["order"] = std::move(order);
  update["windows"] = std::move(changed);
  return update.dump();
}

// All fields are read under one lock, so the command, its output and its exit status belong
// together.
std::string Desktop::statusText() const {
  std::lock_guard lock(m_);
  Json status = {{"journal", journal_},   {"busy", busy_},         {"command", lastCommand_},
                 {"output", lastOutput_}, {"status", lastStatus_}, {"dialogs", dialogs_}};
  return status.dump();
}

// Read this before fetching the scene or status and pass it to waitForChange: a change made in
// between then ends the wait at once instead of being missed.
std::uint64_t Desktop::version() const {
  std::lock_guard lock(m_);
  return version_;
}

bool Desktop::waitForChange(std::uint64_t seen, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_);
  // The condition is tested before sleeping and after each wake, so a version that has already
  // moved on returns immediately and a chance wake does no harm. A stop ends the wait early but
  // gives false, even if the version changed too.
  return cv_.wait_for(lock, timeout, [&] { return version_ != seen || stopped_; }) && !stopped_;
}

// The flag is set under the lock, so a thread cannot test it, find it unset and then fall asleep
// past the wake-up. All waiters are woken, as each has to leave its wait.
void Desktop::stop() {
  {
    std::lock_guard lock(m_);
    stopped_ = true;
  }
  cv_.notify_all();
}

// waitForChange gives false both when time runs out and after a stop; this tells the two apart.
bool Desktop::stopped() const {
  std::lock_guard lock(m_);
  return stopped_;
}

// Checks go from the general to the particular: the kind, then the window, then what that kind
// needs. The event is filled in along the way, so after an error it may be half set and must not
// be used. Pass in a fresh one: fields that a kind does not need, such as the window of a popup
// event, are left as they were.
std::optional<std::string> Desktop::validate(const Json& request, InputEvent& event) const {
  static const std::vector<std::string> kKinds = {"click",  "double-click", "context-menu", "key",  "type",
                                                  "choose", "enter",        "page",         "menu", "popup",
                                                  "box",    "close",        "thumb",        "wheel"};
  if (!request.is_object()) return "the input must be a JSON object";
  if (!request.contains("kind") || !request["kind"].is_string()) return "the input names no kind";
  event.kind = request["kind"].get<std::string>();
  // Every later branch relies on this test, as a kind that matches none of them would pass with
  // only its window checked.
  if (std::find(kKinds.begin(), kKinds.end(), event.kind) == kKinds.end()) return "unknown input kind " + event.kind;

  // Reads a whole number by name. A number in quotes or with a fraction is refused rather than
  // rounded, and out is written only on success.
  auto number = [&](const char* name, long& out) -> std::optional<std::string> {
    if (!request.contains(name)) return std::string("the input has no ") + name;
    if (!request[name].is_number_integer()) return std::string(name) + " must be a whole number";
    out = request[name].get<long>();
    return std::nullopt;
  };

  // A popup is no window in the index, so it is handled before the window number is asked for.
  // Every path in this block returns; that also matters for the lock, since the mutex cannot be
  // taken a second time by the same thread below.
  if (event.kind == "popup") {
    long id = 0;
    if (auto e = number("index", id)) return e;
    std::lock_guard lock(m_);
    if (!scene_.contains("popup")) return "no popup menu is shown";
    bool found = false;
    for (const auto& item : scene_["popup"]["items"]) found |= item.value("id", 0L) == id;
    if (!found) return "the popup menu has no item " + std::to_string(id);
    event.index = id;
    return std::nullopt;
  }

  long window = 0;
  if (auto e = number("window", window)) return e;
  // Held until the end, because shown refers to an entry inside the map, and a publish on the
  // window thread would otherwise replace the map while it is being read.
  std::lock_guard lock(m_);
  auto it = shown_.find(static_cast<HWND>(window));
  // Tests the number as sent, before the cast, so a negative value cannot turn into a handle that
  // happens to exist.
  if (window <= 0 || it == shown_.end()) return "no window " + std::to_string(window) + " is shown";
  const ShownWindow& shown = it->second;
  event.window = static_cast<HWND>(window);
  // The top-level window and the thread come from the index and not from the request, so the page
  // has no say in where the input runs.
  event.top = shown.top;
  event.local = shown.local;
  event.thread = shown.thread;

  if (event.kind == "click" || event.kind == "double-click" || event.kind == "context-menu") {
    if (auto e = number("x", event.x)) return e;
    if (auto e = number("y", event.y)) return e;
    // Points count from 0, so the size itself is already outside: in a window 80 wide, x may be 0
    // to 79. The page clamps its points to the same range.
    if (event.x < 0 || event.y < 0 || event.x >= shown.cx || event.y >= shown.cy)
      return "the point (" + std::to_string(event.x) + ", " + std::to_string(event.y) + ") is outside the window";
  } else if (event.kind == "key") {
    if (!request.contains("key") || !request["key"].is_string()) return "the key input names no key";
    event.key = request["key"].get<std::string>();
    // Must come before the parse, which gets the name as part of a script line. The name is cut to
    // 24 characters in the answer because it may be of any length here.
    if (!keyNameIsPlain(event.key)) return "unknown key " + event.key.substr(0, 24);
    auto parsed = pm::script::parse("key " + event.key, "key");
    // Trying the parse now gives the page its error at once; pressKey parses the same line again
    // when the key is pressed.
    if (std::holds_alternative<pm::script::ParseError>(parsed)) return "unknown key " + event.key;
  } else if (event.kind == "type") {
    if (!request.contains("text")) return "the type input has no text";
    if (auto e = checkText(request["text"], event.text)) return e;
  } else if (event.kind == "close") {
    // Both conditions are needed: the window must be its own top-level window, which rules out a
    // frame inside another, and be of the frame class, which rules out other top-level windows.
    if (event.window != shown.top || shown.cls != WC_FRAME) return "only a top-level frame window is closed";
  } else if (event.kind == "box") {
    if (auto e = number("index", event.index)) return e;
    if (std::find(shown.answers.begin(), shown.answers.end(), static_cast<ULONG>(event.index)) == shown.answers.end())
      return "the window shows no button answering " + std::to_string(event.index);
  } else if (event.kind == "choose" || event.kind == "enter") {
    if (auto e = number("index", event.index)) return e;
    // Positions run from 0 to one less than the count, so a window without items or records
    // refuses every index. This is where negative values are stopped; chooseItem tests only the
    // upper end.
    if (event.index < 0 || event.index >= shown.items)
      return "window " + std::to_string(window) + " has no item " + std::to_string(event.index);
  } else if (event.kind == "page") {
    if (auto e = number("index", event.index)) return e;
    // Compares ids, not positions. A window that is no notebook has an empty list and so refuses
    // every page.
    if (std::find(shown.pages.begin(), shown.pages.end(), static_cast<ULONG>(event.index)) == shown.pages.end())
      return "the notebook has no page " + std::to_string(event.index);
  } else if (event.kind == "thumb" || event.kind == "wheel") {
    if (shown.cls != WC_CONTAINER) return "only a container scrolls from the page";
    if (event.kind == "thumb") {
      if (!request.contains("vertical") || !request["vertical"].is_boolean()) return "the thumb input names no bar";
      event.vertical = request["vertical"].get<bool>();
      if (auto e = number("offset", event.index)) return e;
      // The offset travels in index. The window's size is only an outer limit: the thumb has less
      // room than that, since the arrows and its own length take their share of the bar.
      if (event.index < 0 || event.index >= (event.vertical ? shown.cy : shown.cx))
        return "the thumb offset " + std::to_string(event.index) + " lies outside the bar";
    } else {
      if (auto e = number("notches", event.index)) return e;
      // Zero is refused because it has no direction; the sign gives the direction and 32 is the
      // most either way. The page keeps its notches within the same limit.
      if (event.index == 0 || event.index < -kMaxWheelNotches || event.index > kMaxWheelNotches)
        return "a wheel turns 1 to " + std::to_string(kMaxWheelNotches) + " notches either way";
    }
  } else if (event.kind == "menu") {
    if (auto e = number("index", event.index)) return e;
    // Ids are gathered only from windows of the menu class, so any other window refuses every
    // item. Whether the item is disabled is left to pickMenu, which sees the live state.
    if (std::find(shown.menuItems.begin(), shown.menuItems.end(), static_cast<USHORT>(event.index)) ==
        shown.menuItems.end())
      return "the menu has no item " + std::to_string(event.index);
  }
  return std::nullopt;
}

}  // namespace wb::serve
