// ZTDBLDY: the record store that keeps object files.
//
// An object file holds one ObjHead record as its root; every list field of a
// record (an 8-byte list head) holds a chain of further records, nested to any
// depth. Records travel as byte images in caller-owned buffers, laid out by
// the record schema attached to the file (dblAttachSchema). A list is named by
// the byte offset of its head in the owning record's image.
//
// The store owns two parts of every image:
// - the 16-byte link block at offset 0: after a record was read, written or
//   appended through a buffer, its link block names that stored record (file
//   and record), so the buffer (or a byte copy of it) can be passed to the list
//   calls, dblUpdateRecord and dblDeleteRecord;
// - the 8-byte list heads: zero bytes for an empty list, otherwise a nonzero
//   value maintained by the store. Callers never interpret either.
//
// Durability: the changes made through a handle reach the file together, at
// dblClose, dblCopyFile, dblCheckFile, dblOpen and whenever another handle is
// used; a crash or kill at any moment leaves every file as of its last such
// point, never half-written.
//
// Every function may be called from any thread; calls are serialised inside.
// On failure a function returns its failure value and dblLastError() tells
// why (DBL_ERR_*).
#pragma once

#include <cstddef>

#include "pm/base.h"

// Handles, cursors, carried lists and record references are 32-bit values;
// 0 never names anything.
using DBLHANDLE = ULONG;  // an open object file
using DBLCURSOR = ULONG;  // a position while walking a list
using DBLLIST = ULONG;    // a detached copy of a list with all its nested records
using DBLREF = ULONG;     // a stored record (and its file)

// Open modes.
inline constexpr ULONG DBL_MODE_CREATE = 770;  // create a new, empty file (an existing one is replaced)
inline constexpr ULONG DBL_MODE_UPDATE = 258;  // open for update; created when missing
inline constexpr ULONG DBL_MODE_EXISTING = 2;  // open an existing file for reading and update
inline constexpr ULONG DBL_MODE_READONLY = 4;  // read only: every write is refused

// Sizes the store fixes.
inline constexpr ULONG DBL_LINK_SIZE = 16;     // link block at offset 0 of every record
inline constexpr ULONG DBL_LISTHEAD_SIZE = 8;  // one list head
inline constexpr ULONG DBL_HEADER_SIZE = 634;  // the root record (ObjHead)

// dblCheckFile results besides the access errors (which are the control
// program's error codes, e.g. 2 file not found, 5 access denied).
inline constexpr LONG DBL_CHECK_VALID = 0;
inline constexpr LONG DBL_CHECK_NOT_DBL = -1;

// Reasons reported by dblLastError().
inline constexpr ULONG DBL_OK = 0;
inline constexpr ULONG DBL_ERR_FILE_NOT_FOUND = 2;  // mode 2 or 4 on a missing file
inline constexpr ULONG DBL_ERR_ACCESS = 5;          // the host refused to open or write the file
inline constexpr ULONG DBL_ERR_BAD_MODE = 100;      // a mode other than the four above
inline constexpr ULONG DBL_ERR_NOT_DBL = 101;       // the file is not a valid object file, or is damaged
inline constexpr ULONG DBL_ERR_BAD_HANDLE = 102;    // unknown or closed handle, cursor, list or reference
inline constexpr ULONG DBL_ERR_BAD_RECORD = 103;    // the buffer does not name a stored record of an open file
inline constexpr ULONG DBL_ERR_READ_ONLY = 104;     // a write through a read-only handle
inline constexpr ULONG DBL_ERR_BAD_SIZE = 105;      // record size does not match the schema of its type
inline constexpr ULONG DBL_ERR_BAD_LIST = 106;      // the offset is not a list head of the record's type
inline constexpr ULONG DBL_ERR_UNKNOWN_TYPE = 107;  // no schema for the record's nType
inline constexpr ULONG DBL_ERR_BUFFER_SMALL = 108;  // the caller's buffer is smaller than the record
inline constexpr ULONG DBL_ERR_BAD_SCHEMA = 109;    // malformed schema, or one that contradicts the file's
inline constexpr ULONG DBL_ERR_NO_HEADER = 110;     // the file has no header yet
inline constexpr ULONG DBL_ERR_IO = 111;            // the file could not be read or written
inline constexpr ULONG DBL_ERR_IN_USE = 112;        // dblCopyFile onto a file that is open in the store

// Files. Names are platform paths (drive letter, backslashes).
// The third argument of dblOpen is reserved and must be 0.
ZTEXPORT DBLHANDLE dblOpen(PCSZ pszFileName, ULONG ulMode, ULONG ulReserved);
// Commits every change to the file and releases the handle, its cursors and references.
ZTEXPORT ULONG dblClose(DBLHANDLE hdbl);  // nonzero = closed
// 0 = valid object file, -1 = not a valid DBL file, other = access error code.
ZTEXPORT LONG dblCheckFile(PCSZ pszFileName);
// Byte-exact copy of an object file. The source holds every change made so far
// through any open handle; the destination is replaced atomically.
ZTEXPORT ULONG dblCopyFile(PCSZ pszDestination, PCSZ pszSource);  // 0 = copied

// Schema: the record layouts of a module's RCDATA 1 (the record-schema
// resource), kept in the file. dblAttachSchemaData takes the same bytes
// directly. 0 = success.
ZTEXPORT ULONG dblAttachSchema(HMODULE hmod, DBLHANDLE hdbl);
ZTEXPORT ULONG dblAttachSchemaData(const void* pbSchema, size_t cbSchema, DBLHANDLE hdbl);

// Header (the root ObjHead). dblReadHeader returns the bytes read (0 = failure);
// dblWriteHeader returns nonzero when written. Both leave the buffer naming
// the stored header, so it serves as the root for the list calls.
ZTEXPORT ULONG dblReadHeader(PVOID pBuffer, ULONG cbBuffer, DBLHANDLE hdbl);
ZTEXPORT ULONG dblWriteHeader(DBLHANDLE hdbl, PVOID pBuffer, ULONG cbBuffer);

// Walking a list: dblFirst gives a cursor (0 = empty list or failure);
// dblNext reads the next element into the buffer and returns the cursor to
// pass next time, 0 at the end. A cursor stays usable when the element last
// read is deleted; it is released when dblNext returns 0 or its file closes.
// A list whose order the file no longer holds (a damaged index) ends the walk
// with 0 and DBL_ERR_NOT_DBL: a walk always ends.
ZTEXPORT DBLCURSOR dblFirst(const void* pRecord, USHORT usListOffset);
ZTEXPORT DBLCURSOR dblNext(PVOID pBuffer, ULONG cbBuffer, DBLCURSOR cursor);

// Changing lists. Appending stores a copy as the last element (its own lists
// start empty) and leaves pRecord naming the new element; the owner's list
// head is refreshed. Each returns nonzero when done.
ZTEXPORT ULONG dblAppendRecord(PVOID pOwner, USHORT usListOffset, PVOID pRecord, ULONG cbRecord);
// Writes the image back; list heads and the link block stay the store's.
ZTEXPORT ULONG dblUpdateRecord(PVOID pRecord);
// The element last read into pRecord leaves its list, with everything nested in it.
ZTEXPORT ULONG dblDeleteRecord(PVOID pRecord);
// All elements of the list go, with everything nested in them.
ZTEXPORT ULONG dblClearList(PVOID pRecord, USHORT usListOffset);

// Carrying lists. dblGetList copies the list with all nested records (and the
// layouts of their types) out of the file, leaving the source unchanged; it
// returns 0 for an empty list or on failure. dblPutList appends the carried
// elements to the target list, also in another file, and always releases the
// carried list. dblFreeList releases a carried list that is not put.
ZTEXPORT DBLLIST dblGetList(const void* pRecord, USHORT usListOffset);
ZTEXPORT ULONG dblPutList(DBLLIST list, PVOID pRecord, USHORT usListOffset);
ZTEXPORT void dblFreeList(DBLLIST list);

// Record references: dblRecordRef names the stored record behind a buffer
// (valid while its file is open); dblRefHandle gives the file's handle and
// dblReadRef reads the record (bytes read, 0 = failure).
ZTEXPORT DBLREF dblRecordRef(const void* pRecord);
ZTEXPORT DBLHANDLE dblRefHandle(DBLREF ref);
ZTEXPORT ULONG dblReadRef(DBLREF ref, PVOID pBuffer, ULONG cbBuffer);

// The number of records the file holds, the header included, counted from
// the records themselves (not from any index), so that a caller that walked
// the file from its header can tell whether it met every record. Nonzero =
// counted. Two buffers whose link blocks hold the same bytes name the same
// stored record, so a walk can also tell a record it meets twice.
ZTEXPORT ULONG dblRecordCount(DBLHANDLE hdbl, ULONG* pcRecords);

// The reason for the calling thread's last failure (DBL_OK after a success).
ZTEXPORT ULONG dblLastError(void);
