/*
 * Looks up a system pointer by number; FALSE asks for the shared one, not a copy.
 */
#include "uiclass/ihandle.h"

#include "pm/win.h"

ISystemPointerHandle::ISystemPointerHandle(Identifier id)
    : IPointerHandle(WinQuerySysPointer(HWND_DESKTOP, static_cast<LONG>(id), FALSE)) {}
