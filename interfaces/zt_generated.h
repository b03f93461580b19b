// What the generator and ZTCOMMON's user-code refresh agree on about a
// generation's output: the lines around a block of user code in a generated
// source, and the name of the module file that lists the generated sources.
#pragma once

#include "pm/base.h"

// "//$$UDC:<object>: BEGIN $$" ... "//$$UDC:<object>: END $$".
#define UDC_MARKER    "//$$UDC:"
#define UDC_BEGIN_TAG ": BEGIN $$"
#define UDC_END_TAG   ": END $$"

// The module file named after an object (ZTCOMMON): the text from the last
// "." of its file name replaced by ".MOD" (".MOD" appended when the name has
// none). 0 = done; -1 = it does not fit in cbOut bytes.
ZTEXPORT LONG ztModuleFileName(PSZ pszOut, ULONG cbOut, PCSZ pszObjectFile);
