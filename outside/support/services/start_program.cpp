// ZTSUPORT: starting programs for the workbench (the generator, editors).
#include <atomic>
#include <cstdio>
#include <string>

#include "pm/dos.h"
#include "pm/win.h"
#include "workbench.h"
#include "zts_start.h"

namespace {

std::atomic<int> lastProcess{0};

std::string workbenchFolder() {
  return zts::Workbench::instance().with(
      [](auto& state) { return state ? state->hostFolder.string() : std::string(); });
}

std::string loadString(HAB hab, HMODULE hmod, ULONG id) {
  char text[512] = {};
  if (WinLoadString(hab, hmod, id, sizeof text, text) <= 0) return {};
  return text;
}

void showFailure(HWND owner, HAB hab, HMODULE hmod, ULONG idText, ULONG idCaption, APIRET rc) {
  std::string format = loadString(hab, hmod, idText);
  // The text comes from the caller's string table: only "%d" is filled in,
  // any other "%" stays as it stands.
  std::string text;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format.compare(i, 2, "%d") == 0) {
      text += std::to_string(rc);
      ++i;
    } else {
      text += format[i];
    }
  }
  std::string caption = loadString(hab, hmod, idCaption);
  WinMessageBox(HWND_DESKTOP, owner, text.c_str(), caption.c_str(), 0, MB_OK | MB_ERROR | MB_MOVEABLE);
}

}  // namespace

int zts::lastStartedProcess() { return lastProcess.load(); }

ZTEXPORT LONG ztsStartProgram(HWND hwndOwner, PCSZ pszProgram, PCSZ pszParameters, ULONG, ULONG idErrorText,
                              ULONG idCaption, HAB hab, HMODULE hmod) try {
  pm::dos::StartOptions options;
  std::string folder = workbenchFolder();
  if (!folder.empty()) options.environment.push_back(std::string(ZTS_WORKBENCH_VARIABLE) + "=" + folder);
  pm::dos::StartResult result =
      pm::dos::startProgram(pszProgram ? pszProgram : "", pszParameters ? pszParameters : "", options);
  if (result.rc != NO_ERROR) {
    showFailure(hwndOwner, hab, hmod, idErrorText, idCaption, result.rc);
    return -1;
  }
  lastProcess.store(result.pid);
  return 0;
} catch (...) {
  return -1;
}

namespace {

// The parameter text that splitParameters turns back into exactly one
// argument holding text (an empty text gives one empty argument).
std::string oneArgument(std::string_view text) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote itself escaped.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  out += '"';
  return out;
}

}  // namespace

ZTEXPORT LONG ztsStartEditor(HWND hwndOwner, PCSZ pszEditor, PCSZ pszFile, ULONG ulSessionKind, ULONG idErrorText,
                             ULONG idCaption, HAB hab, HMODULE hmod) try {
  std::string parameters = oneArgument(pszFile ? pszFile : "");
  return ztsStartProgram(hwndOwner, pszEditor, parameters.c_str(), ulSessionKind, idErrorText, idCaption, hab, hmod);
} catch (...) {
  return -1;
}
