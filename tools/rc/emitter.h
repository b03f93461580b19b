// The writers: the compiled resources as one blob, and the blob as C++ source
// (compiler.h's generateSource).
#pragma once

#include "compiler.h"
#include "parser.h"

namespace zt::rc {

// Moves the compiled resources into result.blob, or sets result.error when
// they do not fit the blob's 32-bit offsets.
Result writeBlob(CompiledResources& compiled, Result result);

}  // namespace zt::rc
