// The control program of the platform stand-in: drives, paths, files,
// directory search, processes and sessions.
//
// Paths inside the system are the platform's own: a drive letter, a colon and
// backslashes ("D:\PROJ\MAIN.CNR"), "/" accepted as a separator on input,
// at most CCHMAXPATH - 1 characters, names compared without regard to case.
// Each drive letter maps to a host folder; only this layer turns platform
// paths into host paths (pm::dos::hostPath). Every component is looked up
// on the host without regard to case; names created keep the case given.
//
// Host files and the platform's attributes:
//   directory  - a host directory;
//   read-only  - a host file its owner may not write;
//   hidden     - a host name that begins with "." (other than "." and "..");
//   system     - a host entry that is neither a regular file nor a directory
//                (device, socket, pipe);
//   archived   - never reported (the host keeps no such mark).
// Directory searches list "." and ".." in every directory but a drive's root.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pm/base.h"
#include "pm/layout.h"
#include "pm/memory.h"

using PCHAR = char*;

inline constexpr ULONG CCHMAXPATH = 260;
inline constexpr ULONG CCHMAXPATHCOMP = 256;

// Error numbers of the control program.
inline constexpr APIRET ERROR_INVALID_FUNCTION = 1;
inline constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
inline constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
inline constexpr APIRET ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr APIRET ERROR_ACCESS_DENIED = 5;
inline constexpr APIRET ERROR_INVALID_HANDLE = 6;
inline constexpr APIRET ERROR_INVALID_DRIVE = 15;
inline constexpr APIRET ERROR_CURRENT_DIRECTORY = 16;
inline constexpr APIRET ERROR_NOT_SAME_DEVICE = 17;
inline constexpr APIRET ERROR_NO_MORE_FILES = 18;
inline constexpr APIRET ERROR_NOT_READY = 21;
inline constexpr APIRET ERROR_WRITE_FAULT = 29;
inline constexpr APIRET ERROR_READ_FAULT = 30;
inline constexpr APIRET ERROR_SHARING_VIOLATION = 32;
inline constexpr APIRET ERROR_FILE_EXISTS = 80;
inline constexpr APIRET ERROR_OPEN_FAILED = 110;
inline constexpr APIRET ERROR_BUFFER_OVERFLOW = 111;
inline constexpr APIRET ERROR_DISK_FULL = 112;
inline constexpr APIRET ERROR_NO_MORE_SEARCH_HANDLES = 113;
inline constexpr APIRET ERROR_INVALID_NAME = 123;
inline constexpr APIRET ERROR_INVALID_LEVEL = 124;
inline constexpr APIRET ERROR_NEGATIVE_SEEK = 131;
inline constexpr APIRET ERROR_BAD_EXE_FORMAT = 193;
inline constexpr APIRET ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr APIRET ERROR_NO_CHILD_PROCESS = 128;
inline constexpr APIRET ERROR_CHILD_NOT_COMPLETE = 129;

// File attributes; MUST_HAVE_* in the high byte of a search's attribute word.
inline constexpr ULONG FILE_NORMAL = 0x0000;
inline constexpr ULONG FILE_READONLY = 0x0001;
inline constexpr ULONG FILE_HIDDEN = 0x0002;
inline constexpr ULONG FILE_SYSTEM = 0x0004;
inline constexpr ULONG FILE_DIRECTORY = 0x0010;
inline constexpr ULONG FILE_ARCHIVED = 0x0020;
inline constexpr ULONG MUST_HAVE_READONLY = FILE_READONLY << 8;
inline constexpr ULONG MUST_HAVE_HIDDEN = FILE_HIDDEN << 8;
inline constexpr ULONG MUST_HAVE_SYSTEM = FILE_SYSTEM << 8;
inline constexpr ULONG MUST_HAVE_DIRECTORY = FILE_DIRECTORY << 8;
inline constexpr ULONG MUST_HAVE_ARCHIVED = FILE_ARCHIVED << 8;

// Directory search.
inline constexpr HDIR HDIR_SYSTEM = 1;
inline constexpr HDIR HDIR_CREATE = 0xFFFFFFFFu;
inline constexpr ULONG FIL_STANDARD = 1;
inline constexpr ULONG FIL_QUERYFULLNAME = 5;

// DosOpen: what to do when the file exists (low nibble) or is new (high nibble).
inline constexpr ULONG OPEN_ACTION_FAIL_IF_EXISTS = 0x0000;
inline constexpr ULONG OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
inline constexpr ULONG OPEN_ACTION_REPLACE_IF_EXISTS = 0x0002;
inline constexpr ULONG OPEN_ACTION_FAIL_IF_NEW = 0x0000;
inline constexpr ULONG OPEN_ACTION_CREATE_IF_NEW = 0x0010;
// DosOpen: access and sharing.
inline constexpr ULONG OPEN_ACCESS_READONLY = 0x0000;
inline constexpr ULONG OPEN_ACCESS_WRITEONLY = 0x0001;
inline constexpr ULONG OPEN_ACCESS_READWRITE = 0x0002;
inline constexpr ULONG OPEN_SHARE_DENYREADWRITE = 0x0010;
inline constexpr ULONG OPEN_SHARE_DENYWRITE = 0x0020;
inline constexpr ULONG OPEN_SHARE_DENYREAD = 0x0030;
inline constexpr ULONG OPEN_SHARE_DENYNONE = 0x0040;
inline constexpr ULONG OPEN_FLAGS_NOINHERIT = 0x0080;
inline constexpr ULONG OPEN_FLAGS_SEQUENTIAL = 0x0100;
inline constexpr ULONG OPEN_FLAGS_FAIL_ON_ERROR = 0x2000;
inline constexpr ULONG OPEN_FLAGS_WRITE_THROUGH = 0x4000;
// DosOpen: the action taken.
inline constexpr ULONG FILE_EXISTED = 1;
inline constexpr ULONG FILE_CREATED = 2;
inline constexpr ULONG FILE_TRUNCATED = 3;

// DosSetFilePtr methods.
inline constexpr ULONG FILE_BEGIN = 0;
inline constexpr ULONG FILE_CURRENT = 1;
inline constexpr ULONG FILE_END = 2;

// DosCopy: replace an existing target.
inline constexpr ULONG DCPY_EXISTING = 0x0001;

#pragma pack(push, 1)
// Dates and times as the platform's file system keeps them.
struct FDATE {
  USHORT day : 5;
  USHORT month : 4;
  USHORT year : 7;  // years since 1980
};
struct FTIME {
  USHORT twosecs : 5;
  USHORT minutes : 6;
  USHORT hours : 5;
};

// One entry of a directory search (level FIL_STANDARD). Several entries in one
// buffer are chained by oNextEntryOffset (0 in the last).
struct FILEFINDBUF3 {
  ULONG oNextEntryOffset;
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
  UCHAR cchName;
  CHAR achName[CCHMAXPATHCOMP];
};

// File information (level FIL_STANDARD of DosQueryPathInfo/DosQueryFileInfo).
struct FILESTATUS3 {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
};
#pragma pack(pop)
ZT_LAYOUT(FDATE, 2);
ZT_LAYOUT(FTIME, 2);
ZT_LAYOUT(FILESTATUS3, 24);
ZT_OFFSET(FILEFINDBUF3, cchName, 28);
ZT_LAYOUT(FILEFINDBUF3, 285);
using PFILEFINDBUF3 = FILEFINDBUF3*;
using PFILESTATUS3 = FILESTATUS3*;

// Drives (1 = A:) and current directories. The current directory is given
// without drive and without its leading backslash ("PROJ\SUB"; "" at the root).
APIRET DosQueryCurrentDisk(ULONG* pdisknum, ULONG* plogical);
APIRET DosSetDefaultDisk(ULONG disknum);
APIRET DosQueryCurrentDir(ULONG disknum, PSZ pBuf, ULONG* pcbBuf);  // disknum 0 = current drive
APIRET DosSetCurrentDir(PCSZ pszDir);

// Directory search. At most pm::dos::kSearchLimit searches are open at once in
// a process; DosFindFirst with HDIR_CREATE beyond that fails with
// ERROR_NO_MORE_SEARCH_HANDLES until a search is closed (DosFindClose).
APIRET DosFindFirst(PCSZ pszFileSpec, HDIR* phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf, ULONG* pcFileNames,
                    ULONG ulInfoLevel);
APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, ULONG* pcFilenames);
APIRET DosFindClose(HDIR hDir);

// Files.
APIRET DosOpen(PCSZ pszFileName, HFILE* pHf, ULONG* pulAction, ULONG cbFile, ULONG ulAttribute, ULONG fsOpenFlags,
               ULONG fsOpenMode, PVOID peaop2);
APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, ULONG* pcbActual);
APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, ULONG* pcbActual);
APIRET DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, ULONG* pibActual);
APIRET DosSetFileSize(HFILE hFile, ULONG cbSize);
APIRET DosClose(HFILE hFile);
// Level FIL_STANDARD fills a FILESTATUS3; FIL_QUERYFULLNAME writes the fully
// qualified platform name (the file need not exist).
APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);
APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);
// Copies a file (or a directory tree); the target appears whole or not at all.
// An existing target is replaced only with DCPY_EXISTING (else ERROR_FILE_EXISTS).
APIRET DosCopy(PCSZ pszOld, PCSZ pszNew, ULONG ulOptions);
APIRET DosDelete(PCSZ pszFile);
APIRET DosMove(PCSZ pszOld, PCSZ pszNew);
APIRET DosCreateDir(PCSZ pszDirName, PVOID peaop2);
APIRET DosDeleteDir(PCSZ pszDir);

// Processes.
struct RESULTCODES {
  ULONG codeTerminate;  // 0 = ended normally; for an asynchronous start the process id
  ULONG codeResult;     // the exit code
};
inline constexpr ULONG EXEC_SYNC = 0;
inline constexpr ULONG EXEC_ASYNC = 1;

// Starts a program. pArg holds the program name, a NUL, the parameter text and
// two NULs; pEnv (or null) holds "NAME=value" strings each ended by a NUL, and
// one NUL more. On failure pObjname receives the program name.
APIRET DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, PCSZ pArg, PCSZ pEnv, RESULTCODES* pRes, PCSZ pName);

// The process information block. pib_pchcmd points to the program's own
// platform path, a NUL, the parameter text (empty) and a NUL.
struct PIB {
  ULONG pib_ulpid;
  ULONG pib_ulppid;
  HMODULE pib_hmte;  // no module handle for the executable itself: 0
  PCHAR pib_pchcmd;
  PCHAR pib_pchenv;
  ULONG pib_flstatus;
  ULONG pib_ultype;
};
struct TIB {
  ULONG tib_ordinal;  // thread number, 1 for the first thread that asked
};
APIRET DosGetInfoBlocks(TIB** pptib, PIB** pppib);

// Sessions. The session start record is the platform's 60-byte block; its
// pointer slots hold shared-arena references (strings allocated with
// DosAllocMem). PgmInputs is the parameter text, Environment a list of
// "NAME=value" strings as for DosExecPgm. The program starts independently,
// at once, and is not waited for. On failure ObjectBuffer receives the
// program name (at most ObjectBuffLen - 1 characters).
#pragma pack(push, 1)
struct STARTDATA {
  USHORT Length;
  USHORT Related;  // SSF_RELATED_*
  USHORT FgBg;     // SSF_FGBG_*
  USHORT TraceOpt;
  pm::Ptr32<CHAR> PgmTitle;
  pm::Ptr32<CHAR> PgmName;
  pm::Ptr32<CHAR> PgmInputs;
  pm::Ptr32<CHAR> TermQ;
  pm::Ptr32<CHAR> Environment;
  USHORT InheritOpt;
  USHORT SessionType;
  pm::Ptr32<CHAR> IconFile;
  ULONG PgmHandle;
  USHORT PgmControl;
  USHORT InitXPos;
  USHORT InitYPos;
  USHORT InitXSize;
  USHORT InitYSize;
  USHORT Reserved;
  pm::Ptr32<CHAR> ObjectBuffer;
  ULONG ObjectBuffLen;
};
#pragma pack(pop)
ZT_LAYOUT(STARTDATA, 60);
ZT_OFFSET(STARTDATA, PgmName, 12);
ZT_OFFSET(STARTDATA, InheritOpt, 28);
ZT_OFFSET(STARTDATA, InitXPos, 42);
ZT_OFFSET(STARTDATA, ObjectBuffer, 52);
using PSTARTDATA = STARTDATA*;
inline constexpr USHORT SSF_RELATED_INDEPENDENT = 0;
inline constexpr USHORT SSF_RELATED_CHILD = 1;
inline constexpr USHORT SSF_FGBG_FORE = 0;
inline constexpr USHORT SSF_FGBG_BACK = 1;
inline constexpr USHORT SSF_TRACEOPT_NONE = 0;
APIRET DosStartSession(const STARTDATA* psd, ULONG* pidSession, ULONG* ppid);

namespace pm::dos {

// ---- drive map --------------------------------------------------------------
// The environment variable through which a started program receives the drive
// map: lines "X=host folder" separated by "\n" (host folders holding a newline
// cannot be mapped). A process that finds it at start takes its drives from it;
// otherwise drive C: maps to the host's root "/". The current drive and
// directory start as the host's working directory seen through the map.
// An opened workbench maps the drives of its configuration (ZTSUPORT).
inline constexpr const char* kDriveMapVariable = "ZT_DRIVE_MAP";

// Maps drive letter (A-Z, either case) to a host folder, which must exist.
// The drive's current directory becomes its root.
APIRET mapDrive(char letter, const std::filesystem::path& hostFolder);
APIRET unmapDrive(char letter);
// Leaves no drive mapped (tests map what they need); the current drive becomes none.
void resetDrives();
std::optional<std::filesystem::path> driveRoot(char letter);
// A mapped drive marked not ready (a diskette drive without a diskette) stays
// present in DosQueryCurrentDisk's map, but cannot become current and refuses
// every path on it (searches, files, directories) with ERROR_NOT_READY.
// Mapping a drive makes it ready.
APIRET setDriveReady(char letter, bool ready);

// The map as kDriveMapVariable carries it.
std::string driveMapText();

// ---- directory search -------------------------------------------------------
inline constexpr std::size_t kSearchLimit = 256;
// Searches open now (DosFindFirst without its DosFindClose), so a leak shows.
std::size_t openSearches();

// ---- paths ------------------------------------------------------------------
// The fully qualified platform path ("D:\PROJ\MAIN.CNR") of a path relative to
// the current drive and directory, with "." and ".." applied and every
// existing component spelled as on the host. rc gets the error on failure.
std::optional<std::string> qualify(std::string_view platformPath, APIRET* rc = nullptr);
// The host path of a platform path (which need not exist; components that do
// not exist keep the case given).
std::optional<std::filesystem::path> hostPath(std::string_view platformPath, APIRET* rc = nullptr);
// The platform path of a host path under one of the mapped drives (the drive
// with the longest matching folder).
std::optional<std::string> platformPathOf(const std::filesystem::path& host);

// The platform's wildcard match, without regard to case: "*" any run of
// characters, "?" any one character; a pattern ending in ".*" also matches a
// name without a period, one ending in "." matches only such names.
bool matchesWildcard(std::string_view pattern, std::string_view name);

// ---- small C-runtime-style helpers taking platform paths --------------------
// fopen: modes as the C runtime's; "r", "w" and "a" without "b" give a text
// stream (CR LF read as LF, LF written as CR LF); "b" and update ("+") modes
// pass the bytes unchanged. Null (errno set) on failure.
std::FILE* openFile(std::string_view platformPath, const char* mode);
bool fileExists(std::string_view platformPath);  // a file or a directory
std::optional<std::uint64_t> fileSize(std::string_view platformPath);
// Copies at most size - 1 bytes of `text` and a zero into `out` (nothing
// when out is null or size is 0); -> the bytes copied.
std::size_t copyTerminated(std::string_view text, char* out, std::size_t size);
// Text with every CR LF folded to LF (a lone CR stays).
std::string foldCrLf(std::string_view bytes);
// Reads a whole text file, CR LF folded to LF.
APIRET readTextFile(std::string_view platformPath, std::string& text);
// Writes a whole file atomically: the old contents stay until the new are complete.
// Text is written with LF turned into CR LF; bytes as they stand.
APIRET writeTextFile(std::string_view platformPath, std::string_view text);
APIRET writeFileBytes(std::string_view platformPath, std::string_view bytes);
// Host-side helper used by every atomic writer of the stand-in: temporary
// sibling, flush to disk, rename over the target.
APIRET writeHostFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// Fault injection for tests: after `skip` more calls, the next `count` calls
// of DosOpen fail with ERROR_ACCESS_DENIED (failFileOpens), or of DosWrite
// write half of what they are given and report that count, as a full disk
// does (shortenFileWrites). (0, 0) switches it off.
void failFileOpens(std::uint32_t skip, std::uint32_t count);
void shortenFileWrites(std::uint32_t skip, std::uint32_t count);

// ---- processes ----------------------------------------------------------------
// The running program's own path as a platform path ("C:\...\ZTWB"), empty when
// no drive holds it. Tests may set another.
std::string programPath();
void setProgramPath(std::string platformPath);

// The parameter text is split into arguments by one rule: blanks and tabs
// separate arguments; double quotes group blanks into an argument and are
// removed ("" is an empty argument); a backslash before a double quote makes
// it a literal quote (2n backslashes and a quote give n backslashes and a
// grouping quote, 2n+1 give n backslashes and a literal quote); every other
// backslash is literal, so paths pass unchanged.
std::vector<std::string> splitParameters(std::string_view parameterText);

// How a platform program path becomes a host executable: the path is mapped
// through the drives (every component without regard to case); when it names
// an executable host file, that file runs. Otherwise, when the name ends in
// ".EXE", ".COM" or ".CMD", the executable in the same host folder whose name
// is the name without that ending (any case) runs: "X:\BIN\PMGENDY.EXE" runs
// host "<X:>/BIN/pmgendy".
std::optional<std::filesystem::path> executableFor(std::string_view programPath, APIRET* rc = nullptr);

struct StartOptions {
  std::string workingDirectory;          // platform path; empty = the current drive and directory
  bool wait = false;                     // wait for the end and report the exit code
  std::vector<std::string> environment;  // "NAME=value" added to (or replacing in) the inherited environment
};
struct StartResult {
  APIRET rc = NO_ERROR;
  int pid = 0;
  int exitCode = -1;  // with wait: the exit code, or 128 + signal number
};
// Starts a program directly (posix_spawn, never through a shell). argv[0] is
// the host executable's path; the child inherits the environment and gets the
// drive map in kDriveMapVariable.
StartResult startProgram(std::string_view programPath, std::string_view parameterText,
                         const StartOptions& options = {});
// Waits for a program started without wait; the exit code as above.
APIRET waitProgram(int pid, int* exitCode);

// Told of every program started (the window system's user driver journals
// them); null stops it.
using ProgramStartObserver = void (*)(std::string_view programPath, std::string_view parameterText,
                                      std::string_view workingDirectory, int pid);
void setProgramStartObserver(ProgramStartObserver observer);

// What one stat tells of a host file: which file it is (device, inode) and
// when it last changed. Two equal stamps of a settled file prove it
// unchanged in between: file times advance in clock ticks, so only a stamp
// whose times lie clearly before the moment it was taken is trusted.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::uint32_t mode = 0;
  std::int64_t modified = 0;  // ns
  std::int64_t changed = 0;   // ns; the status change time, which nothing sets back
  bool operator==(const FileStamp&) const = default;
  // The file's times lie at least a few clock ticks in the past.
  bool settled() const;
};
// The stamp of a host file; nothing when it cannot be stat'ed (errno tells why).
std::optional<FileStamp> stampOf(const std::filesystem::path& hostFile);

}  // namespace pm::dos
