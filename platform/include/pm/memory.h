// Shared memory of the platform stand-in.
//
// DosAllocMem and DosFreeMem allocate from one process-wide arena whose
// addresses can be written as 32-bit references into the pointer slots of the
// system's shared blocks. Committed memory is zero-filled, as the platform
// commits it. Blocks private to one dialog may use native pointers instead.
#pragma once

#include <cstdint>
#include <type_traits>

#include "pm/base.h"

inline constexpr ULONG PAG_READ = 0x0001;
inline constexpr ULONG PAG_WRITE = 0x0002;
inline constexpr ULONG PAG_EXECUTE = 0x0004;
inline constexpr ULONG PAG_COMMIT = 0x0010;
inline constexpr ULONG OBJ_TILE = 0x0040;

inline constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr APIRET ERROR_INVALID_ADDRESS = 487;
inline constexpr APIRET ERROR_INVALID_PARAMETER = 87;

APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flags);
APIRET DosFreeMem(PVOID pb);

namespace pm {

// A 32-bit reference into the shared arena; 0 is the null reference.
// Any address inside a live arena block has a reference.
using SharedRef = std::uint32_t;

SharedRef refOf(const void* p);  // 0 for nullptr; aborts for an address outside the arena
void* addressOf(SharedRef ref);  // nullptr for 0
bool inArena(const void* p);

// Counters for tests and benchmarks.
struct ArenaStats {
  std::uint64_t liveBlocks;
  std::uint64_t liveBytes;
  std::uint64_t totalAllocations;
  std::uint64_t highWaterBytes;  // end of the part of the arena ever handed out
};
ArenaStats arenaStats();

// Fault injection for tests: after `skip` more successful allocations, the
// next `count` calls of DosAllocMem fail with ERROR_NOT_ENOUGH_MEMORY.
// failAllocations(0, 0) switches it off.
void failAllocations(std::uint32_t skip, std::uint32_t count);

// A 4-byte pointer slot inside a byte-packed shared block. Packed itself
// (alignment 1), so that its members may be called where the slot lies at
// any offset of a packed block.
template <typename T>
struct __attribute__((packed)) Ptr32 {
  SharedRef ref;

  T* get() const { return static_cast<T*>(addressOf(ref)); }
  void set(const T* p) { ref = refOf(p); }
  explicit operator bool() const { return ref != 0; }
  T* operator->() const { return get(); }
};
static_assert(sizeof(Ptr32<int>) == 4);
static_assert(std::is_trivially_copyable_v<Ptr32<int>>);

}  // namespace pm
