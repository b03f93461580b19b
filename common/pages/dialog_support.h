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

#include <initializer_list>
#include <string_view>

// String ids of the edition's captions: the product name ("VORN:C++") and
// the error title ("VORN:C++ Error") of editions 1, 2, 4, 5 and any other.
ULONG ztProductCaptionId(USHORT usEdition);
ULONG ztErrorCaptionId(USHORT usEdition);

// A text made from a template of the string table: each "%s", "%c" or "%d"
// takes the next argument as it stands, so an argument is never read as a
// format; "%%" is one "%".
std::string ztFormatText(std::string_view templ, std::initializer_list<std::string> args);
