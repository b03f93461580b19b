// The version record every library of the project carries, and the ZTSUPORT
// services that read and format it.
//
// The record is RCDATA ZT_VERSION_RESOURCE of a module, made by the resource
// script include "zt_version.rc" beside this header:
//   #include "../../interfaces/zt_version.rc"     (from <library>/resources/)
#pragma once

#include "zt_version_ids.h"

#include "pm/base.h"
#include "pm/layout.h"

#pragma pack(push, 1)
// Byte-packed, little-endian.
typedef struct _ZtsVersionRecord {
  char achSignature[4];  // "ZTVR"
  USHORT usRecordSize;   // ZT_VERSION_RECORD_SIZE
  USHORT usMajor;
  USHORT usMinor;
  USHORT usPatch;
  USHORT usReserved;
} ZtsVersionRecord;
#pragma pack(pop)
ZT_LAYOUT(ZtsVersionRecord, ZT_VERSION_RECORD_SIZE);

// Results of ztsReadFileVersion.
inline constexpr LONG ZTS_VERSION_OK = 0;
inline constexpr LONG ZTS_VERSION_BAD_ARGUMENT = -1;
inline constexpr LONG ZTS_VERSION_NO_FILE = -2;  // no such file, or not a library of the system
inline constexpr LONG ZTS_VERSION_NONE = -4;     // the file carries no (valid) version record

// Smallest buffer ztsFormatVersion needs: "65535.65535.65535".
inline constexpr ULONG ZTS_VERSION_TEXT_MAX = 18;

extern "C" {
// Reads the version record of a program file: a library of the module
// directory (host path, or platform path of a mapped drive) or the running
// program itself (its platform path). The file is matched to its module by
// name ("libZTCOMMON.so" and "...\ZTCOMMON.DLL" are module ZTCOMMON); a
// module not loaded yet is loaded for the read and freed again, but only
// when it is that very file.
LONG ztsReadFileVersion(PCSZ pszFileName, ZtsVersionRecord* pRecord);
// "major.minor.patch" into pszOut. -> characters written (0 or more), or -1
// when the record is not valid or the text does not fit.
LONG ztsFormatVersion(const ZtsVersionRecord* pRecord, PSZ pszOut, ULONG cbOut);
}
