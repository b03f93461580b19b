// ztGenerateApplication: asks how to generate, refreshes user code when asked
// and starts the generator program.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "generate/ztgenerate.h"
#include "pages/dialog_support.h"
#include "pm/dos.h"
#include "pm/memory.h"
#include "pm/modules.h"
#include "pm/text.h"
#include "pm/win.h"
#include "zte.h"
#include "zts.h"
#include "zts_start.h"

namespace {

// Takes one generation from the user's answer to a started program. ztGenerateApplication keeps
// its state in a GENERATECALL, and each return in its body goes through finish(), directly or by
// way of fail(), to restore the directory and free the blocks. The steps depend on their order:
// ask, save and change the directory, refresh user code if wanted, find the knowledgebase, build
// the command, start. A cancel or a failed step ends the call before the later ones run.
const char kGeneratorName[] = "PMGENDY.EXE";

// What one call works with; released on every way out.
struct GENERATECALL {
  HWND hwndOwner;
  HAB hab;
  HMODULE hmod;
  PZTSDLLINFO pDllInfo;
  // Filled only when the caller passes no system information; a block the caller passed is not
  // freed here.
  PZTSSYSINFO pSysInfoCopy;
  // Set only when both the disk and the directory could be read, as finish() needs the two
  // together.
  BOOL fDirectorySaved;
  ULONG ulSavedDisk;
  char szSavedDir[CCHMAXPATH + 1];
};

// Works without pDllInfo too, taking edition 0 for the caption, so that fail() can report that the
// information could not be had.
void showBox(const GENERATECALL* pCall, PCSZ pszText, ULONG flStyle) {
  char szCaption[128] = {};
  WinLoadString(pCall->hab, pCall->hmod, ztErrorCaptionId(pCall->pDllInfo ? pCall->pDllInfo->usEdition : 0),
                sizeof szCaption, szCaption);
  WinMessageBox(HWND_DESKTOP, pCall->hwndOwner, pszText, szCaption, 0, flStyle | MB_MOVEABLE);
}

void showStringBox(const GENERATECALL* pCall, ULONG idText, ULONG flStyle) {
  char szText[256] = {};
  WinLoadString(pCall->hab, pCall->hmod, idText, sizeof szText, szText);
  showBox(pCall, szText, flStyle);
}

// The disk is set first because the saved directory has no drive letter and applies to the default
// disk. The result is passed through so that callers can return and clean up in one statement.
LONG finish(GENERATECALL* pCall, LONG lResult) {
  if (pCall->fDirectorySaved) {
    DosSetDefaultDisk(pCall->ulSavedDisk);
    DosSetCurrentDir(pCall->szSavedDir);
  }
  if (pCall->pDllInfo) DosFreeMem(pCall->pDllInfo);
  if (pCall->pSysInfoCopy) DosFreeMem(pCall->pSysInfoCopy);
  return lResult;
}

// The box comes before finish(), which frees the pDllInfo the caption is chosen from.
LONG fail(GENERATECALL* pCall) {
  showStringBox(pCall, IDS_GENERATOR_NOT_STARTED, MB_OK | MB_WARNING);
  return finish(pCall, GENERATE_FAILED);
}

// Runs the dialogs; GENRESULT_CANCEL ends the generation.
ULONG askUser(GENERATECALL* pCall, PGENERATEDIALOGBLOCK pBlock, PCSZ pszObjectFile) {
  char szModuleFile[CCHMAXPATH];
  // Without a module file there is nothing to ask about: a plain generation goes ahead with no
  // dialog.
  if (ztModuleFileName(szModuleFile, sizeof szModuleFile, pszObjectFile) != 0 || !pm::dos::fileExists(szModuleFile))
    return GENRESULT_GENERATE;

  // The field may be full with no terminator, so it is copied into a zeroed buffer one byte
  // longer.
  char szCurrent[sizeof pCall->pDllInfo->szKbSet + 1] = {};
  std::memcpy(szCurrent, pCall->pDllInfo->szKbSet, sizeof pCall->pDllInfo->szKbSet);
  char szPrevious[sizeof pBlock->szPreviousKbSet] = {};
  LONG fGenerated = 0;
  LONG rc = zteCompareKnowledgebase(pszObjectFile, szCurrent, szPrevious, sizeof szPrevious, &fGenerated);
  if (rc == 0 && fGenerated == 1) {
    std::memcpy(pBlock->szPreviousKbSet, szPrevious, sizeof pBlock->szPreviousKbSet);
    pBlock->szPreviousKbSet[sizeof pBlock->szPreviousKbSet - 1] = '\0';
    std::snprintf(pBlock->szCurrentKbSet, sizeof pBlock->szCurrentKbSet, "%s", szCurrent);
    // Dialog 1450 tells of a change of sets; the same set again is the
    // usual regeneration question.
    if (pBlock->szPreviousKbSet[0] && !pm::text::equalsNoCase(pBlock->szPreviousKbSet, pBlock->szCurrentKbSet)) {
      ULONG ulAnswer = WinDlgBox(HWND_DESKTOP, pCall->hwndOwner, GENMSGMsgProc, pCall->hmod, DLG_GENERATE_KB, pBlock);
      // This dialog can only lead to a plain generation; any other value, an error included,
      // counts as cancel.
      return ulAnswer == GENRESULT_GENERATE ? GENRESULT_GENERATE : GENRESULT_CANCEL;
    }
  }
  ULONG ulAnswer = WinDlgBox(HWND_DESKTOP, pCall->hwndOwner, GENMSGMsgProc, pCall->hmod, DLG_GENERATE, pBlock);
  // Relies on the accepted results being consecutive numbers from GENERATE to REGENERATE_REFRESH;
  // anything outside, such as a dialog error, cancels.
  if (ulAnswer < GENRESULT_GENERATE || ulAnswer > GENRESULT_REGENERATE_REFRESH) return GENRESULT_CANCEL;
  return ulAnswer;
}

// Changes to the folder of pszPath (the text before its last backslash).
void changeToFolderOf(PCSZ pszPath) {
  PCSZ pszBackslash = std::strrchr(pszPath, '\\');
  // A path without a drive letter or a backslash leaves the current directory alone.
  if (!pszBackslash || !std::isalpha(static_cast<unsigned char>(pszPath[0])) || pszPath[1] != ':') return;
  char szDir[CCHMAXPATH];
  size_t cch = static_cast<size_t>(pszBackslash - pszPath);
  if (cch >= sizeof szDir - 1) return;
  std::memcpy(szDir, pszPath, cch);
  szDir[cch] = '\0';
  // For W:\A.APP only "W:" is left, which would mean the current directory of that drive, not its
  // root.
  if (cch == 2) std::strcpy(szDir + 2, "\\");  // the drive's root
  // Drives count from 1 for A, so W gives 23.
  DosSetDefaultDisk(static_cast<ULONG>(std::toupper(static_cast<unsigned char>(pszPath[0])) - 'A' + 1));
  DosSetCurrentDir(szDir);
}

// The knowledgebase of the class with that extension; FALSE when none has it.
BOOL knowledgeBaseOf(const ZtsSystemInfo* pSysInfo, PCSZ pszExtension, PSZ pszOut, ULONG cbOut) {
  const ZtsClassEntry* pEntry = pSysInfo ? pSysInfo->pClassTable.get() : nullptr;
  if (!pEntry || !pszExtension) return FALSE;
  // The table ends at an entry with an empty class name; the first matching extension wins.
  for (; pEntry->szClassName[0]; ++pEntry) {
    char szExtension[sizeof pEntry->szExtension + 1] = {};
    std::memcpy(szExtension, pEntry->szExtension, sizeof pEntry->szExtension);
    if (!pm::text::equalsNoCase(szExtension, pszExtension)) continue;
    // The precision stops the read at the field's end, where there may be no terminator.
    std::snprintf(pszOut, cbOut, "%.*s", static_cast<int>(sizeof pEntry->szKnowledgeBase), pEntry->szKnowledgeBase);
    return TRUE;
  }
  return FALSE;
}

// The generator lies beside the running program.
BOOL generatorPath(PSZ pszOut, ULONG cbOut) {
  TIB* ptib = nullptr;
  PIB* ppib = nullptr;
  if (DosGetInfoBlocks(&ptib, &ppib) != NO_ERROR || !ppib || !ppib->pib_pchcmd) return FALSE;
  PCSZ pszProgram = ppib->pib_pchcmd;
  PCSZ pszBackslash = std::strrchr(pszProgram, '\\');
  // Keeps the backslash: W:\BIN\PM.EXE gives 7 characters and W:\BIN\PMGENDY.EXE. A program name
  // without a folder gives the bare generator name.
  size_t cchFolder = pszBackslash ? static_cast<size_t>(pszBackslash - pszProgram) + 1 : 0;
  if (cchFolder + sizeof kGeneratorName > cbOut) return FALSE;
  std::memcpy(pszOut, pszProgram, cchFolder);
  // The size includes the terminator, which also ends the joined path.
  std::memcpy(pszOut + cchFolder, kGeneratorName, sizeof kGeneratorName);
  return TRUE;
}

}  // namespace

ZTEXPORT LONG ztGenerateApplication(HWND hwndOwner, PCSZ pszObjectFile, PCSZ pszExtension, PVOID pSysInfo) try {
  GENERATECALL call{};
  call.hwndOwner = hwndOwner;
  call.hmod = ztCommonModule();
  call.hab = WinQueryAnchorBlock(hwndOwner);
  GenerateDialogBlock block{};
  // Set to null on failure so that finish() does not free it.
  if (ztsGetDllInfo(hwndOwner, &call.pDllInfo) != 0) call.pDllInfo = nullptr;
  // A path that does not fit the block would be cut: nothing is started.
  if (!pszObjectFile || !*pszObjectFile || std::strlen(pszObjectFile) >= sizeof block.szObjectFile || !call.pDllInfo)
    return fail(&call);
  std::memcpy(block.szObjectFile, pszObjectFile, std::strlen(pszObjectFile) + 1);

  // Asked before the directory is touched, so a cancel has nothing to restore.
  ULONG ulAnswer = askUser(&call, &block, pszObjectFile);
  if (ulAnswer == GENRESULT_CANCEL) return finish(&call, GENERATE_CANCELLED);
  BOOL fRegenerate = ulAnswer == GENRESULT_REGENERATE || ulAnswer == GENRESULT_REGENERATE_REFRESH;
  BOOL fRefresh = ulAnswer == GENRESULT_GENERATE_REFRESH || ulAnswer == GENRESULT_REGENERATE_REFRESH;

  // One byte less, because the query writes behind the leading backslash put in here.
  ULONG cbDir = sizeof call.szSavedDir - 1;
  call.szSavedDir[0] = '\\';
  ULONG ulLogical = 0;
  if (DosQueryCurrentDisk(&call.ulSavedDisk, &ulLogical) == NO_ERROR &&
      DosQueryCurrentDir(0, call.szSavedDir + 1, &cbDir) == NO_ERROR)
    call.fDirectorySaved = TRUE;

  if (call.pDllInfo->usEdition == 2) {
    char szWorkingDir[sizeof call.pDllInfo->szWorkingDir + 1] = {};
    std::memcpy(szWorkingDir, call.pDllInfo->szWorkingDir, sizeof call.pDllInfo->szWorkingDir);
    changeToFolderOf(szWorkingDir);
  } else {
    changeToFolderOf(pszObjectFile);
  }

  if (fRefresh) {
    // A refresh that fails must not be followed by a generation that would
    // overwrite the user's code: the box names every block left unstored.
    char szReport[UDC_REPORT_SIZE] = {};
    LONG lRefresh = ztRefreshUDCComponentsEx(pszObjectFile, szReport, sizeof szReport);
    if (lRefresh < 0) {
      size_t cchReport = std::strlen(szReport);
      // Drops the last line break, which would leave an empty line at the foot of the box.
      if (cchReport > 0 && szReport[cchReport - 1] == '\n') szReport[cchReport - 1] = '\0';
      char szFormat[256] = {};
      WinLoadString(call.hab, call.hmod, IDS_REFRESH_FAILED, sizeof szFormat, szFormat);
      char szText[sizeof szFormat + sizeof szReport + 16];
      std::snprintf(szText, sizeof szText, "%s %ld%s%s", szFormat, static_cast<long>(lRefresh), szReport[0] ? "\n" : "",
                    szReport);
      // Shows its own box and goes to finish(), not fail(), which would add the general message on
      // top.
      showBox(&call, szText, MB_OK | MB_ERROR);
      return finish(&call, GENERATE_FAILED);
    }
  }

  if (!pSysInfo) {
    // The copy belongs to this call and must live until the class table has been searched;
    // finish() frees it.
    if (ztsGetSystemInfo(hwndOwner, &call.pSysInfoCopy) != 0) return fail(&call);
    pSysInfo = call.pSysInfoCopy;
  }
  char szKnowledgeBase[64] = {};
  if (!knowledgeBaseOf(static_cast<const ZtsSystemInfo*>(pSysInfo), pszExtension, szKnowledgeBase,
                       sizeof szKnowledgeBase))
    return fail(&call);

  char szCommand[GEN_COMMAND_SIZE];
  if (ztBuildGeneratorCommand(szCommand, sizeof szCommand, fRegenerate, hwndOwner, pszObjectFile, szKnowledgeBase) != 0)
    return fail(&call);

  char szProgram[CCHMAXPATH];
  if (!generatorPath(szProgram, sizeof szProgram)) return fail(&call);

  // Started while the changed disk and directory are still current; finish() puts the caller's
  // back only afterwards.
  if (ztsStartProgram(hwndOwner, szProgram, szCommand, 4, IDS_SPAWN_FAILED, ztErrorCaptionId(call.pDllInfo->usEdition),
                      call.hab, call.hmod) == -1)
    return fail(&call);
  return finish(&call, GENERATE_STARTED);
} catch (...) {
  return GENERATE_FAILED;
}
