// The statement parser: reads resource statements from a token stream and
// encodes each resource with the module registry's codec.
#pragma once

#include <map>
#include <utility>

#include "pm/resource_codec.h"
#include "token_stream.h"

namespace zt::rc {

// One encoded resource and where its statement began (for duplicate reports).
struct Compiled {
  pm::res::codec::BlobEntry entry;
  Location at;
};

// Resources by (type, id).
using CompiledResources = std::map<std::pair<ULONG, ULONG>, Compiled>;

// Parses every statement of the stream into `out`; throws CompileError.
void parseScript(TokenStream& in, CompiledResources& out);

}  // namespace zt::rc
