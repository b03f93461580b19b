// Line-end conversion of the multi-line entry field's import and export.
// The field keeps LF line ends; MLFIE_CFTEXT and MLFIE_WINFMT write CR LF and
// read CR LF (or a lone LF) as one line end; MLFIE_NOTRANS passes bytes as
// they are.
#pragma once

#include <string>
#include <string_view>

#include "pm/base.h"

namespace pm::controls {

std::string importText(std::string_view bytes, ULONG format);
std::string exportText(std::string_view text, ULONG format);
// Bytes exportText would write for this text.
std::size_t exportLength(std::string_view text, ULONG format);

}  // namespace pm::controls
