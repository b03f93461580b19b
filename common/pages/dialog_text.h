// Texts of ZTCOMMON's dialogs: strings of a string table and fixed-width
// record fields.
#pragma once

#include <cstddef>
#include <string>

#include "pm/base.h"

// String idText of hmod's string table; empty when there is none.
std::string ztLoadText(HMODULE hmod, ULONG idText);

// The text of a fixed-width field, which need not be terminated, as a
// terminated string for the window calls.
std::string ztFieldString(const char* pchField, size_t cbField);
