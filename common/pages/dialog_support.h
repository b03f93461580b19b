// Pieces ZTCOMMON's dialogs share: the library's own module, the strings of
// its string table and the text of fixed-width record fields.
#pragma once

#include <cstddef>
#include <string>

#include "pm/base.h"

// The handle of ZTCOMMON, whose resources the dialogs are made from.
HMODULE ztCommonModule();

// String idText of hmod's string table; empty when there is none.
std::string ztLoadText(HMODULE hmod, ULONG idText);

// The text of a fixed-width field, which need not be terminated, as a
// terminated string for the window calls.
std::string ztFieldString(const char* pchField, size_t cbField);
