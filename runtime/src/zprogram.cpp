/*
 * Starts another program in a foreground session of its own. The constructors store four texts,
 * given directly or loaded from resources, and run() copies them into shared arena blocks, fills a
 * start record with pointers to those blocks and calls DosStartSession. The blocks belong to run()
 * and are freed when it returns, so each run makes new copies.
 */
#include "ztclass/zprogram.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "pm/dos.h"
#include "pm/memory.h"

namespace {

constexpr ULONG kObjectBufferLength = 255;

struct ArenaFree {
  void operator()(char* block) const { DosFreeMem(block); }
};
using ArenaBlock = std::unique_ptr<char, ArenaFree>;

// A zero-filled block of the shared arena holding `bytes`; the session start
// record can only point there. Null when the arena is exhausted.
ArenaBlock arenaCopy(std::string_view bytes, std::size_t size) {
  // `size` must be at least bytes.size(); whatever lies beyond the copied bytes stays zero and
  // serves as the terminator.
  void* block = nullptr;
  if (DosAllocMem(&block, static_cast<ULONG>(size), PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR) return nullptr;
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  return ArenaBlock(static_cast<char*>(block));
}

ArenaBlock arenaText(const IString& text) { return arenaCopy(text.str(), text.length() + 1); }

// "NAME=value" lines as the platform's environment block: each entry ended
// by a zero, and one zero more. Empty lines are dropped.
std::string environmentBlock(const IString& environment) {
  // "A=1\r\n\nB=2" becomes A=1, zero, B=2, zero, zero. The last line needs no newline, and one
  // carriage return before a newline is dropped.
  std::string block;
  std::string_view rest = environment.str();
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    block.append(line);
    block.push_back('\0');
  }
  block.push_back('\0');
  return block;
}

// Id 0 means "not given" and yields an empty string. Only parameters and environment may be left
// out this way; name and title are loaded whatever their id.
IString loadOptional(const IResourceId& id) {
  return id.id() == 0 ? IString() : id.resourceLibrary().loadString(id.id());
}

}  // namespace

ZProgram::ZProgram(const char* name, const char* title, const char* parameters, const char* environment)
    : name_(name), title_(title), parameters_(parameters), environment_(environment) {}

ZProgram::ZProgram(IResourceId name, IResourceId title, IResourceId parameters, IResourceId environment)
    : name_(name.resourceLibrary().loadString(name.id())),
      title_(title.resourceLibrary().loadString(title.id())),
      parameters_(loadOptional(parameters)),
      environment_(loadOptional(environment)) {}

unsigned long ZProgram::run() {
  ArenaBlock title = arenaText(title_);
  ArenaBlock name = arenaText(name_);
  ArenaBlock inputs = parameters_.isEmpty() ? nullptr : arenaText(parameters_);
  const std::string block = environmentBlock(environment_);
  ArenaBlock environment = environment_.isEmpty() ? nullptr : arenaCopy(block, block.size());
  ArenaBlock objectBuffer = arenaCopy({}, kObjectBufferLength);
  // A null inputs or environment block is normal when its text is empty, so it counts as a failed
  // allocation only when there was text to copy.
  if (!title || !name || !objectBuffer || (!parameters_.isEmpty() && !inputs) ||
      (!environment_.isEmpty() && !environment))
    return ERROR_NOT_ENOUGH_MEMORY;

  STARTDATA start{};
  start.Length = sizeof start;
  start.Related = SSF_RELATED_INDEPENDENT;
  start.FgBg = SSF_FGBG_FORE;
  start.TraceOpt = SSF_TRACEOPT_NONE;
  start.PgmTitle.set(title.get());
  start.PgmName.set(name.get());
  start.PgmInputs.set(inputs.get());
  start.TermQ.set(nullptr);
  start.Environment.set(environment.get());
  start.InheritOpt = 0;
  start.SessionType = 0;
  start.IconFile.set(nullptr);
  start.PgmHandle = 0;
  start.PgmControl = 0;
  start.InitXPos = 150;
  start.InitYPos = 25;
  start.ObjectBuffer.set(objectBuffer.get());
  start.ObjectBuffLen = kObjectBufferLength;
  ULONG session = 0;
  ULONG process = 0;
  const APIRET rc = DosStartSession(&start, &session, &process);
  // The process id changes only on success; after a failed start it still holds its earlier value.
  if (rc == NO_ERROR) processId_ = process;
  return rc;
}
