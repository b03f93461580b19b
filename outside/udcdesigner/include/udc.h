// ZTUDC: the user-code designer of the class "UDC" (stand-in).
//
// A user-code object is an object file whose ObjHead carries the code in
// its lReservedList as UdcText records (type 50), each holding the next
// piece of the text. Entries by ordinal:
//   1 the object-designer window, editing the description and the code
//   4 ztBuildChildTree   a user-code object uses no other object
//   5 ztUdcStoreCode     replaces the object's code
//   6 ztUdcQueryCode     reads it
//   7 ztUdcCreateObject  makes a new user-code object
#pragma once

#include <optional>
#include <string>

#include "pm/base.h"

inline constexpr USHORT UDC_TYPE_TEXT = 50;
inline constexpr ULONG UDC_ORD_QUERY_CODE = 6;
inline constexpr ULONG UDC_ORD_CREATE_OBJECT = 7;

// 0 = stored; -1 = the object file cannot be opened or is no object file;
// -2 = the code could not be written; -3 = the file is an object of another
// class (it holds a main record or records other than code).
ZTEXPORT LONG ztUdcStoreCode(PCSZ pszCode, PCSZ pszObjectFile);
// The length of the object's code; when cbOut exceeds it, the code is copied
// into pszOut with its terminator. -1 = the object cannot be read.
ZTEXPORT LONG ztUdcQueryCode(PCSZ pszObjectFile, PSZ pszOut, ULONG cbOut);
// Creates (or replaces) a user-code object with that description and code.
// 0 = done, -1 = failure.
ZTEXPORT LONG ztUdcCreateObject(PCSZ pszObjectFile, PCSZ pszDescription, PCSZ pszCode);

namespace udc {
// The object's code, or nothing when it cannot be read.
__attribute__((visibility("default"))) std::optional<std::string> readCode(const std::string& objectFile);
}  // namespace udc
