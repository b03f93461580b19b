// The pages and windows of the Container Designer's notebook.
#pragma once

#include "container/model/cnr_instance.h"
#include "pm/win.h"

ZTEXPORT MRESULT CnrDesignNbkMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
ZTEXPORT void InvokeCNR(void* pLaunchBlock);
ZTEXPORT MRESULT CnrGenInfoPagMsgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The example container window (dialog 5530); until it is built it refuses
// to be created.
MRESULT CnrExampleWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Inserts ZTCOMMON's message browser as the Messages or Events page.
void CnrInsertMessagePage(PCNRINSTANCE p);
