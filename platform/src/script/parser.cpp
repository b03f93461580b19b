// The script format: one action a line, words and double-quoted texts,
// "#" comments; every line that is no action is refused with its number,
// what was expected and what was there.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "pm/script.h"
#include "pm/win.h"

namespace pm::script {
namespace {

// Turns the text of a script into a list of actions, or into the first error with its line number.
// parse cuts the text at line feeds, tokenize splits a line into words and quoted texts, and
// parseLine picks the branch of the verb and reads the operands through a Reader, which holds the
// position and the first error. Lines without tokens give no action but are counted, so numbers in
// messages match the file. load reads a file and passes its bytes to parse.
struct Token {
  // Keeps "12" in quotes apart from the number 12: a verb or a number is accepted only where this
  // is false.
  bool quoted = false;
  std::string text;
};

struct LineError {
  std::string message;
};

// The wording after "found" in a message; a quoted token is introduced as a text, so the reader
// can tell 5 from "5".
std::string shown(const Token& t) { return t.quoted ? "the text \"" + t.text + "\"" : "\"" + t.text + "\""; }

// Splits a line into words and texts; the comment is dropped.
std::variant<std::vector<Token>, LineError> tokenize(std::string_view line, std::string* source) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  std::size_t end = line.size();
  while (i < line.size()) {
    const char c = line[i];
    // Counting the carriage return as a blank makes lines that end in CR LF parse like those that
    // end in LF alone.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // This is tested only where a token begins. A # inside a text belongs to the text, and a#b is
    // a single word.
    if (c == '#') {
      end = i;
      break;
    }
    Token t;
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d != '\\') {
          t.text += d;
          continue;
        }
        // A backslash as the last character leaves closed false, so the line is reported as a text
        // without its closing quote.
        if (i >= line.size()) break;
        switch (const char e = line[i++]) {
          case '"':
            t.text += '"';
            break;
          case '\\':
            t.text += '\\';
            break;
          case 'n':
            t.text += '\n';
            break;
          case 't':
            t.text += '\t';
            break;
          default:
            return LineError{std::string("unknown escape \\") + e + " in a text (known: \\\" \\\\ \\n \\t)"};
        }
      }
      if (!closed) return LineError{"the text \"" + t.text + "\" has no closing double quote"};
    } else {
      // A word also ends at a double quote, so 101"abc" gives the word 101 and the text abc. The
      // word has at least one character, since blanks, # and the quote were dealt with above, and
      // therefore the outer loop moves on.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"')
        t.text += line[i++];
    }
    tokens.push_back(std::move(t));
  }
  std::string_view kept = line.substr(0, end);
  while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\t' || kept.back() == '\r')) kept.remove_suffix(1);
  while (!kept.empty() && (kept.front() == ' ' || kept.front() == '\t')) kept.remove_prefix(1);
  *source = std::string(kept);
  return tokens;
}

// The cast matters for bytes from 0x80 up: tolower is undefined for negative values other than
// EOF.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The whole word has to be the number: 0x1F gives 31 and -5 gives -5, while 12a, an empty word and
// a value too large for a long give nothing. A bare 0x is too short for the hexadecimal branch, so
// the decimal parse stops at the x and refuses it.
std::optional<long> number(const std::string& s) {
  long v = 0;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    first += 2;
    base = 16;
  }
  auto [p, ec] = std::from_chars(first, last, v, base);
  if (ec != std::errc() || p != last || first == last) return std::nullopt;
  return v;
}

// The names are in lower case because parseKey lowers a word before it looks here. Note that enter
// is VK_NEWLINE, and only padenter gives VK_ENTER.
const std::map<std::string, USHORT>& keyNames() {
  static const std::map<std::string, USHORT> names = {
      {"enter", VK_NEWLINE},
      {"esc", VK_ESC},
      {"escape", VK_ESC},
      {"tab", VK_TAB},
      {"backtab", VK_BACKTAB},
      {"up", VK_UP},
      {"down", VK_DOWN},
      {"left", VK_LEFT},
      {"right", VK_RIGHT},
      {"home", VK_HOME},
      {"end", VK_END},
      {"pageup", VK_PAGEUP},
      {"pagedown", VK_PAGEDOWN},
      {"insert", VK_INSERT},
      {"delete", VK_DELETE},
      {"backspace", VK_BACKSPACE},
      {"space", VK_SPACE},
      {"padenter", VK_ENTER},
      {"f1", VK_F1},
      {"f2", VK_F2},
      {"f3", VK_F3},
      {"f4", VK_F4},
      {"f5", VK_F5},
      {"f6", VK_F6},
      {"f7", VK_F7},
      {"f8", VK_F8},
      {"f9", VK_F9},
      {"f10", VK_F10},
      {"f11", VK_F11},
      {"f12", VK_F12},
  };
  return names;
}

// The name found here is stored as the action's mode beside the answer itself, so that the player
// can name the button in a failure.
const std::map<std::string, ULONG>& answerNames() {
  static const std::map<std::string, ULONG> names = {
      {"ok", MBID_OK},       {"cancel", MBID_CANCEL}, {"yes", MBID_YES},     {"no", MBID_NO},     {"retry", MBID_RETRY},
      {"abort", MBID_ABORT}, {"ignore", MBID_IGNORE}, {"enter", MBID_ENTER}, {"help", MBID_HELP},
  };
  return names;
}

// Reads the tokens of one line in order, with failure texts that name what
// was expected and what was there.
class Reader {
 public:
  Reader(const std::vector<Token>& tokens) : tokens_(tokens) {}

  bool atEnd() const { return at_ >= tokens_.size(); }
  // Moves on without a check; the callers have already seen a token through peek.
  void skip() { ++at_; }
  const Token* peek() const { return atEnd() ? nullptr : &tokens_[at_]; }
  std::string found() const { return atEnd() ? "the end of the line" : shown(tokens_[at_]); }

  std::optional<LineError> error;

  // The first error is kept, so a later and less exact one cannot replace it. Call this before
  // moving past the offending token, because found() describes the current one. The result is
  // false so that a caller can return it directly.
  bool failWith(const std::string& expected) {
    if (!error) error = LineError{"expected " + expected + ", found " + found()};
    return false;
  }

  // The range is checked on the long before it is narrowed; otherwise 65536 would pass as 0. On
  // failure neither out nor the position changes.
  bool id(USHORT& out, const char* what = "a control id (a number from 0 to 65535)") {
    const Token* t = peek();
    if (!t || t->quoted) return failWith(what);
    auto v = number(t->text);
    if (!v || *v < 0 || *v > 65535) return failWith(what);
    out = static_cast<USHORT>(*v);
    ++at_;
    return true;
  }
  bool integer(long& out, const char* what) {
    const Token* t = peek();
    if (!t || t->quoted) return failWith(what);
    auto v = number(t->text);
    if (!v) return failWith(what);
    out = *v;
    ++at_;
    return true;
  }
  bool text(std::string& out, const char* what = "a text in double quotes") {
    const Token* t = peek();
    if (!t || !t->quoted) return failWith(what);
    out = t->text;
    ++at_;
    return true;
  }
  // The result is true either way. Whether a text was there shows only in given, and without one
  // out keeps its value.
  bool optionalText(std::string& out, bool& given) {
    const Token* t = peek();
    given = t && t->quoted;
    if (given) {
      out = t->text;
      ++at_;
    }
    return true;
  }
  // Compares without regard to case but stores the spelling of the choice, so Page-Up arrives in
  // the action as page-up and the player can compare modes exactly. The choices themselves must
  // therefore be in lower case.
  bool word(std::string& out, std::initializer_list<const char*> choices, const char* what) {
    const Token* t = peek();
    if (t && !t->quoted)
      for (const char* c : choices)
        if (lower(t->text) == c) {
          out = c;
          ++at_;
          return true;
        }
    return failWith(what);
  }
  // Unlike word, a miss records no error and leaves out as it was. An unknown word then stays
  // unread and is refused by end().
  bool optionalWord(std::string& out, std::initializer_list<const char*> choices) {
    const Token* t = peek();
    if (t && !t->quoted)
      for (const char* c : choices)
        if (lower(t->text) == c) {
          out = c;
          ++at_;
          return true;
        }
    return false;
  }
  bool arrow() {
    const Token* t = peek();
    if (!t || t->quoted || t->text != "->") return failWith("\"->\"");
    ++at_;
    return true;
  }
  // ID or "TEXT".
  bool idOrText(Target& out, const char* what) {
    const Token* t = peek();
    if (t && t->quoted) {
      out = {Target::Kind::Text, 0, t->text};
      ++at_;
      return true;
    }
    USHORT v = 0;
    // id gets the caller's wording, so the message also mentions that a text would have been
    // accepted.
    if (!id(v, what)) return false;
    out = {Target::Kind::Id, v, {}};
    return true;
  }
  // "RECORD" or white.
  bool recordOrWhite(Target& out) {
    const Token* t = peek();
    if (t && t->quoted) {
      out = {Target::Kind::Text, 0, t->text};
      ++at_;
      return true;
    }
    // Only the bare word means white space. A record whose text is white can still be named by
    // putting it in quotes, which the branch above takes.
    if (t && lower(t->text) == "white") {
      out = {Target::Kind::White, 0, {}};
      ++at_;
      return true;
    }
    return failWith("a record's text in double quotes or \"white\"");
  }
  bool end() {
    if (atEnd()) return true;
    if (!error) error = LineError{"expected the end of the line, found " + found()};
    return false;
  }

 private:
  // Only a reference is kept, so the token list must outlive the reader; in parse both belong to
  // the same turn of the loop.
  const std::vector<Token>& tokens_;
  std::size_t at_ = 1;  // behind the verb
};

// Takes modifiers off the front until no plus with something behind it is left, then looks up the
// rest. Ctrl+Shift+F1 collects KC_CTRL and KC_SHIFT and leaves F1 for the table.
bool parseKey(Reader& r, Action& a) {
  const Token* t = r.peek();
  if (!t || t->quoted) return r.failWith("a key name (Enter, Esc, Tab, F1, Ctrl+Home ...)");
  std::string name = t->text;
  std::string rest = name;
  USHORT modifiers = 0;
  for (;;) {
    const auto plus = rest.find('+');
    // The second test keeps a plus that is itself the key. Ctrl++ first loses "Ctrl+"; in the
    // remaining "+" nothing follows the plus, so the loop ends and the plus becomes the character.
    if (plus == std::string::npos || plus + 1 >= rest.size()) break;
    const std::string mod = lower(rest.substr(0, plus));
    if (mod == "shift")
      modifiers |= KC_SHIFT;
    else if (mod == "ctrl")
      modifiers |= KC_CTRL;
    else if (mod == "alt")
      modifiers |= KC_ALT;
    else
      return r.failWith("Shift+, Ctrl+ or Alt+ before a key name");
    rest = rest.substr(plus + 1);
  }
  a.modifiers = modifiers;
  if (auto it = keyNames().find(lower(rest)); it != keyNames().end()) {
    a.key = it->second;
  } else if (rest.size() == 1 && std::isprint(static_cast<unsigned char>(rest[0])) && modifiers) {
    // A single character counts as a key only together with a modifier. Ctrl+S and Ctrl+s both
    // store s, and Shift shows in the modifiers alone.
    a.keyChar = static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
  } else {
    return r.failWith(
        "a key name (Enter, Esc, Tab, Backtab, arrows Up Down Left Right, Home, End, PageUp, "
        "PageDown, Insert, Delete, Backspace, Space, F1 to F12, or Ctrl+ a character)");
  }
  r.skip();
  return true;
}

// The words box, title and alarm are tried first, because any other line must begin with a control
// id. In those branches the call of word cannot fail after the test before it; it stores the mode
// and steps over the token.
bool parseExpect(Reader& r, Action& a) {
  const Token* t = r.peek();
  if (t && !t->quoted && lower(t->text) == "box") {
    r.word(a.mode, {"box"}, "");
    return r.text(a.text, "the message box's text in double quotes") && r.end();
  }
  if (t && !t->quoted && lower(t->text) == "title") {
    r.word(a.mode, {"title"}, "");
    return r.text(a.text, "the dialog's title in double quotes") && r.end();
  }
  if (t && !t->quoted && lower(t->text) == "alarm") {
    r.word(a.mode, {"alarm"}, "");
    return r.integer(a.values[0], "the alarm's kind (0 error, 1 note, 2 warning)") && r.end();
  }
  USHORT id = 0;
  if (!r.id(id, "a control id, \"box\", \"alarm\" or \"title\"")) return false;
  a.control = {Target::Kind::Id, id, {}};
  if (!r.word(a.mode, {"text", "checked", "selected", "enabled", "disabled", "visible", "hidden", "focus"},
              "text, checked, selected, enabled, disabled, visible, hidden or focus"))
    return false;
  // A text is read whatever the mode is. For selected, hasText decides in the player whether a
  // particular item or just any item has to be selected.
  r.optionalText(a.text, a.hasText);
  if (a.mode == "text" && !a.hasText) return r.failWith("the expected text in double quotes");
  // With a state in quotes this block is passed over and the player reads the number from the
  // text, so checked "2" and checked 2 ask for the same state.
  if (a.mode == "checked" && !a.hasText) {
    // "checked" alone means checked; a number may say which state.
    long state = 1;
    const Token* n = r.peek();
    if (n && !n->quoted && number(n->text)) r.integer(state, "");
    a.values[0] = state;
  }
  return r.end();
}

// Each branch sets the verb, fills the fields the player reads for it and refuses leftovers with
// end(). On every false result the reader holds the message. A new verb needs a branch here, an
// enumerator, and its name at the matching place in verbs().
bool parseLine(Reader& r, const std::string& verb, Action& a) {
  if (verb == "dialog") {
    a.verb = Verb::Dialog;
    return r.idOrText(a.control, "a dialog's template id or its title in double quotes") && r.end();
  }
  if (verb == "tab") {
    a.verb = Verb::Tab;
    return r.text(a.text, "the tab's text in double quotes") && r.end();
  }
  static const std::map<std::string, Verb> plain = {{"click", Verb::Click},
                                                    {"double-click", Verb::DoubleClick},
                                                    {"context-menu", Verb::ContextMenu},
                                                    {"focus", Verb::Focus},
                                                    {"list", Verb::List}};
  if (auto it = plain.find(verb); it != plain.end()) {
    a.verb = it->second;
    // The comma expression sets the kind once the id has been read, and then passes on the result
    // of end().
    return r.id(a.control.id) && (a.control.kind = Target::Kind::Id, r.end());
  }
  if (verb == "type") {
    a.verb = Verb::Type;
    const Token* t = r.peek();
    // A word at this place must be a control id. Without one the target's kind stays as it was,
    // and the player types into the window instead of a named control.
    if (t && !t->quoted) {
      if (!r.id(a.control.id, "a control id or the text in double quotes")) return false;
      a.control.kind = Target::Kind::Id;
    }
    return r.text(a.text, "the text to type in double quotes") && r.end();
  }
  if (verb == "key") {
    a.verb = Verb::Key;
    return parseKey(r, a) && r.end();
  }
  if (verb == "choose" || verb == "open") {
    a.verb = verb == "choose" ? Verb::Choose : Verb::Open;
    if (!r.id(a.control.id)) return false;
    a.control.kind = Target::Kind::Id;
    return r.text(a.text, "the item's text in double quotes") && r.end();
  }
  if (verb == "menu") {
    a.verb = Verb::Menu;
    return r.idOrText(a.control, "a menu item's id or its text in double quotes") && r.end();
  }
  if (verb == "record") {
    a.verb = Verb::Record;
    if (!r.id(a.control.id)) return false;
    a.control.kind = Target::Kind::Id;
    if (!r.recordOrWhite(a.item)) return false;
    if (!r.word(a.mode, {"select", "open", "edit"}, "select, open or edit")) return false;
    // Only edit takes a text. When it is left out, hasText stays false and the player uses the
    // text the record shows.
    if (a.mode == "edit") r.optionalText(a.text, a.hasText);
    return r.end();
  }
  if (verb == "popup") {
    a.verb = Verb::Popup;
    if (!r.id(a.control.id)) return false;
    a.control.kind = Target::Kind::Id;
    return r.recordOrWhite(a.item) && r.integer(a.values[0], "the menu item's id") && r.end();
  }
  if (verb == "drag") {
    a.verb = Verb::Drag;
    if (!r.id(a.control.id)) return false;
    a.control.kind = Target::Kind::Id;
    if (!r.recordOrWhite(a.item) || !r.arrow()) return false;
    const Token* t = r.peek();
    // drag 100 "A" -> "B" stays within control 100, while drag 100 "A" -> 200 "B" names another
    // control. A number out of range, such as 70000, leaves its error in the reader and is not
    // stepped over; recordOrWhite then fails on the same token, and the first message is the one
    // reported.
    if (t && !t->quoted && number(t->text)) {
      r.id(a.dropControl.id);
      a.dropControl.kind = Target::Kind::Id;
    }
    if (!r.recordOrWhite(a.dropItem)) return false;
    // Set before optionalWord, which leaves it alone on a miss: a drag without a word is a move.
    a.mode = "move";
    r.optionalWord(a.mode, {"move", "copy", "link"});
    return r.end();
  }
  if (verb == "pick-item" || verb == "drag-item") {
    a.verb = verb == "pick-item" ? Verb::PickItem : Verb::DragItem;
    if (!r.id(a.control.id, "a value set's id")) return false;
    a.control.kind = Target::Kind::Id;
    if (!r.integer(a.values[0], "the item's row (from 1)") || !r.integer(a.values[1], "the item's column (from 1)"))
      return false;
    if (a.verb == Verb::DragItem) {
      if (!r.arrow() || !r.id(a.dropControl.id, "the id of the control dropped on")) return false;
      a.dropControl.kind = Target::Kind::Id;
    }
    return r.end();
  }
  if (verb == "spin") {
    a.verb = Verb::Spin;
    if (!r.id(a.control.id)) return false;
    a.control.kind = Target::Kind::Id;
    return r.integer(a.values[0], "the number of steps (negative: down)") && r.end();
  }
  if (verb == "scroll") {
    a.verb = Verb::Scroll;
    if (!r.id(a.control.id, "a container's id")) return false;
    a.control.kind = Target::Kind::Id;
    if (!r.word(a.mode, {"up", "down", "page-up", "page-down", "left", "right", "page-left", "page-right"},
                "up, down, page-up, page-down, left, right, page-left or page-right"))
      return false;
    // The count used when nothing follows the direction. The range check below covers both this
    // and a count from the script.
    a.values[0] = 1;
    if (!r.atEnd() && !r.integer(a.values[0], "the number of clicks")) return false;
    if (a.values[0] < 1 || a.values[0] > 1000) {
      // Set directly and not through failWith, because the number has already been read and
      // found() would name the token behind it.
      r.error = LineError{"the number of clicks must be from 1 to 1000, found " + std::to_string(a.values[0])};
      return false;
    }
    return r.end();
  }
  if (verb == "thumb") {
    a.verb = Verb::Thumb;
    if (!r.id(a.control.id, "a container's id")) return false;
    a.control.kind = Target::Kind::Id;
    if (!r.word(a.mode, {"vertical", "horizontal"}, "vertical or horizontal")) return false;
    if (!r.integer(a.values[0], "the thumb's offset in its shaft, in pixels")) return false;
    if (a.values[0] < 0 || a.values[0] > 0x7FFF) {
      r.error = LineError{"the thumb's offset must be from 0 to 32767, found " + std::to_string(a.values[0])};
      return false;
    }
    return r.end();
  }
  if (verb == "wheel") {
    a.verb = Verb::Wheel;
    if (!r.id(a.control.id, "a container's id")) return false;
    a.control.kind = Target::Kind::Id;
    if (!r.integer(a.values[0], "the number of notches (negative: up)")) return false;
    if (a.values[0] == 0 || a.values[0] < -1000 || a.values[0] > 1000) {
      r.error = LineError{"the notches must be from -1000 to 1000 and not 0, found " + std::to_string(a.values[0])};
      return false;
    }
    return r.end();
  }
  if (verb == "font") {
    a.verb = Verb::Font;
    return r.text(a.text, "the font's face in double quotes") && r.integer(a.values[0], "the point size") && r.end();
  }
  if (verb == "pick") {
    a.verb = Verb::Pick;
    const Token* t = r.peek();
    // Only the bare word cancels; "cancel" in quotes is taken as a path.
    if (t && !t->quoted && lower(t->text) == "cancel") {
      r.word(a.mode, {"cancel"}, "");
      return r.end();
    }
    return r.text(a.text, "a file's path in double quotes or \"cancel\"") && r.end();
  }
  if (verb == "box") {
    a.verb = Verb::Box;
    const Token* t = r.peek();
    if (!t) return r.failWith("an answer (ok, cancel, yes, no, retry, abort, ignore, enter or a button's text)");
    std::string name = lower(t->text);
    // Quoting is not looked at here, so ok and "~Retry" are both accepted; without its mnemonic
    // mark the latter is found as retry.
    name.erase(std::remove(name.begin(), name.end(), '~'), name.end());
    auto it = answerNames().find(name);
    if (it == answerNames().end())
      return r.failWith("an answer (ok, cancel, yes, no, retry, abort, ignore, enter or a button's text)");
    a.mode = it->first;
    a.answer = it->second;
    r.skip();
    return r.end();
  }
  if (verb == "close") {
    a.verb = Verb::Close;
    return r.end();
  }
  if (verb == "wait-end") {
    a.verb = Verb::WaitEnd;
    return r.end();
  }
  if (verb == "expect") {
    a.verb = Verb::Expect;
    return parseExpect(r, a);
  }
  if (verb == "snapshot") {
    a.verb = Verb::Snapshot;
    return r.text(a.text, "the snapshot's name in double quotes") && r.end();
  }
  std::string known;
  for (const auto& v : verbs()) known += (known.empty() ? "" : ", ") + v;
  r.error = LineError{"unknown verb \"" + verb + "\" (the verbs: " + known + ")"};
  return false;
}

}  // namespace

// The position counts: verbName uses the value of the enumerator as an index into this list, so
// the order must be that of Verb.
const std::vector<std::string>& verbs() {
  static const std::vector<std::string> names = {
      "dialog", "tab",    "click", "double-click", "context-menu", "focus",     "type",   "key",     "choose", "open",
      "menu",   "record", "popup", "drag",         "pick-item",    "drag-item", "spin",   "scroll",  "thumb",  "wheel",
      "font",   "pick",   "box",   "close",        "list",         "wait-end",  "expect", "snapshot"};
  return names;
}

std::string verbName(Verb verb) { return verbs()[static_cast<std::size_t>(verb)]; }

std::string ParseError::describe(const std::string& scriptName) const {
  return line > 0 ? scriptName + " line " + std::to_string(line) + ": " + message : scriptName + ": " + message;
}

// Stops at the first line it refuses and returns only the error, so a caller cannot get a partly
// read script.
std::variant<Script, ParseError> parse(std::string_view text, std::string name) {
  Script script;
  script.name = std::move(name);
  // A text saved by an editor may begin with the UTF-8 byte order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    // On a last line without a line feed nl is npos, so the first substr takes all that is left
    // and the text becomes empty. A line feed at the very end adds no further line to the count.
    const auto nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (line.find('\0') != std::string_view::npos) return ParseError{lineNo, "the line holds a NUL character"};
    Action a;
    a.line = lineNo;
    auto tokens = tokenize(line, &a.source);
    if (auto* e = std::get_if<LineError>(&tokens)) return ParseError{lineNo, e->message};
    const auto& list = std::get<std::vector<Token>>(tokens);
    if (list.empty()) continue;
    if (list[0].quoted) return ParseError{lineNo, "expected a verb, found " + shown(list[0])};
    Reader r(list);
    if (!parseLine(r, lower(list[0].text), a))
      return ParseError{lineNo, r.error ? r.error->message : "the line is no action"};
    script.actions.push_back(std::move(a));
  }
  return script;
}

std::variant<Script, ParseError> load(const std::string& hostPath) {
  // Binary mode leaves the bytes as they are; parse deals with the byte order mark and tokenize
  // with carriage returns.
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return ParseError{0, "cannot read the script " + hostPath};
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file passes: inserting no characters sets the fail bit of text, not of in. The result
  // is then a script without actions.
  if (in.bad()) return ParseError{0, "cannot read the script " + hostPath};
  std::string name = hostPath;
  // The script is named by what follows the last slash, so tests/menu.txt appears in messages as
  // menu.txt.
  if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
  return parse(text.str(), name);
}

}  // namespace pm::script
