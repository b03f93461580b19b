// The statement parser: DIALOG, MENU, STRINGTABLE, ACCELTABLE, RCDATA,
// HELPTABLE, HELPSUBTABLE and the image statements, with constant expressions.
#include "parser.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zt::rc {
namespace {

namespace fs = std::filesystem;
namespace codec = pm::res::codec;
using pm::res::AccelEntry;
using pm::res::DialogItem;
using pm::res::DialogTemplate;
using pm::res::HelpSubtableEntry;
using pm::res::HelpTableEntry;
using pm::res::MenuItem;
using pm::res::MenuTemplate;

// Parses scripts by recursive descent and collects the finished resources in a map. script() reads
// statements until the input ends, and the first word of each picks the method that handles it.
// That method reads its fields in order through the small helpers, builds a template, table or
// byte string, and passes the encoded bytes to add(), which refuses a type and id already present.
// Ranges and lengths are checked while reading, so an error points into the script, and fail()
// does not return.
const char* typeName(ULONG type) {
  switch (type) {
    case RT_POINTER:
      return "POINTER";
    case RT_BITMAP:
      return "BITMAP";
    case RT_MENU:
      return "MENU";
    case RT_DIALOG:
      return "DIALOG";
    case RT_STRING:
      return "string";
    case RT_ACCELTABLE:
      return "ACCELTABLE";
    case RT_RCDATA:
      return "RCDATA";
    case RT_HELPTABLE:
      return "HELPTABLE";
    case RT_HELPSUBTABLE:
      return "HELPSUBTABLE";
    case RT_ICON:
      return "ICON";
  }
  return "resource";
}

// A reference obtained from peek() is good only until the next take(). Methods that need a token
// or its location for longer copy it first.
class Parser {
 public:
  Parser(TokenStream& in, CompiledResources& out) : in_(in), out_(out) {}

  void script() {
    while (in_.peek().kind != Kind::End) statement();
  }

 private:
  // ---- small helpers --------------------------------------------------------

  bool isPunct(const Token& t, char c) const { return t.kind == Kind::Punct && t.text.size() == 1 && t.text[0] == c; }
  bool isWord(const Token& t, std::string_view w) const { return t.kind == Kind::Ident && t.text == w; }

  bool acceptPunct(char c) {
    if (!isPunct(in_.peek(), c)) return false;
    in_.take();
    return true;
  }
  // The parameter after names what was just read, so the message tells where in the statement the
  // character is missing.
  void expectPunct(char c, std::string_view after) {
    if (!acceptPunct(c))
      fail(in_.peek().at,
           std::string("expected '") + c + "' after " + std::string(after) + ", found " + describe(in_.peek()));
  }
  bool acceptWord(std::string_view w) {
    if (!isWord(in_.peek(), w)) return false;
    in_.take();
    return true;
  }

  // BEGIN or '{'; returns where the block began.
  Location blockOpen(std::string_view what) {
    // Either opening form may be closed by either END or '}', since blockClose() does not ask
    // which one was used.
    const Token& t = in_.peek();
    if (!isWord(t, "BEGIN") && !isPunct(t, '{'))
      fail(t.at, "expected BEGIN after " + std::string(what) + ", found " + describe(t));
    return in_.take().at;
  }
  // True (and consumed) at END or '}'; fails at the end of the input.
  bool blockClose(std::string_view what, const Location& begun) {
    const Token& t = in_.peek();
    // The block loops end only through blockClose(), so without this test a script lacking END
    // would be reported as holding a wrong item at the end of the file. The message gives the line
    // where the block began.
    if (t.kind == Kind::End)
      fail(t.at, "missing END of " + std::string(what) + " begun at line " + std::to_string(begun.line));
    if (isWord(t, "END") || isPunct(t, '}')) {
      in_.take();
      return true;
    }
    return false;
  }

  // ---- expressions ------------------------------------------------------------

  std::int64_t primary() {
    // Signs and '~' apply to the next primary only, so -2+5 is 3. Parentheses go back to
    // expression() and may hold any operator.
    Token t = in_.take();
    if (t.kind == Kind::Number) return t.value;
    if (isPunct(t, '(')) {
      const std::int64_t v = expression();
      expectPunct(')', "an expression");
      return v;
    }
    if (isPunct(t, '-')) return -primary();
    // Works on 32 bits and comes back as a non-negative value: ~1 is 4294967294, not -2.
    if (isPunct(t, '~')) return static_cast<std::int64_t>(~static_cast<std::uint32_t>(primary()));
    // Names with a value from #define arrive as numbers, so an identifier here has none.
    if (t.kind == Kind::Ident) fail(t.at, "undefined symbol '" + t.text + "'");
    fail(t.at, "expected a number, found " + describe(t));
  }

  std::int64_t sum() {
    // Collects terms from the left: 10-3-2 is 5.
    std::int64_t v = primary();
    for (;;) {
      if (acceptPunct('+'))
        v += primary();
      else if (acceptPunct('-'))
        v -= primary();
      else
        return v;
    }
  }

  std::int64_t expression() {
    std::int64_t v = sum();
    // '|' binds loosest: 1|2+4 is 1|6, which is 7. Both sides are cut to 32 bits, so -1|0 gives
    // 4294967295, while a plain -1 stays negative. That matters to the range checks in ranged().
    while (acceptPunct('|'))
      v = static_cast<std::int64_t>(static_cast<std::uint32_t>(v) | static_cast<std::uint32_t>(sum()));
    return v;
  }

  std::int64_t ranged(std::int64_t lo, std::int64_t hi, std::string_view what) {
    // Taken before parsing, so a range error points at the start of the expression and not at the
    // token after it.
    const Location at = in_.peek().at;
    const std::int64_t v = expression();
    if (v < lo || v > hi)
      fail(at, std::string(what) + " must be " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " +
                   std::to_string(v));
    return v;
  }

  // Zero is refused here. The upper limit lets callers narrow the id to USHORT without loss.
  ULONG resourceId(std::string_view what) { return static_cast<ULONG>(ranged(1, 0xFFFF, std::string(what) + " id")); }
  USHORT itemId(std::string_view what) {
    // -1 is the usual id of items nobody refers to.
    return static_cast<USHORT>(ranged(-1, 0xFFFF, what) & 0xFFFF);
  }
  USHORT word16(std::string_view what) { return static_cast<USHORT>(ranged(0, 0xFFFF, what)); }
  // Positions may be negative, but widths and heights, read by extent(), may not.
  SHORT coordinate(std::string_view what) { return static_cast<SHORT>(ranged(-32768, 32767, what)); }
  SHORT extent(std::string_view what) { return static_cast<SHORT>(ranged(0, 32767, what)); }

  std::string text(std::string_view what) {
    const Token& t = in_.peek();
    if (t.kind != Kind::String) fail(t.at, "expected " + std::string(what) + " in quotes, found " + describe(t));
    // Copied because the take() below ends the lookahead that t refers to.
    const Location at = t.at;
    std::string s = in_.take().text;
    while (in_.peek().kind == Kind::String) s += in_.take().text;  // "abc" "def" joins
    // Measured after joining, so the limit holds for the whole text and not for each quoted piece.
    // An empty string passes; a caller that cannot use one must test for it.
    if (s.size() > codec::kMaxText) fail(at, std::string(what) + " is longer than 65535 bytes");
    return s;
  }

  // Style names and numbers joined by '|': a name that no #define gives a
  // value stays a name; numbers and defined names add up to the bits.
  void styleTerms(std::vector<std::string>& names, std::uint32_t& bits, bool namesOnly, std::string_view what) {
    do {
      const Token& t = in_.peek();
      if (t.kind == Kind::Ident) {
        // A name stands alone as a term and cannot take part in arithmetic.
        names.push_back(in_.take().text);
      } else if (isPunct(t, '(')) {
        in_.take();
        // The group adds to the same names and bits as the terms outside it, so nesting leaves no
        // trace in the result.
        styleTerms(names, bits, namesOnly, what);
        expectPunct(')', what);
      } else if (namesOnly) {
        // A name that has a #define value arrives as a number and is refused here too. Callers
        // that ask for names only can therefore ignore bits.
        fail(t.at, std::string(what) + " must be names, found " + describe(t));
      } else {
        // Calls sum() and not expression(), which would swallow the '|' and then fail on a name
        // after it. For A | 2+1 | 8 the names are {A} and the bits 3|8, which is 11.
        bits |= static_cast<std::uint32_t>(sum());
      }
    } while (acceptPunct('|'));
  }

  // ---- statements -------------------------------------------------------------

  void add(ULONG type, ULONG id, std::vector<std::byte> bytes, const Location& at) {
    // The type is part of the key, so a MENU and a DIALOG may share an id. The map outlives this
    // parser, so the check also covers scripts parsed earlier in the same run.
    auto key = std::pair{type, id};
    if (auto it = out_.find(key); it != out_.end())
      fail(at, std::string("duplicate ") + typeName(type) + " id " + std::to_string(id) + " (first defined at " +
                   it->second.at.text() + ")");
    out_[key] = Compiled{codec::BlobEntry{type, id, std::move(bytes)}, at};
  }

  void statement() {
    // A copy, because the methods below get t.at by reference and use it after taking many more
    // tokens. Keywords are matched in upper case only.
    const Token t = in_.take();
    if (t.kind != Kind::Ident) fail(t.at, "expected a statement, found " + describe(t));
    if (t.text == "DIALOG") return dialog(t.at);
    if (t.text == "STRINGTABLE") return stringTable();
    if (t.text == "MENU") return menu(t.at);
    if (t.text == "ACCELTABLE") return accelTable(t.at);
    if (t.text == "RCDATA") return rcdata(t.at);
    if (t.text == "HELPTABLE") return helpTable(t.at);
    if (t.text == "HELPSUBTABLE") return helpSubtable(t.at);
    if (t.text == "BITMAP") return image(RT_BITMAP, t.at);
    if (t.text == "ICON") return image(RT_ICON, t.at);
    if (t.text == "POINTER") return image(RT_POINTER, t.at);
    fail(t.at, "unknown statement '" + t.text + "'");
  }

  // FONT, PRESPARAM and (for the dialog itself) CLASS lines after an item.
  void itemAttributes(DialogItem& item, bool isDialog) {
    // Lines may come in any order and may repeat. Each FONT or PRESPARAM adds an entry, while a
    // later CLASS replaces the earlier one. The first other word is left for the caller.
    for (;;) {
      if (acceptWord("FONT")) {
        item.presParams.push_back({"FONTNAMESIZE", text("a font such as \"8.Helv\"")});
      } else if (acceptWord("PRESPARAM")) {
        const Token& n = in_.peek();
        std::string name;
        if (n.kind == Kind::Ident) {
          name = in_.take().text;
          // Only a bare name loses the prefix: PP_ABC is stored as ABC, but a quoted name is
          // stored as written.
          if (name.rfind("PP_", 0) == 0) name = name.substr(3);
        } else {
          name = text("a presentation parameter name");
        }
        expectPunct(',', "the presentation parameter name");
        std::string value;
        if (in_.peek().kind == Kind::String) {
          value = text("a presentation parameter value");
        } else if (in_.peek().kind == Kind::Ident) {
          value = in_.take().text;  // a name such as CLR_PALEGRAY, for the window system
        } else {
          char buf[16];
          // Numbers are stored as text with at least six digits: 255 becomes "0x0000FF". The
          // longest result, eight digits, fits the buffer.
          std::snprintf(buf, sizeof buf, "0x%06X", static_cast<unsigned>(static_cast<std::uint32_t>(expression())));
          value = buf;
        }
        // isDialog is tested first, so for a control the word CLASS is not consumed and controls()
        // reports it.
        item.presParams.push_back({std::move(name), std::move(value)});
      } else if (isDialog && acceptWord("CLASS")) {
        item.windowClass = text("a window class");
      } else {
        return;
      }
    }
  }

  void controls(std::vector<DialogItem>& into, std::string_view owner) {
    const Location begun = blockOpen(owner);
    while (!blockClose(owner, begun)) {
      const Token t = in_.take();
      if (!isWord(t, "CONTROL"))
        fail(t.at, "expected CONTROL or END in " + std::string(owner) + ", found " + describe(t));
      DialogItem item;
      item.windowClass = text("a window class");
      expectPunct(',', "the window class");
      item.text = text("the control text");
      expectPunct(',', "the control text");
      item.id = itemId("control id");
      expectPunct(',', "the control id");
      position(item);
      // position() stops after the height without looking for a comma, so a comma here means that
      // styles follow.
      if (acceptPunct(',')) styleTerms(item.styleNames, item.styleBits, false, "control styles");
      itemAttributes(item, false);
      // The block is optional. With one, the controls inside become children of this item, to any
      // depth, through the same method.
      if (isWord(in_.peek(), "BEGIN") || isPunct(in_.peek(), '{'))
        controls(item.children, "CONTROL " + std::to_string(static_cast<SHORT>(item.id)));
      into.push_back(std::move(item));
      // Counts one list only; the children of each control are counted in their own call.
      if (into.size() > 0xFFFF) fail(t.at, "too many controls");
    }
  }

  void position(DialogItem& item) {
    item.x = coordinate("x");
    expectPunct(',', "x");
    item.y = coordinate("y");
    expectPunct(',', "y");
    item.cx = extent("width");
    expectPunct(',', "width");
    item.cy = extent("height");
  }

  void dialog(const Location& at) {
    DialogTemplate dlg;
    dlg.id = static_cast<USHORT>(resourceId("DIALOG"));
    expectPunct(',', "the dialog id");
    // A default that a CLASS line may replace in itemAttributes(), so it must be set before that
    // call.
    dlg.frame.windowClass = "FRAME";
    dlg.frame.id = dlg.id;
    dlg.frame.text = text("the dialog title");
    expectPunct(',', "the dialog title");
    // The frame is itself a DialogItem, so it shares the position, style and attribute code with
    // the controls.
    position(dlg.frame);
    if (acceptPunct(',')) styleTerms(dlg.frame.styleNames, dlg.frame.styleBits, false, "dialog styles");
    itemAttributes(dlg.frame, true);
    controls(dlg.frame.children, "DIALOG " + std::to_string(dlg.id));
    // Added after the whole block is read, yet under the location of the DIALOG word, which is
    // where a duplicate is reported.
    add(RT_DIALOG, dlg.id, codec::encodeDialog(dlg), at);
  }

  void stringTable() {
    const Location begun = blockOpen("STRINGTABLE");
    while (!blockClose("STRINGTABLE", begun)) {
      const Location at = in_.peek().at;
      // Read with word16() and not resourceId(), so string id 0 is accepted.
      const ULONG id = word16("string id");
      // The comma is optional: 5 "Open" and 5, "Open" mean the same.
      acceptPunct(',');
      // Each string becomes a resource of its own, located at its id, so a duplicate names the
      // exact entry and not the table.
      add(RT_STRING, id, codec::encodeString(text("the string")), at);
    }
  }

  void menuItems(std::vector<MenuItem>& into, const std::string& owner) {
    const Location begun = blockOpen(owner);
    while (!blockClose(owner, begun)) {
      const Token t = in_.take();
      const bool submenu = isWord(t, "SUBMENU");
      if (!submenu && !isWord(t, "MENUITEM"))
        fail(t.at, "expected MENUITEM, SUBMENU or END in " + owner + ", found " + describe(t));
      MenuItem item;
      // A separator has neither text nor id and ends right here, so the next token must begin
      // another item or close the block.
      if (!submenu && acceptWord("SEPARATOR")) {
        item.styleNames = {"MIS_SEPARATOR"};
        into.push_back(std::move(item));
        continue;
      }
      item.text = text("the menu item text");
      expectPunct(',', "the menu item text");
      item.id = itemId("menu item id");
      std::uint32_t unused = 0;
      if (acceptPunct(',')) {
        // The style slot may be empty: in "Open", 5, , X the second comma follows at once, so X is
        // read as an attribute.
        if (!isPunct(in_.peek(), ',')) styleTerms(item.styleNames, unused, true, "menu item styles");
        if (acceptPunct(',')) styleTerms(item.attrNames, unused, true, "menu item attributes");
      }
      // Must come before MIS_SUBMENU is added below: a submenu without styles ends up with both
      // names, in that order.
      if (item.styleNames.empty()) item.styleNames.push_back("MIS_TEXT");
      if (submenu) {
        // A script may name the style itself; the search keeps it from being listed twice.
        if (std::find(item.styleNames.begin(), item.styleNames.end(), "MIS_SUBMENU") == item.styleNames.end())
          item.styleNames.push_back("MIS_SUBMENU");
        menuItems(item.submenu, "SUBMENU \"" + item.text + "\"");
      }
      into.push_back(std::move(item));
      if (into.size() > 0xFFFF) fail(t.at, "too many menu items");
    }
  }

  void menu(const Location& at) {
    MenuTemplate m;
    m.id = static_cast<USHORT>(resourceId("MENU"));
    menuItems(m.items, "MENU " + std::to_string(m.id));
    add(RT_MENU, m.id, codec::encodeMenu(m), at);
  }

  void accelTable(const Location& at) {
    const ULONG id = resourceId("ACCELTABLE");
    std::vector<AccelEntry> table;
    const Location begun = blockOpen("ACCELTABLE");
    while (!blockClose("ACCELTABLE", begun)) {
      AccelEntry a;
      const Token k = in_.peek();  // a copy: taking the token ends the lookahead
      if (k.kind == Kind::Ident) {
        a.key = in_.take().text;
      } else if (k.kind == Kind::String) {
        a.key = text("the key");
        if (a.key.empty()) fail(k.at, "the key must not be empty");
      } else if (k.kind == Kind::Number || isPunct(k, '(')) {
        // Key codes are stored as decimal text, so 0x41 becomes "65". An expression must start
        // with a number or '(' to get here.
        a.key = std::to_string(word16("key code"));
      } else {
        fail(k.at, "expected a key (a name such as VK_F1, a character in quotes or a key code), found " + describe(k));
      }
      expectPunct(',', "the key");
      a.command = word16("command id");
      std::uint32_t unused = 0;
      if (acceptPunct(',')) styleTerms(a.flagNames, unused, true, "accelerator flags");
      table.push_back(std::move(a));
    }
    add(RT_ACCELTABLE, id, codec::encodeAccelTable(table), at);
  }

  void rcdata(const Location& at) {
    const ULONG id = resourceId("RCDATA");
    if (acceptWord("FILE")) {
      // Copied before text() consumes it, because the reader takes the token itself. The folder
      // comes from the file in which the name stands, so a name in an included file is relative to
      // that file.
      const Token name = in_.peek();
      (void)text("a file name");
      std::string bytes =
          in_.readNamedFile(name, name.at.file.empty() ? fs::path() : fs::path(name.at.file).parent_path());
      add(RT_RCDATA, id, toBytes(bytes), at);
      return;
    }
    codec::Writer w;
    const Location begun = blockOpen("RCDATA");
    while (!blockClose("RCDATA", begun)) {
      const Token t = in_.take();
      // Runs emit once before looking for a comma, so each keyword needs at least one value: BYTE
      // 1, 2, 3 writes three bytes.
      auto values = [&](auto emit) {
        do emit();
        while (acceptPunct(','));
      };
      if (isWord(t, "BYTE"))
        values([&] { w.u8(static_cast<std::uint8_t>(ranged(-128, 255, "a BYTE"))); });
      else if (isWord(t, "WORD"))
        values([&] { w.u16(static_cast<std::uint16_t>(ranged(-32768, 65535, "a WORD"))); });
      else if (isWord(t, "DWORD"))
        values([&] { w.u32(static_cast<std::uint32_t>(ranged(-2147483648LL, 4294967295LL, "a DWORD"))); });
      else if (isWord(t, "STRING"))
        values([&] {
          w.raw(text("a string"));
          // Each string gets its own zero byte: STRING "ab", "c" writes five bytes, while CHARS
          // with the same values writes three.
          w.u8(0);
        });
      else if (isWord(t, "CHARS"))
        values([&] { w.raw(text("a string")); });
      else
        fail(t.at, "expected BYTE, WORD, DWORD, STRING, CHARS or END in RCDATA, found " + describe(t));
    }
    // An empty block is allowed and adds a resource without bytes.
    add(RT_RCDATA, id, w.take(), at);
  }

  void helpTable(const Location& at) {
    const ULONG id = resourceId("HELPTABLE");
    std::vector<HelpTableEntry> table;
    const Location begun = blockOpen("HELPTABLE");
    while (!blockClose("HELPTABLE", begun)) {
      const Token t = in_.take();
      if (!isWord(t, "HELPITEM")) fail(t.at, "expected HELPITEM or END in HELPTABLE, found " + describe(t));
      HelpTableEntry e;
      // All three numbers are required, and each may be 0; only the id of the table itself may
      // not.
      e.windowId = word16("window id");
      expectPunct(',', "the window id");
      e.subtableId = word16("subtable id");
      expectPunct(',', "the subtable id");
      e.extHelpPanel = word16("help panel");
      table.push_back(e);
    }
    add(RT_HELPTABLE, id, codec::encodeHelpTable(table), at);
  }

  void helpSubtable(const Location& at) {
    const ULONG id = resourceId("HELPSUBTABLE");
    std::vector<HelpSubtableEntry> table;
    const Location begun = blockOpen("HELPSUBTABLE");
    while (!blockClose("HELPSUBTABLE", begun)) {
      const Token t = in_.take();
      if (!isWord(t, "HELPSUBITEM")) fail(t.at, "expected HELPSUBITEM or END in HELPSUBTABLE, found " + describe(t));
      HelpSubtableEntry e;
      // Takes two numbers per entry. Control ids go through word16(), so -1 is refused here
      // although a CONTROL accepts it.
      e.controlId = word16("control id");
      expectPunct(',', "the control id");
      e.helpPanel = word16("help panel");
      table.push_back(e);
    }
    add(RT_HELPSUBTABLE, id, codec::encodeHelpSubtable(table), at);
  }

  void image(ULONG type, const Location& at) {
    // The type's name serves the range message here and the duplicate message in add().
    const ULONG id = resourceId(typeName(type));
    acceptPunct(',');
    const Token name = in_.peek();
    (void)text("an image file name");
    std::string bytes = in_.readNamedFile(name, fs::path(name.at.file).parent_path());
    // The file's bytes are stored as they are; nothing here looks at the image format.
    add(type, id, toBytes(bytes), at);
  }

  static std::vector<std::byte> toBytes(const std::string& s) {
    std::vector<std::byte> out(s.size());
    std::memcpy(out.data(), s.data(), s.size());
    return out;
  }

  TokenStream& in_;
  CompiledResources& out_;
};

}  // namespace

// A new Parser for each script keeps nothing from the one before; what carries over is in out.
void parseScript(TokenStream& in, CompiledResources& out) { Parser(in, out).script(); }

}  // namespace zt::rc
