// The notebook object model: record defaults, the style word, the reader of
// a notebook object file and the data-object link of a Notebook.
#pragma once

#include "dbl.h"
#include "notebook/model/nbk_records.h"

// Strings of ZTNBK used by the model.
#define NBK_STR_FILTER       2   // "*.NBK": its part after "*." is the class code
#define NBK_STR_INTERNAL     10  // "Internal (%s)"
#define NBK_STR_DEFAULT_FONT 28  // "10.Helv"
#define NBK_STR_ERROR_TITLE  39  // "Notebook Designer Error"
#define NBK_STR_NO_CLASS     90  // "Class name %s has not been defined in the VORN.INI file. ..."

#define NBK_CLASS_CODE    "NBK"
#define NBK_CLASS_PROCESS "PRC"
#define NBK_CLASS_DATAOBJ "DOB"

// Results of NbkReadObject.
#define NBK_READ_OK         0
#define NBK_READ_NOHEADER   1  // the header cannot be read
#define NBK_READ_NONOTEBOOK 2  // the header holds no Notebook record

// The nine colours in the order of the record.
#define NBK_COLOR_COUNT 9

// The data-object link as the designer keeps it: szName is the file name of
// an external data object or of the temporary file of an internal one (empty:
// no link), szPath the full path of that file, usLinkage 'E' or 'I'.
typedef struct _NBKDATALINK {
  CHAR szName[256];
  CHAR szPath[256];
  CHAR szDescription[64];
  USHORT usLinkage;
  ULONG fKeepStored;  // 1: the stored link could not be read; a save keeps it as it is
} NBKDATALINK, *PNBKDATALINK;

extern "C" {

// Zeroes both buffers and sets the defaults of a new object; the font name
// comes from string 28 of hmod ("10.Helv" should the string be missing).
void NbkResetDefaults(HMODULE hmod, ObjHead* pHead, Notebook* pNbk);

// The notebook style bits the record's style fields stand for.
ULONG NbkStyleWord(const Notebook* pNbk);

// The i-th colour field (0 to 8, in the order of the record) of a Notebook.
LONG NbkGetColor(const Notebook* pNbk, ULONG i);
void NbkSetColor(Notebook* pNbk, ULONG i, LONG lColor);

// Reads the header and the Notebook of an open notebook object file. pNbk is
// zero-filled unless a Notebook was found.
LONG NbkReadObject(DBLHANDLE hdbl, ObjHead* pHead, Notebook* pNbk);

// The labels a save gives the header: for an external object the file-name
// part of pszExternalFile up to its first ".", else "Internal (NBK)".
void NbkSetHeaderLabels(HMODULE hmod, ObjHead* pHead, BOOL fExternal, PCSZ pszExternalFile);

// "Internal (%s)" of string 10 filled with a class code.
void NbkInternalName(HMODULE hmod, PCSZ pszCode, PSZ pszOut, ULONG cbOut);

// Reads the data-object link of a stored Notebook into pLink. An internal
// data object is carried into a new temporary file named by szPath. 0 = no
// link or read; negative = the internal object could not be carried (the
// failure was reported; a class missing from the class table is reported
// with string 90 and sets fKeepStored).
LONG NbkLoadDataLink(HMODULE hmod, const Notebook* pNbk, PNBKDATALINK pLink);

// Writes the data-object link into the stored Notebook's lReservedList (left
// as it is when fKeepStored is set): the
// list is emptied, then, when szName is not empty, filled with a pseudo
// Process and its Step. An internal object's record tree is carried from the
// file szPath into the Step; the file stays. 1 = written; 0 = no link;
// negative = the record store failed (reported).
LONG NbkWriteDataLink(HMODULE hmod, Notebook* pNbk, const NBKDATALINK* pLink);

}  // extern "C"
