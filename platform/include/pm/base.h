// Base types of the platform stand-in.
//
// The system was written for a 32-bit platform: handles, atoms and the pointer
// slots inside its shared blocks are 32-bit values. Message parameters stay
// pointer-sized because they carry block addresses.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = std::uint32_t;
using APIRET = ULONG;

using PSZ = char*;
using PCSZ = const char*;
using PVOID = void*;
using PPVOID = void**;

// Handles are 32-bit table indices, never addresses.
using LHANDLE = ULONG;
using HWND = LHANDLE;
using HMODULE = LHANDLE;
using HAB = LHANDLE;
using HMQ = LHANDLE;
using HATOMTBL = LHANDLE;
using ATOM = ULONG;
using HPOINTER = LHANDLE;
using HBITMAP = LHANDLE;
using HPS = LHANDLE;
using HDIR = LHANDLE;
using HFILE = LHANDLE;
using HINI = LHANDLE;
using HLIB = LHANDLE;

// Message parameters and results carry block addresses: pointer-sized.
using MPARAM = void*;
using MRESULT = void*;
using ULONG_MSG = ULONG;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
inline constexpr APIRET NO_ERROR = 0;
inline constexpr LHANDLE NULLHANDLE = 0;

// Building and taking apart message parameters.
inline MPARAM MPFROMLONG(std::uintptr_t v) { return reinterpret_cast<MPARAM>(v); }
inline MPARAM MPFROMP(const void* p) { return const_cast<void*>(p); }
inline MPARAM MPFROMSHORT(USHORT s) { return MPFROMLONG(s); }
inline MPARAM MPFROM2SHORT(USHORT lo, USHORT hi) {
  return MPFROMLONG(static_cast<std::uintptr_t>(lo) | (static_cast<std::uintptr_t>(hi) << 16));
}
inline ULONG LONGFROMMP(MPARAM mp) { return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mp)); }
inline void* PVOIDFROMMP(MPARAM mp) { return mp; }
inline USHORT SHORT1FROMMP(MPARAM mp) { return static_cast<USHORT>(LONGFROMMP(mp) & 0xFFFF); }
inline USHORT SHORT2FROMMP(MPARAM mp) { return static_cast<USHORT>(LONGFROMMP(mp) >> 16); }
inline MRESULT MRFROMLONG(std::uintptr_t v) { return reinterpret_cast<MRESULT>(v); }
inline MRESULT MRFROMP(const void* p) { return const_cast<void*>(p); }
inline MRESULT MRFROMSHORT(USHORT s) { return MRFROMLONG(s); }
inline ULONG LONGFROMMR(MRESULT mr) { return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(mr)); }
inline USHORT SHORT1FROMMR(MRESULT mr) { return static_cast<USHORT>(LONGFROMMR(mr) & 0xFFFF); }

// Exported entry points of the system's libraries use C linkage so that
// DosQueryProcAddr can find them by name and by ordinal.
#define ZTEXPORT extern "C" __attribute__((visibility("default")))
