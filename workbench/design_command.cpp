// design: a class's designer started with ztsnLaunchDesigner, stand-alone
// (the workbench window is told of its end) or from a parent object (a
// window of its own that answers as a parent designer does), worked by a
// script until it ends; then what it saved.
#include <chrono>
#include <ostream>
#include <thread>

#include "command_support.h"
#include "commands.h"
#include "dbl.h"
#include "object_paths.h"
#include "pm/driver.h"
#include "pm/win.h"
#include "records/records.h"
#include "script_run.h"
#include "zts.h"
#include "ztsn.h"

namespace wb {
namespace {

constexpr const char* kParentClass = "ZTDesignParent";
constexpr const char* kParentTitle = "Parent Designer";
// How long the host waits for a designer that neither ends nor waits for a
// person (a designer waiting for a person is ended by the script's player).
constexpr auto kDesignerWait = std::chrono::seconds(60);

// The parent object's window: it reads the completion atom as the main
// window does (which reads, journals and deletes it).
MRESULT parentProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == UM_DESIGNER_END || msg == UM_FILE_SAVED) {
    if (HWND main = static_cast<HWND>(WinQueryWindowULong(hwnd, QWL_USER))) return WinSendMsg(main, msg, mp1, mp2);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class ParentWindow {
 public:
  explicit ParentWindow(const Host& host) {
    WinRegisterClass(host.anchorBlock(), kParentClass, parentProc, 0, sizeof(ULONG));
    hwnd_ = WinCreateWindow(HWND_DESKTOP, kParentClass, kParentTitle, WS_VISIBLE, 0, 0, 400, 300, NULLHANDLE, HWND_TOP,
                            1, nullptr, nullptr);
    if (hwnd_) WinSetWindowULong(hwnd_, QWL_USER, host.mainWindow());
  }
  ~ParentWindow() {
    if (hwnd_) WinDestroyWindow(hwnd_);
  }
  ParentWindow(const ParentWindow&) = delete;
  ParentWindow& operator=(const ParentWindow&) = delete;
  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_ = NULLHANDLE;
};

// The class named by an extension ("PRC", "*.PRC"), a class name or its
// display text; negative when none.
LONG classNamed(const std::string& name) {
  LONG index = ztsClassIndexByExtension(name.c_str());
  if (index < 0) index = ztsClassIndexByName(name.c_str());
  if (index < 0) index = ztsClassIndexByText(name.c_str());
  return index;
}

const Host::AtomMessage* designerEnd(const Host& host, std::size_t from) {
  const auto& messages = host.atomMessages();
  for (std::size_t i = from; i < messages.size(); ++i)
    if (messages[i].msg == UM_DESIGNER_END) return &messages[i];
  return nullptr;
}

// Serves the host's windows until the designer has ended or the wait is over.
bool waitForEnd(const Host& host, std::size_t from) {
  const auto deadline = std::chrono::steady_clock::now() + kDesignerWait;
  QMSG qmsg{};
  while (!designerEnd(host, from) && std::chrono::steady_clock::now() < deadline) {
    if (WinPeekMsg(host.anchorBlock(), &qmsg, NULLHANDLE, 0, 0, PM_REMOVE))
      WinDispatchMsg(host.anchorBlock(), &qmsg);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // What the designer posted before it ended.
  while (WinPeekMsg(host.anchorBlock(), &qmsg, NULLHANDLE, 0, 0, PM_REMOVE)) WinDispatchMsg(host.anchorBlock(), &qmsg);
  return designerEnd(host, from) != nullptr;
}

// The path of what the designer saved: the completion atom's, else the last
// file it reported as saved.
std::string savedObject(const Host& host, std::size_t from) {
  std::string saved;
  const auto& messages = host.atomMessages();
  for (std::size_t i = from; i < messages.size(); ++i) {
    const std::string& text = messages[i].text;
    if (messages[i].msg == UM_FILE_SAVED && !text.empty()) saved = text;
    if (messages[i].msg == UM_DESIGNER_END && text.size() > 2 && text[1] == '#') return text.substr(2);
  }
  return saved;
}

}  // namespace

int runDesign(Host& host, const DesignOptions& options, Streams io) {
  std::string reason;
  std::string path;
  LONG index = -1;
  if (!options.newClass.empty()) {
    index = classNamed(options.newClass);
    if (index < 0) return fail(io, "the workbench has no class " + options.newClass);
  } else {
    auto found = existingObject(options.object, &reason);
    if (!found) return fail(io, reason);
    path = *found;
    const std::string extension = extensionOf(path);
    index = extension.empty() ? -1 : ztsClassIndexByExtension(extension.c_str());
    if (index < 0) return fail(io, "no class of the workbench has the extension \"" + extension + "\"");
    if (dblCheckFile(path.c_str()) != DBL_CHECK_VALID) return fail(io, path + " is no object file");
  }
  auto sysInfo = host.systemInfo();
  if (!sysInfo || index >= sysInfo->cClasses) return fail(io, "cannot read the class table");
  const ZtsClassEntry& entry = sysInfo->pClassTable.get()[index];
  const std::string className(ztFieldText(entry.szClassName));
  const std::string extension(ztFieldText(entry.szExtension));
  if (ztFieldText(entry.szModuleName).empty()) return fail(io, "the class " + className + " has no designer");

  auto run = ScriptRun::load(options.script, &reason);
  if (!run) return fail(io, reason);

  // An internal object reaches its designer in a temporary copy, as a parent
  // designer carries it out of its Step.
  const bool internal = options.linkage == 'I';
  TempFile carried(host, "." + extension);
  if (internal && !path.empty()) {
    if (carried.path().empty() || dblCopyFile(carried.path().c_str(), path.c_str()) != 0)
      return fail(io, "cannot copy " + path + " to a temporary file");
    path = carried.path();
  }
  std::unique_ptr<ParentWindow> parent;
  if (options.fromParent) {
    parent = std::make_unique<ParentWindow>(host);
    if (!parent->hwnd()) return fail(io, "cannot create the parent window");
  }

  DesignerLaunch block{};
  block.hwndNotify = parent ? parent->hwnd() : host.mainWindow();
  block.ulCloseValue = parent ? parent->hwnd() : 0;
  block.hwndWorkbench = host.mainWindow();
  block.hab = host.anchorBlock();
  block.cLinkage = internal ? ZT_CONTAINMENT_INTERNAL : ZT_CONTAINMENT_EXTERNAL;
  block.ulOpenMode = path.empty() ? 0 : ZTSN_OPEN_FILE;
  ztSetField(block.szFileName, std::string_view(path));
  block.sClassIndex = static_cast<SHORT>(index);

  const std::size_t from = host.atomMessages().size();
  io.out << "designing " << (path.empty() ? "a new " + className + " object" : path) << " with "
         << ztFieldText(entry.szModuleName) << (parent ? " from a parent object" : "") << "\n";
  // The designer's window runs on a thread of its own and this one only
  // waits: lines before the script's first `dialog` line go to whichever
  // thread shows a dialog, and each `dialog` line binds the lines after it to
  // its dialog's thread.
  run->start(0, pm::driver::kAnyThread);
  if (!ztsnLaunchDesigner(index, &block, sysInfo.get())) {
    run->ended();
    run->finish(io);
    return fail(io, "the designer of the class " + className + " could not be started");
  }
  const bool ended = waitForEnd(host, from);
  if (ended) run->ended();
  int status = run->finish(io);
  if (!ended) {
    io.err << "workbench: the designer never ended\n";
    return kExitIncomplete;
  }

  const auto& messages = host.atomMessages();
  for (std::size_t i = from; i < messages.size(); ++i) {
    if (messages[i].msg == UM_FILE_SAVED) io.out << "saved " << messages[i].text << "\n";
    if (messages[i].msg == UM_DESIGNER_END)
      io.out << "the designer ended"
             << (messages[i].text.empty() ? " without a completion atom" : ": " + messages[i].text) << "\n";
  }
  const std::string saved = savedObject(host, from);
  if (options.exportText) {
    if (saved.empty()) {
      io.out << "nothing was saved\n";
    } else {
      int exported = runExport(host, saved, "", io);
      if (exported != kExitOk && status == kExitOk) status = exported;
    }
  }
  return status;
}

}  // namespace wb
