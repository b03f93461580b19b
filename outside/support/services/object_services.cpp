// Classes by extension and display text, object names and paths, and the
// conditional cascade of popup menus.
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "pm/win.h"
#include "pm/win_controls.h"
#include "pm/text.h"
#include "workbench.h"
#include "zts_objects.h"

namespace {

using zts::bareExtension;
using zts::ClassConfig;
using zts::withoutMnemonic;
using zts::Workbench;
using zts::WorkbenchState;

constexpr std::size_t kPathMax = 259;

// Falls back to the class name when no display text is configured. The mnemonic is removed here
// just as byText removes it from the wanted text, so both sides compare in the same form.
std::string displayOf(const ClassConfig& c) { return withoutMnemonic(c.display.empty() ? c.name : c.display); }

// Runs f on the class that matches, under the workbench's lock.
template <typename Match, typename F>
auto withClass(Match match, F f) -> std::optional<decltype(f(std::declval<const ClassConfig&>()))> {
  // A missing workbench state and a search without a match both end as nullopt. The first match in
  // configuration order wins, and its result leaves by value, so no reference to the ClassConfig
  // outlives the lock.
  return Workbench::instance().with(
      [&](std::optional<WorkbenchState>& state) -> std::optional<decltype(f(std::declval<const ClassConfig&>()))> {
        if (!state) return std::nullopt;
        for (const auto& c : state->config.classes)
          if (match(c)) return f(c);
        return std::nullopt;
      });
}

auto byExtension(PCSZ pszExtension) {
  std::string wanted(bareExtension(pszExtension ? pszExtension : ""));
  // The wanted text is captured by value because the matcher runs after this function has
  // returned. An empty extension matches nothing, not even a class whose own extension is empty.
  return [wanted](const ClassConfig& c) { return !wanted.empty() && pm::text::equalsNoCase(c.extension, wanted); };
}

auto byText(PCSZ pszText) {
  std::string wanted = withoutMnemonic(pszText ? pszText : "");
  return [wanted](const ClassConfig& c) { return !wanted.empty() && pm::text::equalsNoCase(displayOf(c), wanted); };
}

LONG copyResult(const std::optional<std::string>& text, PSZ pszOut, ULONG cb) {
  if (!pszOut || cb == 0) return -1;
  pszOut[0] = '\0';
  // Text that does not fit is refused, not cut: with cb 4, "ABC" and its terminator fit, while
  // "ABCD" gives -1 and leaves an empty string.
  if (!text || text->size() >= cb) return -1;
  pm::text::copy({pszOut, cb}, *text);
  return 0;
}

bool badCharacter(unsigned char c) {
  // The range test comes first because strchr would also find a zero byte, at the end of its set.
  // Colon and backslash are left out, since ztsAnalyzePath treats them itself.
  return c < 0x20 || c == ' ' || c == 0x7F || std::strchr("<>|\"*?/", c) != nullptr;
}

}  // namespace

ZTEXPORT LONG ztsStripMnemonic(PCSZ pszIn, PSZ pszOut, ULONG cb) try {
  if (!pszOut || cb == 0) return 0;
  std::string text = withoutMnemonic(pszIn ? pszIn : "");
  // Unlike copyResult, this cuts the text to cb - 1 characters, and the returned length is that of
  // the cut text.
  if (text.size() >= cb) text.resize(cb - 1);
  pm::text::copy({pszOut, cb}, text);
  return static_cast<LONG>(text.size());
} catch (...) {
  return 0;
}

ZTEXPORT LONG ztsClassDisplayNameOfExtension(PCSZ pszExtension, PSZ pszOut, ULONG cb) try {
  return copyResult(withClass(byExtension(pszExtension), displayOf), pszOut, cb);
} catch (...) {
  return -1;
}

ZTEXPORT LONG ztsClassFileFlagByExtension(PCSZ pszExtension) try {
  // A class that is not found gives the same 0 as a class without the file flag.
  return withClass(byExtension(pszExtension), [](const ClassConfig& c) -> LONG { return c.file ? 1 : 0; }).value_or(0);
} catch (...) {
  return 0;
}

ZTEXPORT LONG ztsClassFileFlagByText(PCSZ pszText) try {
  return withClass(byText(pszText), [](const ClassConfig& c) -> LONG { return c.file ? 1 : 0; }).value_or(0);
} catch (...) {
  return 0;
}

ZTEXPORT LONG ztsClassExtensionOfText(PCSZ pszText, PSZ pszOut, ULONG cb) try {
  return copyResult(withClass(byText(pszText), [](const ClassConfig& c) { return pm::text::upper(c.extension); }),
                    pszOut, cb);
} catch (...) {
  return -1;
}

ZTEXPORT LONG ztsAnalyzePath(PCSZ pszName) try {
  if (!pszName || !*pszName) return ZTS_PATH_EMPTY;
  std::string_view name(pszName);
  if (name.size() > kPathMax) return ZTS_PATH_TOO_LONG;
  bool qualified = false;
  if (name.size() >= 2 && name[1] == ':') {
    const auto drive = static_cast<unsigned char>(name[0]);
    if (!std::isalpha(drive)) return ZTS_PATH_BAD_CHARACTER;
    // From here on the name has no drive, so "W:" alone lacks a file name, "W:A" counts as
    // qualified, and a further colon is a bad character.
    name.remove_prefix(2);
    qualified = true;
    if (name.empty()) return ZTS_PATH_NO_FILE_NAME;
  }
  for (unsigned char c : name)
    if (badCharacter(c) || c == ':') return ZTS_PATH_BAD_CHARACTER;
  if (name.starts_with('\\')) {
    qualified = true;
    // The leading backslash is taken off so that the loop does not see an empty first component.
    name.remove_prefix(1);
  }
  // Every component, directories and the file name, must be a name.
  while (true) {
    auto cut = name.find('\\');
    std::string_view part = name.substr(0, cut);
    // An empty component comes from a doubled backslash, a trailing one, or a lone "\".
    if (part.empty()) return ZTS_PATH_NO_FILE_NAME;
    // This refuses "." and ".." as well as names that merely begin with a dot.
    if (part.front() == '.') return ZTS_PATH_BAD_NAME;
    if (cut == std::string_view::npos) break;
    qualified = true;
    name.remove_prefix(cut + 1);
  }
  return qualified ? ZTS_PATH_QUALIFIED : ZTS_PATH_BARE;
} catch (...) {
  return -1;
}

ZTEXPORT LONG ztsMakeObjectPath(PCSZ pszName, PCSZ pszExtension, PSZ pszOut, ULONG cb) try {
  if (!pszOut || cb == 0) return -1;
  pszOut[0] = '\0';
  // Only a bare name may be joined to the folder; a null or empty name and one with a drive or
  // backslash stop here.
  if (ztsAnalyzePath(pszName) != ZTS_PATH_BARE) return -1;
  auto folder = Workbench::instance().with([&](std::optional<WorkbenchState>& state) -> std::optional<std::string> {
    if (!state) return std::nullopt;
    auto match = byExtension(pszExtension);
    for (const auto& c : state->config.classes) {
      if (!match(c)) continue;
      std::string_view dirs = c.directories;
      // Takes the first entry of the semicolon list that is not blank: " ; W:\OBJ ;X:\" gives
      // "W:\OBJ".
      while (!dirs.empty()) {
        auto cut = dirs.find(';');
        std::string dir(dirs.substr(0, cut));
        while (!dir.empty() && dir.back() == ' ') dir.pop_back();
        while (!dir.empty() && dir.front() == ' ') dir.erase(dir.begin());
        if (!dir.empty()) return dir;
        if (cut == std::string_view::npos) break;
        dirs.remove_prefix(cut + 1);
      }
      // Only the first class with this extension counts. When its list names no directory, the
      // working directory and then the root of the workbench drive are tried.
      break;
    }
    const auto& config = state->config;
    if (!config.workingDir.empty()) return config.workingDir;
    if (config.workbenchDrive) return std::string(1, config.workbenchDrive) + ":\\";
    return std::nullopt;
  });
  if (!folder) return -1;
  // back() needs a non-empty string, which holds because each branch above returns either a
  // non-empty folder or nullopt.
  if (folder->back() != '\\') *folder += '\\';
  return copyResult(*folder + pszName, pszOut, cb);
} catch (...) {
  return -1;
}

ZTEXPORT BOOL ztsMakeConditionalCascade(HWND hwndMenu, USHORT idSubmenu, USHORT idDefault) try {
  MENUITEM item{};
  if (!WinSendMsg(hwndMenu, MM_QUERYITEM, MPFROM2SHORT(idSubmenu, TRUE), MPFROMP(&item)) || !item.hwndSubMenu)
    return FALSE;
  MENUITEM inner{};
  // The default item must exist in the submenu itself, and this is checked before the style
  // changes, so a wrong id leaves the menu as it was.
  if (!WinSendMsg(item.hwndSubMenu, MM_QUERYITEM, MPFROM2SHORT(idDefault, FALSE), MPFROMP(&inner))) return FALSE;
  // The last argument is a mask, so the other style bits keep their values.
  WinSetWindowBits(item.hwndSubMenu, QWL_STYLE, MS_CONDITIONALCASCADE, MS_CONDITIONALCASCADE);
  WinSendMsg(item.hwndSubMenu, MM_SETDEFAULTITEMID, MPFROMSHORT(idDefault), nullptr);
  return TRUE;
} catch (...) {
  return FALSE;
}
