// Records that every object file shares: ObjHead, Step, Process and Browser.
//
// Records are byte-packed and little-endian with fixed-width, zero-terminated
// strings. Every record begins with the record store's 16-byte link block
// (DBLLINK), nType and lRecID; list fields are the store's 8-byte list heads
// (DBLLISTHEAD; DBLLIST in dbl.h is the store's handle of a carried list).
// The system never reads or writes link blocks and list heads itself.
//
// Each record's fields are described once, by an X-macro (ZT_FIELDS_<record>):
// the struct is checked against it field by field, and the record-schema
// resource is produced from it (records/schema.h).
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "pm/base.h"
#include "pm/layout.h"
#include "pm/text.h"

#pragma pack(push, 1)

typedef struct _DBLLINK {
  ULONG aul[4];
} DBLLINK;
ZT_LAYOUT(DBLLINK, 16);

typedef struct _DBLLISTHEAD {
  ULONG aul[2];
} DBLLISTHEAD;
ZT_LAYOUT(DBLLISTHEAD, 8);

#pragma pack(pop)

// Record type numbers.
#define ZT_TYPE_OBJHEAD       1
#define ZT_TYPE_STEP          2
#define ZT_TYPE_PROCESS       3
#define ZT_TYPE_BROWSER       4
#define ZT_TYPE_CONTAINER     13
#define ZT_TYPE_VIEWINFO      14
#define ZT_TYPE_CONTAINERITEM 15
#define ZT_TYPE_NOTEBOOK      16
#define ZT_TYPE_PAGE          17
#define ZT_TYPE_DETAILCOLUMN  27
#define ZT_TYPE_DRAGDROPINFO  28
#define ZT_TYPE_RMFDATA       29
#define ZT_TYPE_TYPEDATA      30

// Field kinds of the descriptions. Each X-macro entry is
//   X(arg, KIND, name, offset, width)
// with width the string width (0 for the other kinds); `arg` is passed
// through unchanged so that a check can name the struct.
#define ZT_FK_LINK   LINK
#define ZT_FK_LIST   LIST
#define ZT_FK_CHAR   CHAR
#define ZT_FK_SHORT  SHORT
#define ZT_FK_LONG   LONG
#define ZT_FK_STRING STRING

// Byte size of a field of a kind.
#define ZT_FIELD_SIZE_LINK(w)   16
#define ZT_FIELD_SIZE_LIST(w)   8
#define ZT_FIELD_SIZE_CHAR(w)   1
#define ZT_FIELD_SIZE_SHORT(w)  2
#define ZT_FIELD_SIZE_LONG(w)   4
#define ZT_FIELD_SIZE_STRING(w) (w)

// One field of a struct checked against its description: offset and size.
#define ZT_CHECK_FIELD(T, KIND, name, off, width) \
  ZT_OFFSET(T, name, off);                        \
  static_assert(sizeof(T::name) == ZT_FIELD_SIZE_##KIND(width), #T "::" #name " has the wrong size");

// ZT_CHECK_RECORD(T, FIELDS, size): every field of the description is where
// the struct has it, with its size, and the struct has the record's size.
#define ZT_CHECK_RECORD(T, FIELDS, size) \
  FIELDS(ZT_CHECK_FIELD, T)              \
  ZT_LAYOUT(T, size)

// The common prefix of every record.
#define ZT_FIELDS_PREFIX(X, a) \
  X(a, LINK, lLink, 0, 0)      \
  X(a, SHORT, nType, 16, 0)    \
  X(a, LONG, lRecID, 18, 0)

#define ZT_FIELDS_OBJHEAD(X, a)             \
  ZT_FIELDS_PREFIX(X, a)                    \
  X(a, STRING, szVersion, 22, 4)            \
  X(a, STRING, szStructureVersion, 26, 10)  \
  X(a, STRING, szDescription, 36, 64)       \
  X(a, STRING, szLabel, 100, 32)            \
  X(a, LIST, lChildList, 132, 0)            \
  X(a, LIST, lWorklist1, 140, 0)            \
  X(a, LIST, lEditList, 148, 0)             \
  X(a, LIST, lPasteList, 156, 0)            \
  X(a, SHORT, fIncomplete, 164, 0)          \
  X(a, STRING, szObjectName, 166, 128)      \
  X(a, STRING, szAuthor, 294, 64)           \
  X(a, STRING, szCreationTime, 358, 64)     \
  X(a, STRING, szModificationTime, 422, 64) \
  X(a, STRING, szUserVersionID, 486, 64)    \
  X(a, SHORT, nReserved1, 550, 0)           \
  X(a, SHORT, nReserved2, 552, 0)           \
  X(a, LONG, lReserved1, 554, 0)            \
  X(a, LONG, lReserved2, 558, 0)            \
  X(a, STRING, szReserved, 562, 64)         \
  X(a, LIST, lReservedList, 626, 0)

// Offsets 0 to 576 are shared by Step and Process.
#define ZT_FIELDS_OBJREF(X, a)                       \
  ZT_FIELDS_PREFIX(X, a)                             \
  X(a, STRING, szStructureVersion, 22, 10)           \
  X(a, CHAR, cContainment, 32, 0)                    \
  X(a, STRING, szClassName, 33, 64)                  \
  X(a, STRING, szQualifiedRequirementsFile, 97, 256) \
  X(a, STRING, szRequirementsFile, 353, 64)          \
  X(a, STRING, szKnowledgeBase, 417, 64)             \
  X(a, STRING, szDescription, 481, 64)               \
  X(a, STRING, szLabel, 545, 32)

#define ZT_FIELDS_STEP(X, a)        \
  ZT_FIELDS_OBJREF(X, a)            \
  X(a, LIST, lChildList, 577, 0)    \
  X(a, SHORT, nReserved1, 585, 0)   \
  X(a, SHORT, nReserved2, 587, 0)   \
  X(a, LONG, lReserved1, 589, 0)    \
  X(a, LONG, lReserved2, 593, 0)    \
  X(a, STRING, szReserved, 597, 64) \
  X(a, LIST, lReservedList, 661, 0)

#define ZT_FIELDS_PROCESS(X, a)        \
  ZT_FIELDS_OBJREF(X, a)               \
  X(a, SHORT, fSeparateThread, 577, 0) \
  X(a, SHORT, fPseudoProcess, 579, 0)  \
  X(a, SHORT, fGenerateSimple, 581, 0) \
  X(a, SHORT, nStepCount, 583, 0)      \
  X(a, LIST, lChildList, 585, 0)       \
  X(a, LIST, lWorklist, 593, 0)        \
  X(a, SHORT, nReserved1, 601, 0)      \
  X(a, SHORT, nReserved2, 603, 0)      \
  X(a, LONG, lReserved1, 605, 0)       \
  X(a, LONG, lReserved2, 609, 0)       \
  X(a, STRING, szReserved, 613, 64)    \
  X(a, LIST, lReservedList, 677, 0)

#define ZT_FIELDS_BROWSER(X, a)            \
  ZT_FIELDS_PREFIX(X, a)                   \
  X(a, STRING, szStructureVersion, 22, 10) \
  X(a, STRING, szMessage, 32, 64)          \
  X(a, SHORT, nLinkType, 96, 0)            \
  X(a, SHORT, nMessageType, 98, 0)         \
  X(a, LIST, lChildList, 100, 0)           \
  X(a, SHORT, nReserved1, 108, 0)          \
  X(a, SHORT, nReserved2, 110, 0)          \
  X(a, LONG, lReserved1, 112, 0)           \
  X(a, LONG, lReserved2, 116, 0)           \
  X(a, STRING, szReserved, 120, 64)        \
  X(a, LIST, lReservedList, 184, 0)

// Declaring a struct member from a description entry.
#define ZT_MEMBER_LINK(name, w)                      DBLLINK name;
#define ZT_MEMBER_LIST(name, w)                      DBLLISTHEAD name;
#define ZT_MEMBER_CHAR(name, w)                      CHAR name;
#define ZT_MEMBER_SHORT(name, w)                     SHORT name;
#define ZT_MEMBER_LONG(name, w)                      LONG name;
#define ZT_MEMBER_STRING(name, w)                    CHAR name[w];
#define ZT_DECLARE_MEMBER(a, KIND, name, off, width) ZT_MEMBER_##KIND(name, width)

#pragma pack(push, 1)

typedef struct _ObjHead {
  ZT_FIELDS_OBJHEAD(ZT_DECLARE_MEMBER, _)
} ObjHead;

typedef struct _Step {
  ZT_FIELDS_STEP(ZT_DECLARE_MEMBER, _)
} Step;

typedef struct _Process {
  ZT_FIELDS_PROCESS(ZT_DECLARE_MEMBER, _)
} Process;

typedef struct _Browser {
  ZT_FIELDS_BROWSER(ZT_DECLARE_MEMBER, _)
} Browser;

#pragma pack(pop)

ZT_CHECK_RECORD(ObjHead, ZT_FIELDS_OBJHEAD, 634);
ZT_CHECK_RECORD(Step, ZT_FIELDS_STEP, 669);
ZT_CHECK_RECORD(Process, ZT_FIELDS_PROCESS, 685);
ZT_CHECK_RECORD(Browser, ZT_FIELDS_BROWSER, 192);

// Browser.nLinkType and Browser.nMessageType values.
#define ZT_LINK_NONE    0
#define ZT_LINK_PROCESS 1
#define ZT_LINK_PSEUDO  2
#define ZT_MSG_OWN      0
#define ZT_MSG_USER     1
#define ZT_MSG_KEEP     2  // left unchanged by the message browser

// Step.cContainment / Process.cContainment.
#define ZT_CONTAINMENT_EXTERNAL 'E'
#define ZT_CONTAINMENT_INTERNAL 'I'

// The szStructureVersion of headers written for temporary files of internal objects.
#define ZT_TEMP_HEADER_VERSION "1.000.000"

// Bounded, terminated copy into a fixed-width string field: at most width-1
// characters, zero-filled behind the text. A null source empties the field.
inline void ztSetField(char* pszField, size_t cbField, const char* pszSource) {
  if (cbField == 0) return;
  const size_t cch = pszSource == nullptr ? 0 : strnlen(pszSource, cbField - 1);
  pm::text::copy({pszField, cbField}, {pszSource, cch});
}

template <size_t N>
inline void ztSetField(char (&szField)[N], const char* pszSource) {
  ztSetField(szField, N, pszSource);
}

template <size_t N>
inline void ztSetField(char (&szField)[N], std::string_view text) {
  static_assert(N > 0);
  pm::text::copy(szField, text);
}

// The text of a fixed-width string field read from a file: it ends at the
// first zero byte or at the field's width, whichever comes first.
inline std::string_view ztFieldText(const char* pszField, size_t cbField) {
  size_t cch = 0;
  while (cch < cbField && pszField[cch] != '\0') ++cch;
  return std::string_view(pszField, cch);
}

template <size_t N>
inline std::string_view ztFieldText(const char (&szField)[N]) {
  return ztFieldText(szField, N);
}

// Forces the terminator of a field read from a file, so that C string
// functions can be used on it afterwards.
template <size_t N>
inline void ztTerminateField(char (&szField)[N]) {
  static_assert(N > 0);
  szField[N - 1] = '\0';
}

// The header written for the temporary file of an internal object: nType 1,
// the given record id, szStructureVersion "1.000.000", the using Step's
// description, fIncomplete 0, and every other byte zero.
inline void ztInitTempHeader(ObjHead* pHead, LONG lRecID, const char* pszDescription) {
  std::memset(pHead, 0, sizeof(ObjHead));
  pHead->nType = ZT_TYPE_OBJHEAD;
  pHead->lRecID = lRecID;
  ztSetField(pHead->szStructureVersion, sizeof pHead->szStructureVersion, ZT_TEMP_HEADER_VERSION);
  ztSetField(pHead->szDescription, sizeof pHead->szDescription, pszDescription);
  pHead->fIncomplete = 0;
}
