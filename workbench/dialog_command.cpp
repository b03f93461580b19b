// dialog: one of ZTCOMMON's dialogs or pages on its own, worked by a script;
// the block it returns is printed as JSON.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "command_support.h"
#include "commands.h"
#include "dialogs/dialog_entry.h"
#include "object_paths.h"
#include "pm/memory.h"
#include "pm/win_controls.h"
#include "script_run.h"

namespace wb {
namespace {

using Json = nlohmann::ordered_json;

constexpr ULONG kPageQuery = 8397;  // UM_PAGE_QUERY: the page copies its state into the block at mp1
constexpr const char* kPageHostClass = "ZTPageHost";
constexpr USHORT kPageHostNotebook = 1;

// Texts of the system are single bytes; JSON texts are UTF-8 (U+0080 to
// U+00FF stand for the bytes 128 to 255).
std::string bytesToUtf8(std::string_view bytes) {
  // UTF-8 needs two bytes for anything from 0x80 up: the lead byte carries the top two bits and
  // the second byte the low six. 0xE9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29). This keeps
  // the JSON valid whatever bytes the block holds.
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The inverse of bytesToUtf8. Only the lead bytes 0xC2 and 0xC3 encode U+0080 to U+00FF, so
// another lead byte, or one of these at the very end of the text, gives nullopt. 0xC3 0xA9 turns
// back into (3 << 6) | 0x29 = 0xE9.
std::optional<std::string> utf8ToBytes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Numbers lie in the block with the low byte first, so the loop runs from the last byte down: 34
// 12 reads as 0x1234. The result is unsigned; a two-byte field holding -1 is printed as 65535.
unsigned long long readNumber(const std::byte* at, std::size_t size) {
  unsigned long long v = 0;
  for (std::size_t i = size; i > 0; --i) v = (v << 8) | static_cast<unsigned char>(at[i - 1]);
  return v;
}

// Stores the low `size` bytes of v, low byte first, and drops the rest. A negative number arrives
// in two's complement, so -2 in a two-byte field becomes FE FF.
void writeNumber(std::byte* at, std::size_t size, unsigned long long v) {
  for (std::size_t i = 0; i < size; ++i) at[i] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
}

Json blockToJson(const DialogEntry& entry, const std::byte* block) {
  Json out = Json::object();
  for (const auto& f : entry.fields) {
    const std::byte* at = block + f.offset;
    switch (f.kind) {
      case FieldKind::Text: {
        const char* text = reinterpret_cast<const char*>(at);
        // strnlen stops at the field's end, so a text that fills the field without a terminator is
        // not read past it.
        out[f.name] = bytesToUtf8(std::string_view(text, strnlen(text, f.size)));
        break;
      }
      case FieldKind::Number:
        out[f.name] = readNumber(at, f.size);
        break;
      case FieldKind::TextPointer: {
        const char* text = nullptr;
        // The block is a plain byte array, so pointers and references are copied out instead of
        // read through a cast, which would depend on alignment.
        std::memcpy(&text, at, sizeof text);
        out[f.name] = text ? Json(bytesToUtf8(text)) : Json(nullptr);
        break;
      }
      case FieldKind::ArenaText: {
        pm::SharedRef ref = 0;
        std::memcpy(&ref, at, sizeof ref);
        const char* text = static_cast<const char*>(pm::addressOf(ref));
        out[f.name] = text ? Json(bytesToUtf8(text)) : Json(nullptr);
        break;
      }
    }
  }
  return out;
}

// Applies --block: every member must name a field and fit it.
bool applyBlock(const DialogEntry& entry, DialogContext& ctx, std::byte* block, const std::string& text,
                std::string* reason) {
  Json json;
  try {
    json = Json::parse(text);
  } catch (const Json::parse_error& e) {
    *reason = std::string("the block is no JSON text: ") + e.what();
    return false;
  }
  if (!json.is_object()) {
    *reason = "the block must be a JSON object of fields by name";
    return false;
  }
  // Fields that are not named keep what the block already holds. Members are written as they are
  // met, so after a failure the block may be partly changed and the caller must give it up.
  for (const auto& [name, value] : json.items()) {
    const BlockField* field = nullptr;
    for (const auto& f : entry.fields)
      if (f.name == name) field = &f;
    if (!field) {
      std::string names;
      for (const auto& f : entry.fields) names += (names.empty() ? "" : ", ") + f.name;
      *reason = "the " + entry.name + " block has no field \"" + name + "\" (its fields: " + names + ")";
      return false;
    }
    std::byte* at = block + field->offset;
    switch (field->kind) {
      case FieldKind::Text:
      case FieldKind::TextPointer:
      case FieldKind::ArenaText: {
        // A JSON null clears a pointer or a reference. An inline text field has no such state, so
        // null falls through there and is refused as not being a text.
        if (field->kind != FieldKind::Text && value.is_null()) {
          std::memset(at, 0, field->size);
          break;
        }
        // A value that is not a string also leaves `bytes` empty, so the type is tested first to
        // give the right message.
        auto bytes = value.is_string() ? utf8ToBytes(value.get<std::string>()) : std::nullopt;
        if (!value.is_string()) {
          *reason = "the field \"" + name + "\" takes a text";
          return false;
        }
        // An embedded zero would cut the text short for everyone who reads it up to its
        // terminator, so it is refused, not truncated.
        if (!bytes || bytes->find('\0') != std::string::npos) {
          *reason = "the text of \"" + name + "\" holds a character the system cannot store (only U+0001 to U+00FF)";
          return false;
        }
        if (field->kind == FieldKind::ArenaText) {
          // A text the dialog may release and replace, as the system's callers hand it over.
          PVOID pv = nullptr;
          if (DosAllocMem(&pv, static_cast<ULONG>(bytes->size() + 1), PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) {
            *reason = "no memory for the text of \"" + name + "\"";
            return false;
          }
          std::memcpy(pv, bytes->c_str(), bytes->size() + 1);
          const pm::SharedRef ref = pm::refOf(pv);
          std::memcpy(at, &ref, sizeof ref);
          break;
        }
        if (field->kind == FieldKind::TextPointer) {
          // The block receives only an address. The string itself is kept in the context, which
          // has to live as long as the block is used.
          ctx.texts.push_back(*bytes);
          const char* p = ctx.texts.back().c_str();
          std::memcpy(at, &p, sizeof p);
          break;
        }
        // The comparison is >= to leave room for the terminator: a field of 8 bytes takes at most
        // 7.
        if (bytes->size() >= field->size) {
          *reason =
              "the text of \"" + name + "\" is longer than its " + std::to_string(field->size - 1) + " characters";
          return false;
        }
        // Clearing the whole field first supplies the terminator and removes the remains of a
        // longer text put there earlier.
        std::memset(at, 0, field->size);
        std::memcpy(at, bytes->data(), bytes->size());
        break;
      }
      case FieldKind::Number: {
        // The range covers both the signed and the unsigned reading of the field: one byte takes
        // -128 to 255, two bytes take -32768 to 65535.
        const long long low = -(1LL << (8 * field->size - 1));
        const long long high = static_cast<long long>((1ULL << (8 * field->size)) - 1);
        // The parser keeps non-negative numbers as unsigned. Those above the long long range would
        // turn negative when read as signed, so the upper bound is compared in the value's own
        // signedness. A number such as 3.0 is a float and is refused.
        if (!value.is_number_integer() || value.get<long long>() < low ||
            (value.is_number_unsigned() ? value.get<unsigned long long>() > static_cast<unsigned long long>(high)
                                        : value.get<long long>() > high)) {
          *reason = "the field \"" + name + "\" takes a whole number from " + std::to_string(low) + " to " +
                    std::to_string(high);
          return false;
        }
        writeNumber(at, field->size, static_cast<unsigned long long>(value.get<long long>()));
        break;
      }
    }
  }
  return true;
}

MRESULT pageHostProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefWindowProc(hwnd, msg, mp1, mp2); }

// The host notebook of --page: a frame window whose client holds a notebook,
// as a designer's window holds its pages.
class PageHost {
 public:
  // When a step fails, notebook_ stays null; the caller tests notebook() to learn whether the host
  // is usable.
  explicit PageHost(HAB hab) {
    WinRegisterClass(hab, kPageHostClass, pageHostProc, CS_SIZEREDRAW, 0);
    ULONG flCreate = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
    HWND client = NULLHANDLE;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flCreate, kPageHostClass, "Page", 0, NULLHANDLE, 0, &client);
    if (frame_ && client) {
      WinShowWindow(client, TRUE);
      notebook_ = WinCreateWindow(client, WC_NOTEBOOK, "", WS_VISIBLE, 0, 0, 600, 400, client, HWND_TOP,
                                  kPageHostNotebook, nullptr, nullptr);
    }
  }
  ~PageHost() {
    // Destroying the frame also destroys its client and the notebook in it, so neither is
    // destroyed separately.
    if (frame_) WinDestroyWindow(frame_);
  }
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;
  HWND frame() const { return frame_; }
  HWND notebook() const { return notebook_; }

 private:
  HWND frame_ = NULLHANDLE;
  HWND notebook_ = NULLHANDLE;
};

// A window that is not modal: the lines act on it, and the host serves it
// until it is closed or the lines are done. Null (and a reason) when it cannot open.
Json runOpened(Host& host, const DialogEntry& entry, DialogContext& ctx, std::byte* block, ScriptRun& run,
               std::string* reason) {
  auto opened = entry.open(ctx, block, reason);
  if (!opened) {
    // The allocation failure set up by runDialog is switched off on every way out of this
    // function, so it cannot hit later work.
    pm::failAllocations(0, 0);
    return nullptr;
  }
  run.start(opened->context());
  const bool playing = run.playing();
  const HWND wake = opened->context();
  // WinGetMsg blocks while the queue is empty. The empty message makes it return once the lines
  // are done, so that the loop condition is tested again.
  if (playing) run.player().onDone([wake] { WinPostMsg(wake, WM_NULL, nullptr, nullptr); });
  bool quit = false;
  QMSG qmsg{};
  // Without a script only closing the window, or a quit message, ends this loop.
  while (!opened->closed() && !(playing && run.player().done())) {
    if (!WinGetMsg(host.anchorBlock(), &qmsg, NULLHANDLE, 0, 0)) {
      quit = true;
      break;
    }
    WinDispatchMsg(host.anchorBlock(), &qmsg);
  }
  run.ended();
  pm::failAllocations(0, 0);
  // Read before the reset below, which gives up the opened window.
  const bool closed = opened->closed();
  opened.reset();
  // A quit meant for the loops outside this one.
  if (quit) WinPostMsg(NULLHANDLE, WM_QUIT, nullptr, nullptr);
  Json result;
  result["result"] = closed ? 1 : 0;  // 1: closed, 0: the lines ended with it open
  result["block"] = blockToJson(entry, block);
  return result;
}

}  // namespace

// The block goes through fixed stages: zeroed, filled by the entry's prepare, overlaid with
// --block, handed to the dialog, printed. Names, variant, object and script are all checked before
// anything opens. The exit status comes from the script run, not from the dialog's own result,
// which is only printed.
int runDialog(Host& host, const DialogOptions& options, Streams io) {
  const DialogEntry* entry = findDialogEntry(options.name);
  if (!entry) {
    std::string names;
    for (const auto& n : dialogNames()) names += (names.empty() ? "" : ", ") + n;
    return fail(io, "there is no dialog named " + options.name + " (the dialogs: " + names + ")");
  }
  if (options.page && !entry->insertPage) return fail(io, "the dialog " + entry->name + " has no page form");
  // An entry that can neither run nor open is shown as a page even without --page.
  const bool page = options.page || (!entry->run && !entry->open);
  if (page && options.script.person) return fail(io, "a page in its host notebook is played by scripts only");
  // An entry with variants must be given one of them, since "" is not in its list; an entry
  // without variants refuses any.
  if (!entry->variants.empty() || !options.variant.empty()) {
    const auto& v = entry->variants;
    if (std::find(v.begin(), v.end(), options.variant) == v.end()) {
      std::string names;
      for (const auto& n : v) names += (names.empty() ? "" : ", ") + n;
      return fail(io, v.empty() ? "the dialog " + entry->name + " has no variants"
                                : "the dialog " + entry->name + " is opened as one of: " + names);
    }
  }
  std::string reason;
  auto common = Module::load(kCommonModule, &reason);
  if (!common) return fail(io, reason);
  DialogContext ctx{host, *common, {}, {}, options.variant};
  if (!options.object.empty()) {
    auto path = existingObject(options.object, &reason);
    if (!path) return fail(io, reason);
    ctx.object = *path;
  }
  std::vector<std::byte> block(entry->blockSize);
  // Runs ahead of --block so that the fields given by the user win over the prepared ones.
  if (entry->prepare && !entry->prepare(ctx, block.data(), &reason)) return fail(io, reason);
  if (!options.blockFile.empty()) {
    std::ifstream in(options.blockFile, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in) return fail(io, "cannot read the block " + options.blockFile);
    if (!applyBlock(*entry, ctx, block.data(), text.str(), &reason)) return fail(io, options.blockFile + ": " + reason);
  }
  auto run = ScriptRun::load(options.script, &reason);
  if (!run) return fail(io, reason);

  Json result;
  // --fail-alloc counts the allocations from the dialog's start.
  if (options.failAlloc) pm::failAllocations(options.failAlloc - 1, 1);
  if (!page && entry->open) {
    result = runOpened(host, *entry, ctx, block.data(), *run, &reason);
    if (result.is_null()) return fail(io, reason);
  } else if (!page) {
    // There is no message loop here: the entry's run returns once it has a result, so the script
    // has to be started before it.
    run->start();
    const long rc = entry->run(ctx, block.data());
    run->ended();
    pm::failAllocations(0, 0);
    result["result"] = rc;
    result["block"] = blockToJson(*entry, block.data());
  } else {
    PageHost pages(host.anchorBlock());
    if (!pages.notebook()) return fail(io, "cannot create the host notebook");
    HWND page = entry->insertPage(ctx, block.data(), pages.notebook());
    if (!page) return fail(io, "the page " + entry->name + " could not be inserted");
    // The lines act on the page; when they are done the host ends its loop.
    run->start(page);
    const HWND frame = pages.frame();
    run->player().onDone([frame] { WinPostMsg(frame, WM_QUIT, nullptr, nullptr); });
    // The script may have finished before the callback was set; without this message the loop
    // below could wait forever.
    if (run->player().done()) WinPostMsg(frame, WM_QUIT, nullptr, nullptr);
    QMSG qmsg{};
    while (WinGetMsg(host.anchorBlock(), &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(host.anchorBlock(), &qmsg);
    run->ended();
    pm::failAllocations(0, 0);
    // The query writes into a copy, leaving the block handed to the page untouched. If the page
    // window is already gone, the copy shows the block as it stands.
    std::vector<std::byte> queried = block;
    if (WinIsWindow(host.anchorBlock(), page)) {
      if (entry->queryPage)
        entry->queryPage(ctx, queried.data(), page);
      else
        WinSendMsg(page, kPageQuery, MPFROMP(queried.data()), nullptr);
    }
    result["block"] = blockToJson(*entry, queried.data());
  }
  io.out << result.dump(2) << "\n";
  return run->finish(io);
}

}  // namespace wb
