/*
 * Checks that a keyed set holds one element per key, visits its elements in ascending key order
 * whatever the order of insertion, and answers a missing key with null or false. A second test
 * checks that a resource lock nests on one thread while another thread is refused.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "uiclass/ikeysortedset.h"
#include "uiclass/iresourcelock.h"

namespace {
struct Entry {
  unsigned long id;
  int payload;
};
using EntrySet = IKeySortedSet<Entry, unsigned long, unsigned long (*)(const Entry&)>;
unsigned long idOf(const Entry& e) { return e.id; }
}  // namespace

TEST(IKeySortedSet, OneElementPerKeyInKeyOrder) {
  EntrySet set(100, idOf);
  EXPECT_TRUE(set.add({7, 1}));
  EXPECT_TRUE(set.add({3, 2}));
  EXPECT_FALSE(set.add({7, 9}));  // the key is taken: the first stays
  EXPECT_EQ(set.numberOfElements(), 2u);
  ASSERT_NE(set.locateElementWithKey(7), nullptr);
  EXPECT_EQ(set.locateElementWithKey(7)->payload, 1);
  EXPECT_EQ(set.locateElementWithKey(5), nullptr);

  std::vector<unsigned long> order;
  set.forEach([&](const Entry& e) { order.push_back(e.id); });
  EXPECT_EQ(order, (std::vector<unsigned long>{3, 7}));

  EXPECT_TRUE(set.removeElementWithKey(3));
  EXPECT_FALSE(set.removeElementWithKey(3));
  EXPECT_FALSE(set.containsElementWithKey(3));
  EXPECT_TRUE(set.containsElementWithKey(7));
}

TEST(IPrivateResource, ReentrantOnOneThreadExclusiveAcrossThreads) {
  IPrivateResource resource;
  IResourceLock outer(resource);
  {
    IResourceLock inner(resource);  // same thread: no deadlock
  }
  // Starts as true, so the test can pass only if the other thread really ran and its tryLock was
  // refused.
  std::atomic<bool> otherGotIt{true};
  std::thread other([&] {
    otherGotIt = resource.tryLock();
    if (otherGotIt) resource.unlock();
  });
  other.join();
  EXPECT_FALSE(otherGotIt);
}
