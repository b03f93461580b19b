// The shared arena behind DosAllocMem and DosFreeMem.
//
// One region is reserved at first use; a block's 32-bit reference is its
// offset from the region's base, so every address inside a live block has a
// reference and reference 0 (the first bytes of the region) is never handed
// out. Blocks come in size classes; a freed block waits in a short quarantine
// before its class reuses it, so that a use after free is still caught by the
// address sanitizer for a while. Every block is followed by a poisoned red zone.
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "pm/memory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZT_POISON(addr, size)   ASAN_POISON_MEMORY_REGION((addr), (size))
#define ZT_UNPOISON(addr, size) ASAN_UNPOISON_MEMORY_REGION((addr), (size))
#else
#define ZT_POISON(addr, size)   ((void)(addr), (void)(size))
#define ZT_UNPOISON(addr, size) ((void)(addr), (void)(size))
#endif

namespace {

constexpr std::uint64_t kReserveBytes = std::uint64_t{1} << 30;  // 1 GiB of address space
constexpr std::uint32_t kFirstOffset = 64;                       // keeps reference 0 out of every block
constexpr std::uint32_t kRedZone = 32;                           // poisoned bytes behind each block
constexpr std::uint32_t kSmallLimit = 64 * 1024;                 // up to here classes are powers of two
constexpr std::uint32_t kPage = 4096;
constexpr std::size_t kQuarantineBlocks = 64;
constexpr std::uint64_t kQuarantineBytes = 8u << 20;

std::uint32_t sizeClassOf(std::uint32_t cb) {
  if (cb <= 16) return 16;
  if (cb <= kSmallLimit) {
    std::uint32_t c = 16;
    while (c < cb) c <<= 1;
    return c;
  }
  return (cb + kPage - 1) / kPage * kPage;
}

struct Block {
  std::uint32_t size;       // bytes asked for
  std::uint32_t sizeClass;  // bytes the block occupies (without the red zone)
};

class Arena {
 public:
  static Arena& instance() {
    static Arena arena;
    return arena;
  }

  bool contains(const void* p) const {
    auto* b = static_cast<const std::byte*>(p);
    return p != nullptr && b >= base_ && b < base_ + kReserveBytes;
  }
  std::byte* base() const { return base_; }

  APIRET allocate(std::uint32_t cb, void** out) {
    std::lock_guard lock(mutex_);
    if (failSkip_ > 0) {
      --failSkip_;
    } else if (failCount_ > 0) {
      --failCount_;
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    const std::uint32_t cls = sizeClassOf(cb);
    std::uint32_t offset = 0;
    if (auto it = freeLists_.find(cls); it != freeLists_.end() && !it->second.empty()) {
      offset = it->second.back();
      it->second.pop_back();
    } else {
      const std::uint64_t end = std::uint64_t{bump_} + cls + kRedZone;
      if (end > kReserveBytes) return ERROR_NOT_ENOUGH_MEMORY;
      offset = bump_;
      bump_ = static_cast<std::uint32_t>(end);
    }
    std::byte* p = base_ + offset;
    ZT_UNPOISON(p, cb);
    std::memset(p, 0, cb);  // reused blocks come back zero-filled too
    ZT_POISON(p + cb, cls - cb + kRedZone);
    live_.emplace(offset, Block{cb, cls});
    liveBytes_ += cb;
    ++totalAllocations_;
    *out = p;
    return NO_ERROR;
  }

  APIRET release(const void* p) {
    if (!contains(p)) return ERROR_INVALID_ADDRESS;
    std::lock_guard lock(mutex_);
    const auto offset = static_cast<std::uint32_t>(static_cast<const std::byte*>(p) - base_);
    auto it = live_.find(offset);
    if (it == live_.end()) return ERROR_INVALID_ADDRESS;
    const Block block = it->second;
    live_.erase(it);
    liveBytes_ -= block.size;
    ZT_POISON(base_ + offset, block.sizeClass);
    quarantine_.push_back({offset, block.sizeClass});
    quarantineBytes_ += block.sizeClass;
    while (quarantine_.size() > kQuarantineBlocks || quarantineBytes_ > kQuarantineBytes) {
      const auto [oldOffset, oldClass] = quarantine_.front();
      quarantine_.pop_front();
      quarantineBytes_ -= oldClass;
      freeLists_[oldClass].push_back(oldOffset);
    }
    return NO_ERROR;
  }

  pm::ArenaStats stats() {
    std::lock_guard lock(mutex_);
    return {live_.size(), liveBytes_, totalAllocations_, bump_};
  }

  void setFailures(std::uint32_t skip, std::uint32_t count) {
    std::lock_guard lock(mutex_);
    failSkip_ = count == 0 ? 0 : skip;
    failCount_ = count;
  }

 private:
  Arena() {
    void* p = mmap(nullptr, kReserveBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
      std::fputs("pmplatform: cannot reserve the shared arena\n", stderr);
      std::abort();
    }
    base_ = static_cast<std::byte*>(p);
    ZT_POISON(base_, kFirstOffset);
  }

  std::mutex mutex_;
  std::byte* base_ = nullptr;
  std::uint32_t bump_ = kFirstOffset;
  std::unordered_map<std::uint32_t, Block> live_;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> freeLists_;
  std::deque<std::pair<std::uint32_t, std::uint32_t>> quarantine_;
  std::uint64_t quarantineBytes_ = 0;
  std::uint64_t liveBytes_ = 0;
  std::uint64_t totalAllocations_ = 0;
  std::uint32_t failSkip_ = 0;
  std::uint32_t failCount_ = 0;
};

}  // namespace

APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flags) {
  (void)flags;  // every block is committed read-write, as the system asks for
  if (ppb == nullptr || cb == 0) return ERROR_INVALID_PARAMETER;
  *ppb = nullptr;
  if (cb > 0x7FFF0000u) return ERROR_NOT_ENOUGH_MEMORY;
  return Arena::instance().allocate(cb, ppb);
}

APIRET DosFreeMem(PVOID pb) { return Arena::instance().release(pb); }

namespace pm {

bool inArena(const void* p) { return Arena::instance().contains(p); }

SharedRef refOf(const void* p) {
  if (p == nullptr) return 0;
  Arena& arena = Arena::instance();
  if (!arena.contains(p)) {
    std::fprintf(stderr, "pmplatform: address %p is not in the shared arena\n", p);
    std::abort();
  }
  return static_cast<SharedRef>(static_cast<const std::byte*>(p) - arena.base());
}

void* addressOf(SharedRef ref) {
  if (ref == 0) return nullptr;
  if (ref >= kReserveBytes) {
    std::fprintf(stderr, "pmplatform: reference %u is outside the shared arena\n", ref);
    std::abort();
  }
  return Arena::instance().base() + ref;
}

ArenaStats arenaStats() { return Arena::instance().stats(); }

void failAllocations(std::uint32_t skip, std::uint32_t count) { Arena::instance().setFailures(skip, count); }

}  // namespace pm
