// Process information and the start of programs (never through a shell).
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include "control_internal.h"

// Turns platform program names and parameter text into host processes and keeps the exit codes of
// those nobody waited for. startProgram resolves the executable and working folder, builds
// argument and environment arrays, and spawns directly. It then either waits at once or records
// the process id in the shared Children tables, from which waitProgram later takes the result.
// DosExecPgm and DosStartSession unpack the caller's structures and pass them to startProgram,
// while DosGetInfoBlocks reports on the calling process itself. The Children tables and the
// program path each have their own mutex.
extern char** environ;

namespace fs = std::filesystem;
using pm::dos::detail::Resolved;

namespace pm::dos {
namespace {

// A process id moves from running to finished when reapFinished collects it, and leaves finished
// when waitProgram hands out its code. Both containers may be touched only with the mutex held.
struct Children {
  static Children& instance() {
    static Children children;
    return children;
  }
  std::mutex mutex;
  std::set<int> running;        // started without wait, not yet reaped
  std::map<int, int> finished;  // reaped: exit codes kept for waitProgram
};

// A normal exit gives its own code and a death by signal gives 128 plus the signal number, so
// signal 9 becomes 137.
int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Collects children that have ended, so that none stays a zombie.
void reapFinished(Children& children) {
  for (auto it = children.running.begin(); it != children.running.end();) {
    int status = 0;
    const pid_t r = ::waitpid(*it, &status, WNOHANG);
    if (r == *it) {
      children.finished[*it] = exitCodeOf(status);
      it = children.running.erase(it);
    } else if (r < 0 && errno == ECHILD) {
      // The status was already collected elsewhere or the process is not our child, so there is no
      // code to keep and polling again would be useless.
      it = children.running.erase(it);
    } else {
      ++it;
    }
  }
}

// The check for a regular file matters because folders usually carry the execute permission too
// and would pass access alone.
bool executableFile(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// Hands out a reference to shared text, so callers keep programPathMutex locked for as long as
// they use it.
std::string& programPathOverride() {
  static std::string path;
  return path;
}
std::mutex& programPathMutex() {
  static std::mutex m;
  return m;
}

// "NAME=value" strings: the inherited environment with `extra` laid over it
// and the drive map added.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
  auto nameOf = [](const std::string& s) { return s.substr(0, s.find('=')); };
  std::vector<std::string> overrides = extra;
  overrides.push_back(std::string(kDriveMapVariable) + "=" + driveMapText());
  std::set<std::string> replaced;
  for (const auto& e : overrides) replaced.insert(nameOf(e));
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e)
    if (!replaced.contains(nameOf(*e))) env.emplace_back(*e);
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

// The pointers lead into the given strings, so the vector must outlive the result and stay
// unchanged meanwhile. The closing null is the end mark posix_spawn expects.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> p;
  p.reserve(strings.size() + 1);
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Errors without a case of their own, missing permission among them, become ERROR_ACCESS_DENIED.
APIRET spawnError(int e) {
  switch (e) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOEXEC:
      return ERROR_BAD_EXE_FORMAT;
    case E2BIG:
    case ENOMEM:
    case EAGAIN:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

// "NAME=value\0NAME=value\0\0" into strings.
std::vector<std::string> environmentList(const char* block) {
  std::vector<std::string> list;
  if (block == nullptr) return list;
  for (const char* p = block; *p != '\0'; p += std::strlen(p) + 1) list.emplace_back(p);
  return list;
}

}  // namespace

// The path set by setProgramPath wins. Otherwise the link to the running executable is translated
// to a platform path, and the result is empty when the link can't be read or has no platform form.
std::string programPath() {
  {
    std::lock_guard lock(programPathMutex());
    if (!programPathOverride().empty()) return programPathOverride();
  }
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return platformPathOf(self).value_or(std::string{});
}

// An empty path removes the override and brings back the lookup through the link.
void setProgramPath(std::string platformPath) {
  std::lock_guard lock(programPathMutex());
  programPathOverride() = std::move(platformPath);
}

// Blanks separate arguments unless quoted, and a quote still open at the end simply runs to the
// end. Backslashes are special only before a quote: two of them and a quote give one backslash and
// switch quoting, while three and a quote give one backslash and a literal quote.
std::vector<std::string> splitParameters(std::string_view text) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\\') {
      std::size_t run = 0;
      while (i < text.size() && text[i] == '\\') {
        ++run;
        ++i;
      }
      inArgument = true;
      if (i < text.size() && text[i] == '"') {
        current.append(run / 2, '\\');
        // After an even run the quote is left in place, and the next round of the loop treats it
        // as a switch.
        if (run % 2 == 1) {
          current += '"';
          ++i;
        }
      } else {
        current.append(run, '\\');
      }
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
      // Marks an argument even without characters, so that a pair of quotes yields an empty
      // argument.
      inArgument = true;
      ++i;
      continue;
    }
    if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument) args.push_back(std::move(current));
      current.clear();
      inArgument = false;
      ++i;
      continue;
    }
    current += c;
    inArgument = true;
    ++i;
  }
  if (inArgument) args.push_back(std::move(current));
  return args;
}

// Tries the name as given first, then without a platform ending, so that TOOL.EXE can start a host
// program named TOOL. The reason for a failure goes to rc when that is not null.
std::optional<fs::path> executableFor(std::string_view programPath, APIRET* rc) {
  auto fail = [rc](APIRET e) -> std::optional<fs::path> {
    if (rc) *rc = e;
    return std::nullopt;
  };
  Resolved r;
  if (APIRET e = detail::resolve(programPath, r)) return fail(e);
  if (r.parts.empty()) return fail(ERROR_ACCESS_DENIED);
  if (r.exists && executableFile(r.host)) {
    if (rc) *rc = NO_ERROR;
    return r.host;
  }
  if (!r.parentExists) return fail(ERROR_PATH_NOT_FOUND);
  const std::string& name = r.parts.back();
  for (const char* ending : {".EXE", ".COM", ".CMD"}) {
    // A name of four characters or fewer would have nothing left once the ending is cut off.
    if (name.size() <= 4 || !pm::text::equalsNoCase(std::string_view(name).substr(name.size() - 4), ending)) continue;
    const fs::path folder = r.host.parent_path();
    if (auto entry = detail::findEntry(folder, name.substr(0, name.size() - 4));
        entry && executableFile(folder / *entry)) {
      if (rc) *rc = NO_ERROR;
      return folder / *entry;
    }
  }
  return fail(r.exists ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
}

namespace {
// Atomic because one thread may set the observer while another is starting a program.
std::atomic<ProgramStartObserver> startObserver{nullptr};
}  // namespace

void setProgramStartObserver(ProgramStartObserver observer) { startObserver = observer; }

// On failure rc tells why and no process is left behind. With options.wait the call blocks and
// fills exitCode; without it the caller gets the pid for waitProgram.
StartResult startProgram(std::string_view programPath, std::string_view parameterText, const StartOptions& options) {
  StartResult result;
  const auto exe = executableFor(programPath, &result.rc);
  if (!exe) return result;

  fs::path workDir;
  {
    Resolved r;
    const std::string_view dir = options.workingDirectory.empty() ? std::string_view(".") : options.workingDirectory;
    if (APIRET rc = detail::resolve(dir, r)) {
      // A folder the caller named must resolve. When the default can't be resolved, workDir stays
      // empty and the child inherits the host's current folder.
      if (!options.workingDirectory.empty()) {
        result.rc = rc;
        return result;
      }
    } else {
      std::error_code ec;
      if (!r.exists || !fs::is_directory(r.host, ec)) {
        result.rc = ERROR_PATH_NOT_FOUND;
        return result;
      }
      workDir = r.host;
    }
  }

  // The host path serves as argument zero. argv and env own the text behind argp and envp and must
  // live until the spawn has returned.
  std::vector<std::string> argv{exe->string()};
  for (auto& a : splitParameters(parameterText)) argv.push_back(std::move(a));
  std::vector<std::string> env = childEnvironment(options.environment);
  std::vector<char*> argp = pointersTo(argv);
  std::vector<char*> envp = pointersTo(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  pid_t pid = 0;
  const int err = ::posix_spawn(&pid, exe->c_str(), &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    result.rc = spawnError(err);
    return result;
  }
  result.pid = pid;
  // Runs before the wait, so the observer learns of a synchronous program while it may still be
  // running.
  if (auto observer = startObserver.load()) observer(programPath, parameterText, options.workingDirectory, pid);
  if (options.wait) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    result.exitCode = exitCodeOf(status);
  } else {
    auto& children = Children::instance();
    std::lock_guard lock(children.mutex);
    // Each start without wait also clears away earlier children that have ended, which keeps
    // zombies from piling up when nobody calls waitProgram.
    reapFinished(children);
    children.running.insert(pid);
  }
  return result;
}

// Hands out a result once: a second call for the same pid gets ERROR_NO_CHILD_PROCESS, as does a
// pid that was never recorded.
APIRET waitProgram(int pid, int* exitCode) {
  auto& children = Children::instance();
  {
    std::lock_guard lock(children.mutex);
    if (auto it = children.finished.find(pid); it != children.finished.end()) {
      if (exitCode) *exitCode = it->second;
      children.finished.erase(it);
      return NO_ERROR;
    }
    if (!children.running.contains(pid)) return ERROR_NO_CHILD_PROCESS;
    // Taken out before the lock is released, so that reapFinished can't collect this child during
    // the blocking wait below. Waiting with the lock held would stall other threads that start
    // programs.
    children.running.erase(pid);
  }
  int status = 0;
  pid_t r;
  while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
  if (r != pid) return ERROR_NO_CHILD_PROCESS;
  if (exitCode) *exitCode = exitCodeOf(status);
  return NO_ERROR;
}

}  // namespace pm::dos

// pArg holds two strings in a row, the program name and the parameters, each ended by a zero byte.
// Flags other than EXEC_SYNC start the program without waiting.
APIRET DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, PCSZ pArg, PCSZ pEnv, RESULTCODES* pRes, PCSZ pName) {
  if (pName == nullptr || pRes == nullptr) return ERROR_INVALID_PARAMETER;
  std::string_view parameters;
  if (pArg != nullptr) parameters = pArg + std::strlen(pArg) + 1;  // behind the program name
  pm::dos::StartOptions options;
  options.wait = execFlag == EXEC_SYNC;
  options.environment = pm::dos::environmentList(pEnv);
  const auto started = pm::dos::startProgram(pName, parameters, options);
  if (started.rc != NO_ERROR) {
    pm::dos::copyTerminated(pName, pObjname, cbObjname > 0 ? static_cast<std::size_t>(cbObjname) : 0);
    return started.rc;
  }
  if (options.wait) {
    // A program killed by signal 9 has exit code 137, which gives codeTerminate 1 and codeResult
    // 137.
    pRes->codeTerminate = started.exitCode >= 128 ? 1 : 0;
    pRes->codeResult = static_cast<ULONG>(started.exitCode);
  } else {
    // Without a wait this field carries the process id, which the caller can wait on.
    pRes->codeTerminate = static_cast<ULONG>(started.pid);
    pRes->codeResult = 0;
  }
  return NO_ERROR;
}

APIRET DosStartSession(const STARTDATA* psd, ULONG* pidSession, ULONG* ppid) {
  // Length tells how much of the structure the caller filled. Environment is read from 28 bytes on
  // and the object buffer from 60 on; shorter structures do without them.
  if (psd == nullptr || psd->Length < 24) return ERROR_INVALID_PARAMETER;
  const char* name = psd->PgmName.get();
  // Without a program name the platform would start a command shell: refused.
  if (name == nullptr || *name == '\0') return ERROR_INVALID_PARAMETER;
  pm::dos::StartOptions options;
  const bool hasEnvironment = psd->Length >= 28;
  if (hasEnvironment) options.environment = pm::dos::environmentList(psd->Environment.get());
  const char* inputs = psd->PgmInputs.get();
  const auto started = pm::dos::startProgram(name, inputs ? inputs : "", options);
  if (started.rc != NO_ERROR) {
    if (psd->Length >= 60) pm::dos::copyTerminated(name, psd->ObjectBuffer.get(), psd->ObjectBuffLen);
    return started.rc;
  }
  if (pidSession) *pidSession = static_cast<ULONG>(started.pid);
  if (ppid) *ppid = static_cast<ULONG>(started.pid);
  return NO_ERROR;
}

// The TIB belongs to the calling thread and is numbered at its first call, starting at 1. The PIB
// is shared by all threads and refilled at each request for it.
APIRET DosGetInfoBlocks(TIB** pptib, PIB** pppib) {
  static std::mutex mutex;
  static std::deque<std::string> commandTexts;  // every text handed out stays valid
  static std::atomic<ULONG> threads{0};
  thread_local TIB tib{++threads};
  static PIB pib{};
  if (pptib) *pptib = &tib;
  if (pppib) {
    std::lock_guard lock(mutex);
    std::string command = pm::dos::programPath();
    command.push_back('\0');
    command.push_back('\0');  // no parameter text
    // A new text is added only when the path has changed. Appending to a deque leaves its existing
    // elements in place, so pointers handed out earlier still lead to their text.
    if (commandTexts.empty() || commandTexts.back() != command) commandTexts.push_back(command);
    pib.pib_ulpid = static_cast<ULONG>(::getpid());
    pib.pib_ulppid = static_cast<ULONG>(::getppid());
    pib.pib_hmte = 0;
    pib.pib_pchcmd = commandTexts.back().data();
    pib.pib_pchenv = nullptr;
    *pppib = &pib;
  }
  return NO_ERROR;
}
