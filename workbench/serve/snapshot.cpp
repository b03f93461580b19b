/*
 * Turns the scene and journal into one self-contained page and has headless Chromium draw it into
 * a PNG. A snapshot runs from take() through staticPage() and renderPng() to runBrowser(). Failure
 * reasons come back as an optional string, where an empty optional means success. take() files
 * each result under written_ or failures_, and finish() reads the last entry of written_, so it
 * belongs after the last take().
 */
#include "serve/snapshot.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "pm/script.h"
#include "serve/page_server.h"

extern char** environ;

namespace wb::serve {
namespace fs = std::filesystem;
namespace {

// The "did not finish within a minute" message in runBrowser() spells this limit out, so the two
// have to change together.
constexpr auto kRenderTimeout = std::chrono::seconds(60);
constexpr const char* kWindowSize = "--window-size=1400,740";

// JSON inside a script element: "</" would end the element.
std::string scriptSafe(std::string json) {
  // In JSON "\/" is an escape for "/", so the parsed value stays the same: "</b>" becomes "<\/b>".
  // The replacement is three characters long, hence the step of 3 to the text after it.
  for (std::size_t at = 0; (at = json.find("</", at)) != std::string::npos; at += 3) json.replace(at, 2, "<\\/");
  return json;
}

// The name is joined to the snapshot folder, so it must not lead out of it: a slash is refused,
// and so is a leading dot, which rules out "..". "a.b" passes; ".a", "a/b" and the empty name do
// not.
bool plainName(const std::string& name) {
  return !name.empty() && name.size() <= 64 && name.front() != '.' &&
         std::all_of(name.begin(), name.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.'; });
}

// A private folder for the browser's profile, removed when it goes.
struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "zt-snapshot-XXXXXX").string();
    // mkdtemp fills in the X characters in place, so pattern holds the real name only after the
    // call. On failure path stays empty, which renderPng() tests.
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

std::optional<std::string> runBrowser(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // argv only points into the strings of args, which must stay unchanged until the spawn has
  // returned.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error number directly instead of setting errno.
  if (rc != 0) return "cannot start " + args[0] + " (install the Debian package chromium)";
  const auto deadline = std::chrono::steady_clock::now() + kRenderTimeout;
  int status = 0;
  for (;;) {
    // With WNOHANG waitpid returns 0 while the browser still runs, so the loop polls every 20 ms
    // until it exits or the deadline passes.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return "lost the browser";
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // The killed child still has to be waited for, or it would remain as a zombie.
      waitpid(pid, &status, 0);
      return args[0] + " did not finish within a minute";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return args[0] + " failed";
  return std::nullopt;
}

}  // namespace

std::string staticPage(const scene::Json& document, const std::string& journal) {
  std::string page = pageHtml();
  const scene::Json status = {{"journal", journal}, {"busy", ""}, {"command", ""}, {"output", ""}, {"status", 0}};
  const std::string data = "<script>window.ZT_SCENE=" + scriptSafe(document.dump()) +
                           ";window.ZT_STATUS=" + scriptSafe(status.dump()) + ";</script>\n";
  // The data goes in front of the page's first script element, so both globals are set before that
  // script runs. A page without one gets the data at its end.
  const auto at = page.find("<script>");
  page.insert(at == std::string::npos ? page.size() : at, data);
  return page;
}

std::optional<std::string> renderPng(const std::string& html, const std::string& pngFile) {
  TempFolder temp;
  if (temp.path.empty()) return std::string("cannot make a temporary folder");
  const fs::path page = temp.path / "scene.html";
  {
    std::ofstream out(page, std::ios::binary);
    out << html;
    if (!out) return "cannot write " + page.string();
  }
  const char* chromium = std::getenv("ZT_CHROMIUM");
  const fs::path target = fs::absolute(pngFile);
  std::error_code ec;
  // An older picture is removed first, so that the check after the run is not met by a leftover.
  fs::remove(target, ec);
  std::vector<std::string> args = {chromium && *chromium ? chromium : "chromium",
                                   "--headless",
                                   "--disable-gpu",
                                   "--hide-scrollbars",
                                   "--no-first-run",
                                   "--user-data-dir=" + (temp.path / "profile").string(),
                                   kWindowSize,
                                   "--screenshot=" + target.string()};
  // The browser refuses to run as root with its sandbox.
  if (geteuid() == 0) args.push_back("--no-sandbox");
  args.push_back("file://" + page.string());
  if (auto failure = runBrowser(args)) return failure;
  // A zero exit status is not taken as proof of a picture; the file must exist and hold at least
  // one byte.
  if (!fs::exists(target, ec) || fs::file_size(target, ec) == 0) return "the browser wrote no picture to " + pngFile;
  return std::nullopt;
}

Snapshots::Snapshots(std::string folder, std::string lastPng)
    : folder_(std::move(folder)), lastPng_(std::move(lastPng)) {}

// Nothing is returned to the player: a bad name or a failed rendering goes into failures_, and
// later snapshots can still be taken.
void Snapshots::take(const std::string& name) {
  if (!plainName(name)) {
    failures_.push_back("the snapshot name \"" + name + "\" is no plain file name (letters, digits, - _ .)");
    return;
  }
  const std::string file = (fs::path(folder_) / (name + ".png")).string();
  const auto built = scene::Tracker().build();
  std::ostringstream journal;
  pm::script::writeJournal(journal, pm::script::JournalFormat::JsonLines);
  if (auto failure = renderPng(staticPage(built.document, journal.str()), file))
    failures_.push_back("snapshot " + name + ": " + *failure);
  else
    written_.push_back(file);
}

// Without a lastPng_ the result is true even if snapshots failed, so callers must look at
// failures() as well. The copy is of the last picture that succeeded: if "a" was written and "b"
// failed, "a" is copied.
bool Snapshots::finish() {
  if (lastPng_.empty()) return true;
  if (written_.empty()) {
    failures_.push_back("no snapshot was taken for " + lastPng_ + " (the script has no snapshot line that was played)");
    return false;
  }
  std::error_code ec;
  // Copying a file onto itself is an error for copy_file, so a picture already at its destination
  // counts as done.
  if (fs::absolute(written_.back()) == fs::absolute(lastPng_)) return true;
  fs::copy_file(written_.back(), lastPng_, fs::copy_options::overwrite_existing, ec);
  if (ec) failures_.push_back("cannot write " + lastPng_ + ": " + ec.message());
  return !ec;
}

}  // namespace wb::serve
