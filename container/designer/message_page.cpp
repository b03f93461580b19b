// The Messages or Events page: ZTCOMMON's message browser on the
// container's message list, with the container's vocabulary from ZTCNR's
// string table.
#include <cstddef>
#include <cstring>
#include <string>

#include "container/designer/cnr_pages.h"
#include "pm/modules.h"
#include "pm/resources.h"

// Describes the container's message list to the shared browser and inserts that browser as a
// notebook page. The block in the instance points into the live container record, so the instance
// must outlive the page. The string ranges and captions depend on the flavour.
void CnrInsertMessagePage(PCNRINSTANCE p) {
  std::string module = pm::res::loadString(p->hmod, CNR_STR_COMMON_MODULE).value_or("");
  HMODULE hmodCommon = 0;
  // Without the common module the user is warned and the slot stays empty; the rest of the
  // designer works on.
  if (module.empty() || DosQueryModuleHandle(module.c_str(), &hmodCommon) != 0 || !hmodCommon) {
    std::string text = pm::res::loadString(p->hmod, CNR_STR_NO_BROWSER).value_or("");
    std::string caption = pm::res::loadString(p->hmod, CNR_STR_ERROR_TITLE).value_or("");
    WinMessageBox(HWND_DESKTOP, p->hwndNotebook, text.c_str(), caption.c_str(), 0, MB_OK | MB_WARNING | MB_MOVEABLE);
    return;
  }
  PBROWSERBLOCK b = &p->msgPage;
  memset(b, 0, sizeof *b);
  b->hwndNotebook = p->hwndNotebook;
  b->hwndWorkbench = p->hwndWorkbench;
  b->pRecord.set(reinterpret_cast<BYTE*>(&p->cnr));
  // The browser gets the record's address and this offset, and reaches the list head by adding the
  // two.
  b->usListOffset = offsetof(Container, lMessageList);
  // The C++ flavour lists events from a single range. Otherwise there are two ranges, CNR_MSG_ and
  // CNR_WM_, and an unused second range has count 0.
  BOOL fEvents = CnrDropFlavour() == CNR_FLAVOUR_CPP;
  b->usFirstBase = fEvents ? CNR_EVT_BASE : CNR_MSG_BASE;
  b->usFirstCount = fEvents ? CNR_EVT_COUNT : CNR_MSG_COUNT;
  b->usSecondBase = fEvents ? 0 : CNR_WM_BASE;
  b->usSecondCount = fEvents ? 0 : CNR_WM_COUNT;
  b->usFirstDescBase = fEvents ? CNR_EVT_DESC_BASE : CNR_MSG_DESC_BASE;
  b->usSecondDescBase = fEvents ? 0 : CNR_WM_DESC_BASE;
  b->hmodStrings = p->hmod;
  b->hmodPage = hmodCommon;
  b->fModal = 0;
  b->fReportChanges = 1;
  char szTab[20];
  char szStatus[64];
  ztSetField(szTab, pm::res::loadString(p->hmod, fEvents ? CNR_STR_EVENTS_TAB : CNR_STR_MESSAGES_TAB).value_or(""));
  ztSetField(szStatus,
             pm::res::loadString(p->hmod, fEvents ? CNR_STR_EVENTS_STATUS : CNR_STR_MESSAGES_STATUS).value_or(""));
  p->aulPageId[CNR_SLOT_MESSAGES] =
      ztsInsertPage(p->hwndNotebook, p->hwndNotebook, p->hwndNotebook, BrowserMsgProc, hmodCommon, DLG_BROWSER_PAGE, b,
                    321, ZTS_PAGE_LAST, szStatus, szTab, &p->ahwndPage[CNR_SLOT_MESSAGES]);
  // A page id of 0 means that the insertion failed.
  p->fMessagePage = p->aulPageId[CNR_SLOT_MESSAGES] != 0;
}
