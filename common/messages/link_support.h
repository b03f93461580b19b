// Pieces that the object link dialog, the message browser and the
// components page share: object names and extensions, object descriptions,
// completion atoms and the start of a designer.
#pragma once

#include <string>
#include <string_view>

#include "pm/base.h"
#include "zts.h"
#include "ztsn.h"

// The text behind the last "." of the file-name part of a path ("" when the
// file name has none): W:\MY.APP\MENU1.MNU gives "MNU", W:\MY.APP\MENU1 "".
std::string ztObjectExtension(std::string_view path);

// The text behind the last backslash (or ":") of a path.
std::string ztFileNamePart(std::string_view path);

// How a linked object is named in the dialogs: string 118 "(Internal %s)"
// with the extension for an internal object, the file-name part otherwise.
std::string ztLinkShownName(HMODULE hmod, std::string_view path, char cLinkage);

// Reads the description of an object file's header (read only). False when
// the file cannot be opened or has no header (*pDescription is then empty).
bool ztReadObjectDescription(const std::string& path, std::string* pDescription);

// Reads and deletes a completion atom of the system atom table: the linkage
// letter, "#" and the object's path (at most 256 characters). False for atom
// 0 or a text without "#" behind its letter.
bool ztTakeCompletionAtom(ATOM atom, char* pcLinkage, std::string* pPath);

// Starts the designer of the class at index with a filled launch block: when
// the designer may start, it is marked in use and launched, and the mark is
// cleared again when the launch fails. True when the designer was started.
bool ztStartDesigner(LONG index, const DesignerLaunch* pBlock, PZTSSYSINFO pSysInfo);

// Deletes the file of an object that was created here and then abandoned,
// when its class keeps no files of its own (file flag 0, or no class).
void ztDeleteAbandonedObject(const std::string& path);
