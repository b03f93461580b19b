// Compile-time checks for byte-exact layouts of records and shared blocks.
#pragma once

#include <cstddef>

// ZT_LAYOUT(Type, size) and ZT_OFFSET(Type, field, offset) state the layout a
// record or block must have on every host; a mismatch fails the build.
#define ZT_LAYOUT(T, size)       static_assert(sizeof(T) == (size), #T " has the wrong size")
#define ZT_OFFSET(T, field, off) static_assert(offsetof(T, field) == (off), #T "::" #field " is at the wrong offset")
