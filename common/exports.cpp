// The export table of ZTCOMMON: the entries the designers reach by ordinal.
#include "pm/modules.h"
#include "generate/ztgenerate.h"
#include "tree/zttree.h"
#include "pages/aboutbox.h"
#include "pages/closeprompt.h"
#include "pages/profile.h"
#include "pages/logicpage.h"
#include "pickers/filepicker.h"
#include "pickers/selectors.h"
#include "messages/browser.h"
#include "messages/objectlink.h"
#include "pickers/components.h"
#include "pickers/imagepicker.h"

// Ties each function to a fixed number in a single macro call; no other code stands here. The
// number is the contract with the callers: giving an entry another one, or using one twice, would
// lead a caller to the wrong function. Numbers run in blocks by subject, for example 1 to 7 for
// icons, 20 to 26 for bitmaps, 160 to 164 for generation and 240 to 249 for trees, with gaps
// between. The list is not sorted, and 164 stands well apart from 160 to 163, so search all of it
// before taking a number.
ZT_MODULE_EXPORTS(
    ZT_ENTRY(ztGenerateApplication, 160), ZT_ENTRY(GENMSGMsgProc, 161), ZT_ENTRY(ztRefreshUDCComponents, 162),
    ZT_ENTRY(ztRemoveKNBIndents, 163), ZT_ENTRY(ztMakeTmpFileForInternal, 240), ZT_ENTRY(ztTreeObjPrcStepList, 241),
    ZT_ENTRY(ztTreePrcStepList, 242), ZT_ENTRY(ztTreeObjectList, 243), ZT_ENTRY(ztTreeObject, 244),
    ZT_ENTRY(ztTreeCallChildren, 245), ZT_ENTRY(ztTreeDelTempSibFiles, 246), ZT_ENTRY(ztTreeObjStepList, 247),
    ZT_ENTRY(ztTreeFreeAll, 248), ZT_ENTRY(ztTreeDump, 249), ZT_ENTRY(ztCommonCloseFunction, 70),
    ZT_ENTRY(ztAboutMsgProc, 71), ZT_ENTRY(ztInvokeAboutBox, 72), ZT_ENTRY(ztGetProfileFunc, 140),
    ZT_ENTRY(ztfnProfileWndProc, 141), ZT_ENTRY(ztSetObjHeadCreateTime, 142), ZT_ENTRY(ztSetObjHeadModTime, 143),
    ZT_ENTRY(xvInvokePicker, 201), ZT_ENTRY(FilePickerMsgProc, 202), ZT_ENTRY(xvFillFileListBox, 203),
    ZT_ENTRY(FilenameEntryFieldProc, 204), ZT_ENTRY(ztRefreshUDCComponentsEx, 164), ZT_ENTRY(InvokeBrowser, 180),
    ZT_ENTRY(BrowserMsgProc, 181), ZT_ENTRY(GenericLinkMsgProc, 182), ZT_ENTRY(InvokeGenericObjectLinkDialog, 183),
    ZT_ENTRY(AddNewMessageMsgProc, 184), ZT_ENTRY(ztLoadGenGetObjPage, 260), ZT_ENTRY(ztfnComponentsWndProc, 261),
    ZT_ENTRY(ztLoadGenGetObjDlg, 262), ZT_ENTRY(ztGetIconFunc, 1), ZT_ENTRY(ztfnLookIconWndProc, 2),
    ZT_ENTRY(ztExtractIconFunc, 3), ZT_ENTRY(ztfnExtractIconWndProc, 4), ZT_ENTRY(IcoEntryFieldProc, 5),
    ZT_ENTRY(ManIcoEntryFieldProc, 6), ZT_ENTRY(ztGetInfoFromIconPage, 7), ZT_ENTRY(ztGetBitmapFunc, 20),
    ZT_ENTRY(ztfnLookBitmapWndProc, 21), ZT_ENTRY(ztExtractBitmapFunc, 22), ZT_ENTRY(ztfnExtractBitmapWndProc, 23),
    ZT_ENTRY(BmpEntryFieldProc, 24), ZT_ENTRY(ManBmpEntryFieldProc, 25), ZT_ENTRY(ztGetInfoFromBitmapPage, 26),
    ZT_ENTRY(ztfnGenFileSelectorWndProc, 60), ZT_ENTRY(ztLoadGenFileSelectorPage, 61),
    ZT_ENTRY(ztLoadGenFileSelectorDlg, 64), ZT_ENTRY(ztLoadGenDirSelectorDlg, 80),
    ZT_ENTRY(ztfnGenDirSelectorWndProc, 81), ZT_ENTRY(ztLoadGenDirFindDlg, 100), ZT_ENTRY(ztfnGenDirFindWndProc, 101),
    ZT_ENTRY(ztGetDirectoryMsgProc, 90), ZT_ENTRY(ztLoadGetDirDlg, 91), ZT_ENTRY(ztOutPutFileMsgProc, 170),
    ZT_ENTRY(ztLoadOutputFileDlg, 171), ZT_ENTRY(ztLoadGenGetFilePage, 220), ZT_ENTRY(ztLoadGenGetFileDlg, 221),
    ZT_ENTRY(ztfnGenGetFileWndProc, 222), ZT_ENTRY(ztfnGenericEditorWndProc, 40), ZT_ENTRY(ztLoadGenericEditorPage, 41),
    ZT_ENTRY(ztLoadPreLogicPage, 42), ZT_ENTRY(ztLoadPostLogicPage, 43))
