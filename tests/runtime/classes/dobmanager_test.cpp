// ZDobManager: one data object and one lock per factory and manager, made on
// first use, also when many threads ask at once.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "classes_fixture.h"
#include "ztclass/zdobmanager.h"

namespace {

using classes_test::ClientTest;

struct Customer {
  int number = 0;
};

// A factory as generated code writes one; it keeps what it made.
class CustomerFactory : public ZDataFactory {
 public:
  // The id passed to the base is what a manager tells factories apart by, so two factories built
  // with one id share one object.
  explicit CustomerFactory(std::uint32_t id) : ZDataFactory(id) {}
  // The factory keeps ownership through made and hands out a raw pointer, so it must outlive each
  // use of the object. The method is const, which is why both members it changes are mutable.
  void* create() const override {
    ++creates;
    made.push_back(std::make_unique<Customer>());
    return made.back().get();
  }
  mutable std::atomic<int> creates{0};
  mutable std::vector<std::unique_ptr<Customer>> made;
};

using DataObjects = ClientTest;

TEST_F(DataObjects, OneFactoryGivesOneObjectPerManager) {
  CustomerFactory factory(0x1001);
  ZDobManager& global = ZDobManager::globalManager();
  EXPECT_EQ(&global, &ZDobManager::globalManager());
  void* first = global.dataObject(factory);
  EXPECT_EQ(global.dataObject(factory), first);
  EXPECT_EQ(&global.dataLock(factory), &global.dataLock(factory));
  // Two dataObject calls and two dataLock calls have led to a single create.
  EXPECT_EQ(factory.creates, 1);

  CustomerFactory sameId(0x1001);
  EXPECT_EQ(global.dataObject(sameId), first) << "factories are told apart by their identifying value";
  EXPECT_EQ(sameId.creates, 0);

  ZDobManager* window = ZDobManager::associate(client.get());
  ASSERT_NE(window, nullptr);
  void* local = window->dataObject(factory);
  EXPECT_NE(local, first) << "the window's manager has its own";
  // The count covers both managers: one create for the global one, one for the window's.
  EXPECT_EQ(factory.creates, 2);

  // The lock guards the object across threads.
  {
    // The lock is held to the end of this block and released before the manager is asked for the
    // object again.
    IResourceLock lock(window->dataLock(factory));
    static_cast<Customer*>(local)->number = 7;
  }
  EXPECT_EQ(static_cast<Customer*>(window->dataObject(factory))->number, 7);
  ZDobManager::detach(client.get());
}

TEST_F(DataObjects, WindowManagersAreMadeByAssociateOnlyAndEndWithDetach) {
  // A 1 by 1 child of the client, used only as the second window in the lookups below.
  IWindow second(
      WinCreateWindow(clientHandle, "ZTCLASSTEST", "", 0, 0, 0, 1, 1, clientHandle, HWND_TOP, 2, nullptr, nullptr));
  EXPECT_EQ(ZDobManager::managerFor(client.get(), &second), nullptr);
  EXPECT_EQ(ZDobManager::managerFor(client.get()), nullptr) << "managerFor creates nothing";

  ZDobManager* manager = ZDobManager::associate(client.get(), &second);
  EXPECT_EQ(manager->window(), client.get());
  EXPECT_EQ(manager->secondWindow(), &second);
  EXPECT_EQ(ZDobManager::associate(client.get()), manager) << "associate twice: the same manager";
  EXPECT_EQ(ZDobManager::managerFor(client.get(), nullptr), manager) << "the second window plays no part";
  EXPECT_NE(manager, &ZDobManager::globalManager());

  ZDobManager::detach(client.get());
  EXPECT_EQ(ZDobManager::managerFor(client.get()), nullptr);
  ZDobManager::detach(client.get());  // nothing to end: nothing happens
  ZDobManager* again = ZDobManager::associate(client.get());
  ASSERT_NE(again, nullptr);
  CustomerFactory factory(0x2002);
  again->dataObject(factory);
  EXPECT_EQ(factory.creates, 1) << "a new manager starts empty";
  ZDobManager::detach(client.get());
}

TEST_F(DataObjects, ManyThreadsFirstUseAtOnceMakeOneObjectAndOneLock) {
  for (int round = 0; round < 20; ++round) {
    // The global manager lives through all the rounds, so each needs a fresh id, 0x3000 to 0x3013.
    // With a repeated id it would return the earlier round's object and creates would stay at 1.
    CustomerFactory factory(0x3000 + static_cast<std::uint32_t>(round));
    ZDobManager* window = ZDobManager::associate(client.get());
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    // Slots 0 to 7 take the global manager's answers and 8 to 15 the window manager's; thread 3
    // writes slots 3 and 11. No two threads write the same element, so the vectors need no lock.
    std::vector<void*> objects(kThreads * 2);
    std::vector<IPrivateResource*> locks(kThreads * 2);
    std::vector<ZDobManager*> managers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        // Each thread counts itself in and then spins until all eight are there, so that the first
        // requests fall as close together as possible.
        ++ready;
        while (ready < kThreads) std::this_thread::yield();
        managers[t] = ZDobManager::associate(client.get());
        objects[t] = ZDobManager::globalManager().dataObject(factory);
        locks[t] = &ZDobManager::globalManager().dataLock(factory);
        objects[kThreads + t] = managers[t]->dataObject(factory);
        locks[kThreads + t] = &managers[t]->dataLock(factory);
      });
    }
    // The threads hold references to this round's locals, so they must end before the results are
    // read and the locals go.
    for (auto& t : threads) t.join();
    EXPECT_EQ(factory.creates, 2) << "one create per manager";
    EXPECT_EQ(std::set<ZDobManager*>(managers.begin(), managers.end()), std::set<ZDobManager*>{window});
    // A set drops duplicates, so size 1 means all eight threads got the same pointer.
    EXPECT_EQ(std::set<void*>(objects.begin(), objects.begin() + kThreads).size(), 1u);
    EXPECT_EQ(std::set<void*>(objects.begin() + kThreads, objects.end()).size(), 1u);
    EXPECT_EQ(std::set<IPrivateResource*>(locks.begin(), locks.begin() + kThreads).size(), 1u);
    EXPECT_EQ(std::set<IPrivateResource*>(locks.begin() + kThreads, locks.end()).size(), 1u);
    // Ends this round's manager, so the next associate starts with an empty one.
    ZDobManager::detach(client.get());
  }
}

}  // namespace
