// Profiles: initialisation files of applications, keys and values.
//
// A profile file is text, one section per application:
//
//   [ZTCommon]
//   MessageBrowserSortType=2
//
// Application names, keys and values are kept byte for byte: in names and
// values a backslash, "=", "[", "]", CR, LF, NUL and other control bytes are
// written as "\\", "\=", "\[", "\]", "\r", "\n", "\0" and "\xHH". Lines that
// begin with ";" are comments; lines that cannot be read are skipped (the rest
// of the file stays usable). Names are compared with regard to case, as the
// platform does. Every write goes to disk at once and atomically (a new file
// renamed over the old), so a crash never leaves half a profile.
//
// The user and the system profile live in memory unless a file is set for
// them. The system profile's application "PM_National" holds "sDate" (the date
// separator) and "iDate" (0 month-day-year, 1 day-month-year,
// 2 year-month-day), taken from the host's date format (LC_TIME) at first use.
#pragma once

#include <filesystem>
#include <string_view>

#include "pm/base.h"

inline constexpr HINI HINI_PROFILE = 0xFFFF0000u;  // the user profile, then the system profile
inline constexpr HINI HINI_USERPROFILE = 0xFFFF0001u;
inline constexpr HINI HINI_SYSTEMPROFILE = 0xFFFF0002u;

// Opens (or, at its first write, creates) the profile file with this platform
// path. Opening one file twice gives two handles on the same contents.
// NULLHANDLE when the path cannot name a file.
HINI PrfOpenProfile(HAB hab, PCSZ pszFileName);
BOOL PrfCloseProfile(HINI hini);

// The value read as a decimal number (leading blanks, a sign, the digits that
// follow); the default when the key is missing or holds no number.
LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault);
// Copies the value (or the default) with a terminating NUL, cut to the buffer;
// returns the bytes copied including the NUL. With a null key the names of
// the application's keys are copied, each ended by a NUL, and one NUL more;
// with a null application the names of the applications the same way.
ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer, ULONG cchBufferMax);
// Writes a value; a null value deletes the key, a null key the application.
BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);
// Binary values.
BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, ULONG* pulReqLen);
BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, ULONG* pulBufferLength);
BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData, ULONG cchDataLength);

namespace pm::prf {

// Keeps the user or system profile in this host file from now on (its
// contents are read at once); an empty path keeps it in memory again, empty.
bool setProfileFile(HINI which, const std::filesystem::path& hostFile);
// Sets the national date values of the system profile (tests, the workbench configuration).
void setNationalDate(std::string_view separator, int order);

}  // namespace pm::prf
