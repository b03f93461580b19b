/*
 * Allocates and frees through DosAllocMem and DosFreeMem and checks the 4-byte references that
 * stand for addresses in the arena. The tests share one arena, so they compare its statistics with
 * a snapshot taken at their start and must free what they allocate. Injected failures are shared
 * state too and are switched off after use. Death tests do their forbidden access in a child
 * process, which leaves the parent's arena untouched.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "pm/memory.h"

namespace {

// Uses EXPECT because ASSERT needs a void function, and this one returns the block.
void* alloc(ULONG cb) {
  void* p = nullptr;
  EXPECT_EQ(DosAllocMem(&p, cb, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
  return p;
}

// The link takes 4 bytes instead of a full pointer. In fresh, zero-filled memory it reads as null.
struct Node {
  pm::Ptr32<Node> next;
  ULONG value;
};

TEST(SharedArena, ReferencesRoundTripForEveryAddressInsideABlock) {
  const auto before = pm::arenaStats();
  auto* block = static_cast<unsigned char*>(alloc(1087));
  for (int i = 0; i < 1087; ++i) ASSERT_EQ(block[i], 0) << "committed memory is zero-filled";
  // References run in step with addresses: ref + 1086 names the last of the 1087 bytes. Reference
  // 0 is kept for null.
  const pm::SharedRef ref = pm::refOf(block);
  EXPECT_NE(ref, 0u);
  EXPECT_EQ(pm::addressOf(ref), block);
  EXPECT_EQ(pm::refOf(block + 1086), ref + 1086);
  EXPECT_EQ(pm::addressOf(ref + 500), block + 500);
  EXPECT_EQ(pm::refOf(nullptr), 0u);
  EXPECT_EQ(pm::addressOf(0), nullptr);
  EXPECT_TRUE(pm::inArena(block + 10));
  int local = 0;
  EXPECT_FALSE(pm::inArena(&local));

  // A chain of blocks linked through 4-byte slots.
  auto* a = static_cast<Node*>(alloc(sizeof(Node)));
  auto* b = static_cast<Node*>(alloc(sizeof(Node)));
  a->next.set(b);
  b->value = 42;
  EXPECT_EQ(a->next->value, 42u);
  EXPECT_FALSE(b->next);

  const auto during = pm::arenaStats();
  EXPECT_EQ(during.liveBlocks, before.liveBlocks + 3);
  // Live bytes count the sizes asked for, without rounding.
  EXPECT_EQ(during.liveBytes, before.liveBytes + 1087 + 2 * sizeof(Node));
  for (void* p : {static_cast<void*>(block), static_cast<void*>(a), static_cast<void*>(b)})
    EXPECT_EQ(DosFreeMem(p), NO_ERROR);
  EXPECT_EQ(pm::arenaStats().liveBlocks, before.liveBlocks);
}

TEST(SharedArena, SurvivesManyAllocationsAndReusesFreedMemory) {
  constexpr int kCount = 20000;
  std::vector<pm::SharedRef> refs;
  for (int round = 0; round < 3; ++round) {
    const auto start = pm::arenaStats();
    refs.clear();
    for (int i = 0; i < kCount; ++i) {
      // Sizes cycle from 8 to 152 bytes in steps of 24, so every round asks for the same mix as
      // the one before.
      auto* p = static_cast<ULONG*>(alloc(static_cast<ULONG>(8 + (i % 7) * 24)));
      ASSERT_EQ(p[0], 0u) << "a reused block comes back zero-filled";
      // The value is distinct for each block and never zero here, so overlapping blocks and reused
      // memory that was not cleared both show up.
      p[0] = static_cast<ULONG>(i) ^ 0xA5A5A5A5u;
      refs.push_back(pm::refOf(p));
    }
    for (int i = 0; i < kCount; ++i)
      ASSERT_EQ(*static_cast<ULONG*>(pm::addressOf(refs[i])), static_cast<ULONG>(i) ^ 0xA5A5A5A5u);
    for (auto ref : refs) ASSERT_EQ(DosFreeMem(pm::addressOf(ref)), NO_ERROR);
    // A round asks for about 1.6 MB (20000 blocks of 80 bytes on average), so growth within 64 KB
    // means the freed blocks were used again.
    if (round > 0) {
      // The second and third rounds live in the memory the first one freed.
      EXPECT_LE(pm::arenaStats().highWaterBytes, start.highWaterBytes + (64u << 10));
    }
  }
}

TEST(SharedArena, RejectsWhatIsNotALiveBlockStart) {
  auto* p = static_cast<char*>(alloc(64));
  int local = 0;
  EXPECT_EQ(DosFreeMem(nullptr), ERROR_INVALID_ADDRESS);
  EXPECT_EQ(DosFreeMem(&local), ERROR_INVALID_ADDRESS);
  EXPECT_EQ(DosFreeMem(p + 8), ERROR_INVALID_ADDRESS);
  EXPECT_EQ(DosFreeMem(p), NO_ERROR);
  EXPECT_EQ(DosFreeMem(p), ERROR_INVALID_ADDRESS) << "a second free";
  void* q = nullptr;
  // A size of zero or a missing result pointer is a bad parameter, while a huge size is a valid
  // request that cannot be met.
  EXPECT_EQ(DosAllocMem(&q, 0, PAG_COMMIT), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosAllocMem(nullptr, 16, PAG_COMMIT), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosAllocMem(&q, 0xFFFFFFFFu, PAG_COMMIT), ERROR_NOT_ENOUGH_MEMORY);
}

TEST(SharedArena, InjectedFailuresHitTheChosenAllocations) {
  // Lets one allocation pass, fails the next two, then lets them pass again.
  pm::failAllocations(1, 2);
  void* a = nullptr;
  void* b = nullptr;
  void* c = nullptr;
  void* d = nullptr;
  EXPECT_EQ(DosAllocMem(&a, 32, PAG_COMMIT), NO_ERROR);
  EXPECT_EQ(DosAllocMem(&b, 32, PAG_COMMIT), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(DosAllocMem(&c, 32, PAG_COMMIT), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(DosAllocMem(&d, 32, PAG_COMMIT), NO_ERROR);
  pm::failAllocations(0, 0);
  DosFreeMem(a);
  DosFreeMem(d);
}

TEST(SharedArena, ThreadsAllocateAndFreeTogether) {
  const auto before = pm::arenaStats();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      std::vector<void*> mine;
      for (int i = 0; i < 2000; ++i) {
        void* p = nullptr;
        if (DosAllocMem(&p, 40, PAG_COMMIT) != NO_ERROR) return;
        std::memset(p, t, 40);
        mine.push_back(p);
        // Freeing the oldest block on every third pass mixes frees with the other threads'
        // allocations; the rest go after the loop.
        if (i % 3 == 0) {
          DosFreeMem(mine.front());
          mine.erase(mine.begin());
        }
      }
      for (void* p : mine) DosFreeMem(p);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(pm::arenaStats().liveBlocks, before.liveBlocks);
  EXPECT_EQ(pm::arenaStats().totalAllocations, before.totalAllocations + 8 * 2000);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(SharedArenaDeathTest, OverflowAndUseAfterFreeAreCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // p[20] is the first byte behind the 20 requested, and volatile keeps the compiler from dropping
  // the store.
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile char*>(alloc(20));
        p[20] = 1;
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile char*>(alloc(20));
        DosFreeMem(const_cast<char*>(p));
        p[0] = 1;
      },
      "use-after-poison");
}
#endif

// Such an address ends the process instead of yielding 0, which would read as a null reference.
TEST(SharedArenaDeathTest, AnAddressOutsideTheArenaHasNoReference) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int local = 0;
  EXPECT_DEATH(pm::refOf(&local), "not in the shared arena");
}

}  // namespace
