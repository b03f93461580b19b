// Pieces the link dialog, the message browser and the components page share.
#include "messages/link_support.h"

#include <cstring>

#include "dbl.h"
#include "messages/objectlink.h"
#include "pages/dialog_support.h"
#include "pm/dos.h"
#include "pm/win.h"
#include "records/records.h"
#include "zts_objects.h"

// Splits object paths into name and extension, reads an object file's description, takes apart the
// atom a designer reports with, and launches designers. The extension is taken from the file-name
// part, and the deletion helper uses it to look up the file flag of the object's class. The
// functions keep no state of their own between calls.
std::string ztFileNamePart(std::string_view path) {
  auto cut = path.find_last_of("\\:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string ztObjectExtension(std::string_view path) {
  std::string name = ztFileNamePart(path);
  auto dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string ztLinkShownName(HMODULE hmod, std::string_view path, char cLinkage) {
  if (cLinkage == ZT_CONTAINMENT_INTERNAL)
    return ztFormatText(ztLoadText(hmod, IDS_LINK_INTERNAL), {ztObjectExtension(path)});
  return ztFileNamePart(path);
}

bool ztReadObjectDescription(const std::string& path, std::string* pDescription) {
  pDescription->clear();
  if (path.empty()) return false;
  DBLHANDLE hdbl = dblOpen(path.c_str(), DBL_MODE_READONLY, 0);
  if (!hdbl) return false;
  ObjHead head{};
  // The result is kept so that the file is closed whether or not the header could be read.
  bool read = dblReadHeader(&head, sizeof head, hdbl) != 0;
  dblClose(hdbl);
  if (read) *pDescription = ztFieldString(head.szDescription, sizeof head.szDescription);
  return read;
}

bool ztTakeCompletionAtom(ATOM atom, char* pcLinkage, std::string* pPath) {
  if (atom == 0) return false;
  HATOMTBL table = WinQuerySystemAtomTable();
  char szText[257] = {};
  WinQueryAtomName(table, atom, szText, sizeof szText);
  // The atom is deleted before its text is checked, so a malformed one leaves the table too. It
  // can be taken only once.
  WinDeleteAtom(table, atom);
  // The text "I#W:\A.MNU" gives linkage 'I' and path "W:\A.MNU".
  if (szText[0] == '\0' || szText[1] != '#') return false;
  *pcLinkage = szText[0];
  *pPath = szText + 2;
  return true;
}

bool ztStartDesigner(LONG index, const DesignerLaunch* pBlock, PZTSSYSINFO pSysInfo) {
  if (index < 0 || !ztsDesignerAvailable(index, pSysInfo)) return false;
  ztsMarkDesignerInUse(index, pSysInfo, 1);
  if (ztsnLaunchDesigner(index, pBlock, pSysInfo) != 0) return true;
  ztsMarkDesignerInUse(index, pSysInfo, 0);
  return false;
}

void ztDeleteAbandonedObject(const std::string& path) {
  if (path.empty()) return;
  if (ztsClassFileFlagByExtension(ztObjectExtension(path).c_str()) != 0) return;
  DosDelete(path.c_str());
}
