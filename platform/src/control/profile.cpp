// Profiles over text files of sections, keys and escaped values.
#include "pm/profile.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "pm/dos.h"

namespace fs = std::filesystem;

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;
using Apps = std::vector<std::pair<std::string, Keys>>;

// One profile in memory, held as lists instead of maps so that applications and keys keep their
// order when written back. Handles opened on the same file share one Profile, which makes a write
// through one visible through the others.
struct Profile {
  fs::path file;  // empty: kept in memory only
  Apps apps;
};

// ---- the file format ----------------------------------------------------------

std::string escape(std::string_view s) {
  std::string out;
  for (const char ch : s) {
    const auto u = static_cast<unsigned char>(ch);
    switch (ch) {
      case '\\':
        out += "\\\\";
        break;
      case '=':
        out += "\\=";
        break;
      case '[':
        out += "\\[";
        break;
      case ']':
        out += "\\]";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (u < 32 || u == 127) {
          // Backslash, x, two digits and the closing zero.
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", u);
          out += hex;
        } else {
          out += ch;
        }
    }
  }
  return out;
}

// Gives -1 for a character that is no hex digit, which unescape takes as malformed.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads an escaped text up to an unescaped `stop` (or the end when stop is 0);
// `used` receives the characters taken, the stop excluded. Nullopt when malformed.
std::optional<std::string> unescape(std::string_view s, char stop, std::size_t& used) {
  std::string out;
  std::size_t i = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (stop != 0 && c == stop) break;
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character has nothing to escape.
    if (++i >= s.size()) return std::nullopt;
    switch (s[i]) {
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case '0':
        out += '\0';
        break;
      case 'x': {
        // Both digits are checked against the end of the text before they are read, so a cut-off
        // \x4 is malformed.
        const int hi = i + 1 < s.size() ? hexDigit(s[i + 1]) : -1;
        const int lo = i + 2 < s.size() ? hexDigit(s[i + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        // An escaped character without a meaning of its own stands for itself, which covers the
        // backslash, the equals sign and the brackets.
        out += s[i];
    }
  }
  // The text ran out before the required stop, as in a key line without an equals sign.
  if (stop != 0 && i >= s.size()) return std::nullopt;
  used = i;
  return out;
}

// Reads leniently: a key line that is malformed or stands before the first section is skipped and
// the rest still counts. When a key repeats within a section, the last value wins but keeps the
// first one's place.
Apps parse(std::string_view text) {
  Apps apps;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Accepts files with CR LF line ends. A carriage return that belongs to a value is written as
    // \r and is not touched here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';') continue;
    std::size_t used = 0;
    if (line[0] == '[') {
      if (auto name = unescape(line.substr(1), ']', used)) apps.emplace_back(std::move(*name), Keys{});
      continue;
    }
    if (apps.empty()) continue;
    auto key = unescape(line, '=', used);
    if (!key) continue;
    std::size_t rest = 0;
    auto value = unescape(line.substr(used + 1), 0, rest);
    if (!value) continue;
    Keys& keys = apps.back().second;
    auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == *key; });
    if (it != keys.end())
      it->second = std::move(*value);
    else
      keys.emplace_back(std::move(*key), std::move(*value));
  }
  return apps;
}

std::string format(const Apps& apps) {
  std::string text;
  for (const auto& [app, keys] : apps) {
    text += "[" + escape(app) + "]\n";
    for (const auto& [key, value] : keys) text += escape(key) + "=" + escape(value) + "\n";
    text += "\n";
  }
  return text;
}

// A file that doesn't exist counts as an empty profile and appears with the first save. False
// means that it exists but could not be opened.
bool load(Profile& profile) {
  std::error_code ec;
  if (!fs::exists(profile.file, ec)) return true;
  std::FILE* f = std::fopen(profile.file.c_str(), "rb");
  if (f == nullptr) return false;
  std::string text;
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  std::fclose(f);
  profile.apps = parse(text);
  return true;
}

// Profiles without a file succeed without writing. The whole profile is written each time, not
// just the changed key.
bool save(const Profile& profile) {
  if (profile.file.empty()) return true;
  return pm::dos::writeHostFileAtomically(profile.file, format(profile.apps)) == NO_ERROR;
}

// ---- national values ------------------------------------------------------------

std::pair<std::string, int> hostDateFormat() {
  std::string format = "%m/%d/%y";
  // Reads the locale named by the environment without changing the one the process uses.
  if (locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0))) {
    // Copied here because the text belongs to the locale object, which is freed next.
    if (const char* f = nl_langinfo_l(D_FMT, loc); f != nullptr && *f != '\0') format = f;
    freelocale(loc);
  }
  // %D is short for this format and would otherwise show neither order nor separator.
  if (format == "%D") format = "%m/%d/%y";
  std::string order;
  std::string separator;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    std::size_t j = i + 1;
    while (j < format.size() && std::strchr("EO-_0^#", format[j]) != nullptr) ++j;
    if (j >= format.size()) break;
    char c = format[j];
    // Variants of the day and year fields are folded together, so that the order consists of d, m
    // and y alone.
    if (c == 'e') c = 'd';
    if (c == 'Y') c = 'y';
    if ((c == 'd' || c == 'm' || c == 'y') && order.find(c) == std::string::npos) order += c;
    // The first character between two fields becomes the separator; later ones are ignored.
    if (separator.empty() && j + 1 < format.size() && format[j + 1] != '%') separator = format.substr(j + 1, 1);
    i = j;
  }
  if (separator.empty()) separator = "/";
  if (order.starts_with("dm")) return {separator, 1};
  if (order.starts_with("ym")) return {separator, 2};
  return {separator, 0};
}

// Holds the user and system profiles and the table of opened ones. Callers lock the mutex and keep
// it for as long as they use a Profile pointer or a value found through one, since a write or a
// close could invalidate it.
class Profiles {
 public:
  static Profiles& instance() {
    static Profiles profiles;
    return profiles;
  }

  std::mutex mutex;
  std::map<HINI, std::shared_ptr<Profile>> handles;
  std::shared_ptr<Profile> user = std::make_shared<Profile>();
  std::shared_ptr<Profile> system = std::make_shared<Profile>();
  // Counts up with each open, so the number of a closed handle isn't given to the next file.
  HINI next = 0x1000;

  // With the mutex held: the profiles a handle reads, in order.
  std::vector<Profile*> reading(HINI h) {
    if (h == HINI_PROFILE) return {user.get(), system.get()};
    if (Profile* p = writing(h)) return {p};
    return {};
  }
  // A write through HINI_PROFILE goes to the user profile and never changes the system one. Null
  // means an unknown handle.
  Profile* writing(HINI h) {
    if (h == HINI_PROFILE || h == HINI_USERPROFILE) return user.get();
    if (h == HINI_SYSTEMPROFILE) return system.get();
    auto it = handles.find(h);
    return it == handles.end() ? nullptr : it->second.get();
  }

  // Changes memory only; setNationalDate adds the save. The caller holds the mutex, except in the
  // constructor, where no other thread can have the object yet.
  void setNational(std::string_view separator, int order) {
    setValue(*system, "PM_National", "sDate", std::string(separator));
    setValue(*system, "PM_National", "iDate", std::to_string(order));
  }

  // Creates the application and the key when missing. Adding an application can move the list, so
  // iterators and pointers into p.apps must not be used after this call.
  static void setValue(Profile& p, const std::string& app, const std::string& key, std::string value) {
    auto a = std::find_if(p.apps.begin(), p.apps.end(), [&](const auto& x) { return x.first == app; });
    if (a == p.apps.end()) {
      p.apps.emplace_back(app, Keys{});
      a = std::prev(p.apps.end());
    }
    auto k = std::find_if(a->second.begin(), a->second.end(), [&](const auto& x) { return x.first == key; });
    if (k != a->second.end())
      k->second = std::move(value);
    else
      a->second.emplace_back(key, std::move(value));
  }

 private:
  // Date settings from the host's locale are there before any profile file is set.
  Profiles() {
    const auto [separator, order] = hostDateFormat();
    setNational(separator, order);
  }
};

const Keys* findApp(const Profile& p, std::string_view app) {
  for (const auto& [name, keys] : p.apps)
    if (name == app) return &keys;
  return nullptr;
}

// Goes through the profiles in order and returns the first match, comparing names with case. The
// pointer leads into the profile and holds until that profile changes.
const std::string* findValue(const std::vector<Profile*>& profiles, std::string_view app, std::string_view key) {
  for (const Profile* p : profiles)
    if (const Keys* keys = findApp(*p, app))
      for (const auto& [name, value] : *keys)
        if (name == key) return &value;
  return nullptr;
}

// The names of the applications (app null) or of one application's keys,
// each ended by a NUL, and one NUL more; nullopt when the application is missing.
std::optional<std::string> nameList(const std::vector<Profile*>& profiles, PCSZ app) {
  std::vector<std::string> names;
  bool found = app == nullptr;
  for (const Profile* p : profiles) {
    if (app == nullptr) {
      for (const auto& a : p->apps) names.push_back(a.first);
    } else if (const Keys* keys = findApp(*p, app)) {
      found = true;
      for (const auto& k : *keys) names.push_back(k.first);
    }
  }
  if (!found) return std::nullopt;
  std::string list;
  std::vector<std::string> seen;
  for (const auto& n : names) {
    if (std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
    seen.push_back(n);
    list += n;
    list += '\0';
  }
  list += '\0';
  return list;
}

}  // namespace

// The file itself need not exist, but its folder must. NULLHANDLE stands for each failure.
HINI PrfOpenProfile(HAB hab, PCSZ pszFileName) {
  (void)hab;
  if (pszFileName == nullptr) return NULLHANDLE;
  const auto host = pm::dos::hostPath(pszFileName);
  if (!host) return NULLHANDLE;
  std::error_code ec;
  if (fs::is_directory(*host, ec) || !fs::is_directory(host->parent_path(), ec)) return NULLHANDLE;
  // Different spellings of one path, links included, come down to the same text, which the search
  // for an already opened profile depends on.
  fs::path file = fs::weakly_canonical(*host, ec);
  if (ec || file.empty()) file = fs::absolute(*host).lexically_normal();
  auto& profiles = Profiles::instance();
  std::lock_guard lock(profiles.mutex);
  std::shared_ptr<Profile> profile;
  for (const auto& [h, p] : profiles.handles)
    if (p->file == file) profile = p;
  if (!profile) {
    profile = std::make_shared<Profile>();
    profile->file = file;
    // A file that can't be read gives no handle. An empty profile in its place would overwrite the
    // contents at the next write.
    if (!load(*profile)) return NULLHANDLE;
  }
  const HINI h = profiles.next++;
  profiles.handles[h] = std::move(profile);
  return h;
}

// The profile goes away with its last handle. Nothing is saved here because each write has saved
// already. The user and system profiles aren't in the table, so closing them gives FALSE.
BOOL PrfCloseProfile(HINI hini) {
  auto& profiles = Profiles::instance();
  std::lock_guard lock(profiles.mutex);
  return profiles.handles.erase(hini) ? TRUE : FALSE;
}

// Accepts leading blanks and a sign, then reads digits up to the first other character, so 12abc
// gives 12. Without a digit the default is returned.
LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault) {
  if (pszApp == nullptr || pszKey == nullptr) return sDefault;
  auto& profiles = Profiles::instance();
  std::lock_guard lock(profiles.mutex);
  const std::string* value = findValue(profiles.reading(hini), pszApp, pszKey);
  if (value == nullptr) return sDefault;
  std::size_t i = 0;
  while (i < value->size() && ((*value)[i] == ' ' || (*value)[i] == '\t')) ++i;
  bool negative = false;
  if (i < value->size() && ((*value)[i] == '-' || (*value)[i] == '+')) negative = (*value)[i++] == '-';
  if (i >= value->size() || (*value)[i] < '0' || (*value)[i] > '9') return sDefault;
  long long n = 0;
  for (; i < value->size() && (*value)[i] >= '0' && (*value)[i] <= '9'; ++i)
    n = std::min<long long>(n * 10 + ((*value)[i] - '0'), static_cast<long long>(INT32_MAX) + 1);
  n = negative ? -n : n;
  return static_cast<LONG>(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
}

// With a null application it lists the applications, with a null key the keys of one application;
// otherwise it copies one value. The default replaces a missing value but not a missing list.
ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer, ULONG cchBufferMax) {
  if (pBuffer == nullptr || cchBufferMax == 0) return 0;
  auto* out = static_cast<char*>(pBuffer);
  auto& profiles = Profiles::instance();
  std::lock_guard lock(profiles.mutex);
  const auto sources = profiles.reading(hini);
  std::string text;
  if (pszApp == nullptr || pszKey == nullptr) {
    auto list = nameList(sources, pszApp);
    if (!list) return 0;
    const ULONG n = std::min<ULONG>(static_cast<ULONG>(list->size()), cchBufferMax);
    std::memcpy(out, list->data(), n);
    // A list that was cut still ends in a zero byte, though the second one that marks its end may
    // be lost.
    if (n == cchBufferMax) out[n - 1] = '\0';
    return n;
  }
  if (const std::string* value = findValue(sources, pszApp, pszKey))
    text = *value;
  else if (pszDefault != nullptr)
    text = pszDefault;
  else
    return 0;
  // The value ends at its first zero byte.
  const std::size_t n = pm::dos::copyTerminated(text.c_str(), out, cchBufferMax);
  // The count includes the closing zero.
  return static_cast<ULONG>(n + 1);
}

BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData) {
  // Null data asks for deletion, whereas an empty string is stored as an empty value.
  if (pszData == nullptr) return PrfWriteProfileData(hini, pszApp, pszKey, nullptr, 0);
  return PrfWriteProfileData(hini, pszApp, pszKey, pszData, static_cast<ULONG>(std::strlen(pszData)));
}

// Gives the size in bytes of what a query would deliver: for lists with their closing zeros, for
// values just the stored bytes without a terminator.
BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, ULONG* pulReqLen) {
  if (pulReqLen == nullptr) return FALSE;
  auto& profiles = Profiles::instance();
  std::lock_guard lock(profiles.mutex);
  const auto sources = profiles.reading(hini);
  // Checked apart because nameList answers a request for applications even without profiles, with
  // a list of one zero byte.
  if (sources.empty()) return FALSE;
  if (pszApp == nullptr || pszKey == nullptr) {
    auto list = nameList(sources, pszApp);
    if (!list) return FALSE;
    *pulReqLen = static_cast<ULONG>(list->size());
    return TRUE;
  }
  const std::string* value = findValue(sources, pszApp, pszKey);
  if (value == nullptr) return FALSE;
  *pulReqLen = static_cast<ULONG>(value->size());
  return TRUE;
}

// Copies raw bytes, zeros included, and adds no terminator. When the buffer is too short, the
// first part is copied, the length tells how much, and the result is FALSE; PrfQueryProfileSize
// gives the full size.
BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, ULONG* pulBufferLength) {
  if (pszApp == nullptr || pszKey == nullptr || pulBufferLength == nullptr) return FALSE;
  auto& profiles = Profiles::instance();
  std::lock_guard lock(profiles.mutex);
  const std::string* value = findValue(profiles.reading(hini), pszApp, pszKey);
  if (value == nullptr) return FALSE;
  const ULONG n = std::min<ULONG>(static_cast<ULONG>(value->size()), *pulBufferLength);
  if (n > 0 && pBuffer == nullptr) return FALSE;
  if (n > 0) std::memcpy(pBuffer, value->data(), n);
  *pulBufferLength = n;
  return n == value->size() ? TRUE : FALSE;
}

// A null key deletes the application, null data deletes the key, and anything else sets the value.
// Deleting something that isn't there gives FALSE and writes nothing.
BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData, ULONG cchDataLength) {
  if (pszApp == nullptr) return FALSE;
  auto& profiles = Profiles::instance();
  std::lock_guard lock(profiles.mutex);
  Profile* p = profiles.writing(hini);
  if (p == nullptr) return FALSE;
  // A copy to go back to when the save fails, so that memory and file don't drift apart.
  const Apps before = p->apps;
  auto app = std::find_if(p->apps.begin(), p->apps.end(), [&](const auto& a) { return a.first == pszApp; });
  if (pszKey == nullptr) {  // delete the application
    if (app == p->apps.end()) return FALSE;
    p->apps.erase(app);
  } else if (pData == nullptr) {  // delete the key
    if (app == p->apps.end()) return FALSE;
    auto& keys = app->second;
    auto key = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == pszKey; });
    if (key == keys.end()) return FALSE;
    keys.erase(key);
    // An application doesn't outlive the deletion of its last key.
    if (keys.empty()) p->apps.erase(app);
  } else {
    Profiles::setValue(*p, pszApp, pszKey, std::string(static_cast<const char*>(pData), cchDataLength));
  }
  if (!save(*p)) {
    p->apps = before;
    return FALSE;
  }
  return TRUE;
}

namespace pm::prf {

// Puts a newly loaded profile in place of the user or system one; other handles are refused. An
// empty path gives a profile in memory only. What the old profile held in memory is not carried
// over, so setNationalDate has to come after this call.
bool setProfileFile(HINI which, const fs::path& hostFile) {
  auto& profiles = Profiles::instance();
  std::lock_guard lock(profiles.mutex);
  std::shared_ptr<Profile>* slot = which == HINI_USERPROFILE     ? &profiles.user
                                   : which == HINI_SYSTEMPROFILE ? &profiles.system
                                                                 : nullptr;
  if (slot == nullptr) return false;
  auto fresh = std::make_shared<Profile>();
  fresh->file = hostFile;
  // Loaded before the exchange, so a failure leaves the old profile in use.
  if (!hostFile.empty() && !load(*fresh)) return false;
  *slot = std::move(fresh);
  return true;
}

// The order uses the same numbers as hostDateFormat: 0 month first, 1 day first, 2 year first.
void setNationalDate(std::string_view separator, int order) {
  auto& profiles = Profiles::instance();
  std::lock_guard lock(profiles.mutex);
  profiles.setNational(separator, order);
  save(*profiles.system);
}

}  // namespace pm::prf
