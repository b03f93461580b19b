// The driver's journal written out: one JSON object a line, or a listing a
// person reads.
#include <cstdio>
#include <ostream>
#include <sstream>

#include "pm/driver.h"
#include "pm/script.h"
#include "pm/win.h"

namespace pm::script {
namespace {

// Writes what the driver recorded, as JSON lines or as a listing to read. The driver keeps one
// list for each kind of event and a separate order; writeJournal walks that order, and each step
// names a kind and an index into that kind's list. Message boxes, help requests and notes build
// their JSON through Entry, while alarms, beeps and pointers are written straight to the stream.
// Recorded texts are quoted with jsonText in both formats, so a line break inside one cannot split
// an output line.
std::string jsonText(const std::string& s) {
  std::string out = "\"";
  // The loop variable is unsigned so that bytes from 0x80 up count as 128 to 255. As a signed char
  // they would be negative and fall into the branch for control characters.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else if (c >= 0x80) {
          // Texts of the system are single bytes: U+0080 to U+00FF.
          out += static_cast<char>(0xC0 | (c >> 6));
          // 0xE9 gives 0xC0 | 3 = 0xC3 and then 0x80 | 0x29 = 0xA9, the UTF-8 form of U+00E9. Two
          // bytes are enough because c cannot exceed 0xFF.
          out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string answerName(ULONG answer) {
  switch (answer) {
    case MBID_OK:
      return "ok";
    case MBID_CANCEL:
      return "cancel";
    case MBID_ABORT:
      return "abort";
    case MBID_RETRY:
      return "retry";
    case MBID_IGNORE:
      return "ignore";
    case MBID_YES:
      return "yes";
    case MBID_NO:
      return "no";
    case MBID_HELP:
      return "help";
    case MBID_ENTER:
      return "enter";
    case MBID_ERROR:
      return "none (no line answered it)";
    default:
      return std::to_string(answer);
  }
}

std::string helpKindName(pm::driver::HelpKind kind) {
  switch (kind) {
    case pm::driver::HelpKind::DisplayPanel:
      return "display-panel";
    case pm::driver::HelpKind::Index:
      return "index";
    case pm::driver::HelpKind::Extended:
      return "extended";
    case pm::driver::HelpKind::Contents:
      return "contents";
    case pm::driver::HelpKind::Keys:
      return "keys";
    case pm::driver::HelpKind::Contextual:
      return "contextual";
    case pm::driver::HelpKind::Error:
      return "error";
  }
  // Reached only for a value that none of the cases names.
  return "help";
}

// A pointer is named by comparing its handle with those of five system pointers, and the first
// match wins. Any other handle is reported as the program's own.
std::string pointerName(HPOINTER hptr) {
  if (!hptr) return "none";
  static const std::pair<LONG, const char*> known[] = {
      {SPTR_ARROW, "arrow"}, {SPTR_WAIT, "wait"}, {SPTR_TEXT, "text"}, {SPTR_MOVE, "move"}, {SPTR_ILLEGAL, "illegal"}};
  for (const auto& [id, name] : known)
    if (WinQuerySysPointer(HWND_DESKTOP, id, FALSE) == hptr) return name;
  return "own";
}

// Pads to at least four digits, so 0x10 is written as 0x0010, and longer values keep all their
// digits.
std::string hex(ULONG v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04lX", static_cast<unsigned long>(v));
  return buf;
}

// One entry as a list of named values (JSON) and as a readable line.
struct Entry {
  std::ostringstream json;
  std::ostringstream text;
  bool first = true;

  // The kind is written first, so each later field can start with a comma without asking whether
  // it is the first. The object is left open: whoever prints the entry adds the closing brace.
  explicit Entry(const std::string& kind) { json << "{\"kind\":" << jsonText(kind); }
  Entry& field(const std::string& name, const std::string& value) {
    json << "," << jsonText(name) << ":" << jsonText(value);
    return *this;
  }
  Entry& field(const std::string& name, long long value) {
    json << "," << jsonText(name) << ":" << value;
    return *this;
  }
  // Together the three overloads take every value type a note's field can hold, which is what lets
  // the visit in writeJournal call field without knowing the type. A new type in that variant
  // needs an overload here and a branch in noteText.
  Entry& field(const std::string& name, const std::vector<std::string>& values) {
    json << "," << jsonText(name) << ":[";
    for (std::size_t i = 0; i < values.size(); ++i) json << (i ? "," : "") << jsonText(values[i]);
    json << "]";
    return *this;
  }
};

// Puts the kind and then name=value pairs on one line, without the line end: a snapshot note reads
// snapshot line=4 name="main".
void noteText(const pm::driver::NoteRecord& note, std::ostream& text) {
  text << note.kind;
  for (const auto& f : note.fields) {
    text << " " << f.name << "=";
    if (auto* n = std::get_if<long long>(&f.value))
      text << *n;
    else if (auto* s = std::get_if<std::string>(&f.value))
      text << jsonText(*s);
    else {
      // This relies on the list being the only type left after the two tests above; with any other
      // one std::get would throw.
      const auto& list = std::get<std::vector<std::string>>(f.value);
      text << "[";
      for (std::size_t i = 0; i < list.size(); ++i) text << (i ? ", " : "") << jsonText(list[i]);
      text << "]";
    }
  }
}

}  // namespace

void writeJournal(std::ostream& out, JournalFormat format) {
  const auto boxes = pm::driver::messageBoxes();
  const auto help = pm::driver::helpRequests();
  const auto alarms = pm::driver::alarms();
  const auto beeps = pm::driver::beeps();
  const auto pointers = pm::driver::pointerChanges();
  const auto notes = pm::driver::notes();
  const bool json = format == JournalFormat::JsonLines;
  // The order is fetched after the lists, so it may name an entry that was recorded in between and
  // is not in the list held here. The size checks below pass over such an entry instead of reading
  // beyond the end.
  for (const auto& at : pm::driver::journalOrder()) {
    const std::size_t i = at.index;
    switch (at.kind) {
      case pm::driver::JournalKind::MessageBox: {
        if (i >= boxes.size()) break;
        const auto& b = boxes[i];
        if (json) {
          Entry e("message-box");
          e.field("text", b.text)
              .field("caption", b.caption)
              .field("style", static_cast<long long>(b.style))
              .field("answer", answerName(b.answer));
          out << e.json.str() << "}\n";
        } else {
          out << "message box " << jsonText(b.caption) << " (style " << hex(b.style) << "): " << jsonText(b.text)
              << " -> " << answerName(b.answer) << "\n";
        }
        break;
      }
      case pm::driver::JournalKind::Help: {
        if (i >= help.size()) break;
        const auto& h = help[i];
        if (json) {
          Entry e("help");
          e.field("request", helpKindName(h.kind))
              .field("panel", static_cast<long long>(h.panel))
              .field("library", h.library)
              .field("title", h.title);
          out << e.json.str() << "}\n";
        } else {
          out << "help " << helpKindName(h.kind) << " panel " << h.panel << " of " << jsonText(h.library) << " ("
              << jsonText(h.title) << ")\n";
        }
        break;
      }
      case pm::driver::JournalKind::Alarm:
        if (i >= alarms.size()) break;
        if (json)
          out << "{\"kind\":\"alarm\",\"type\":" << alarms[i] << "}\n";
        else
          out << "alarm " << alarms[i] << "\n";
        break;
      case pm::driver::JournalKind::Beep:
        if (i >= beeps.size()) break;
        if (json)
          out << "{\"kind\":\"beep\",\"frequency\":" << beeps[i].first << ",\"duration\":" << beeps[i].second << "}\n";
        else
          out << "beep " << beeps[i].first << " Hz for " << beeps[i].second << " ms\n";
        break;
      case pm::driver::JournalKind::Pointer:
        if (i >= pointers.size()) break;
        if (json)
          out << "{\"kind\":\"pointer\",\"pointer\":" << jsonText(pointerName(pointers[i])) << "}\n";
        else
          out << "pointer " << pointerName(pointers[i]) << "\n";
        break;
      case pm::driver::JournalKind::Note: {
        if (i >= notes.size()) break;
        const auto& n = notes[i];
        if (json) {
          Entry e(n.kind);
          for (const auto& f : n.fields) std::visit([&](const auto& v) { e.field(f.name, v); }, f.value);
          out << e.json.str() << "}\n";
        } else {
          noteText(n, out);
          out << "\n";
        }
        break;
      }
    }
  }
}

}  // namespace pm::script
