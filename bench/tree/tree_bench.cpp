// The generation tree of 10,000 objects, in a wide shape (one root using
// 9,999 objects) and a deep one (a chain of 10,000), against the floor of
// the same work with plain reads: find each object's file, open it and read
// its first page (16 KB, the page size of the store's files). Each shape
// has a class (and a directory) of its own, so that finding a file looks in
// one directory.
//
//   tree_bench [--quick] [--rounds N] FOLDER
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/compare.h"
#include "testsupport/object_files.h"
#include "pm/dos.h"
#include "testsupport/workbench_fixture.h"
#include "tree/zttree.h"
#include "test_designer.h"
#include "zts.h"
#include "ztsn.h"

namespace {

namespace fs = std::filesystem;

const char* const kIni = R"(
[Workbench]
Drive=W
[Class Test]
Module=ZTTSTD
Extension=TST
Directories=W:\WIDE
[Class Deep]
Module=ZTTSTD
Extension=TSD
Directories=W:\DEEP
)";

struct Shape {
  const char* name;
  const char* folder;
  const char* extension;
  char letter;
};
const Shape kWide{"tree wide", "WIDE", "TST", 'W'};
const Shape kDeep{"tree deep", "DEEP", "TSD", 'D'};

std::string objectName(const Shape& shape, int i) {
  char name[16];
  std::snprintf(name, sizeof name, "%c%05d.%s", shape.letter, i, shape.extension);
  return name;
}

// Writes an object through the store in an empty staging folder (so that
// its name is found at once) and moves it to its place.
bool place(const fs::path& staging, const fs::path& target, const zttest::ObjectSpec& spec) {
  if (!zttest::writeObject("W:\\STAGING\\STAGE.OBJ", spec)) return false;
  std::error_code ec;
  fs::rename(staging / "STAGE.OBJ", target, ec);
  return !ec;
}

// The deep descent recurses once per level: run it on a thread with room.
void onBigStack(const std::function<void()>& work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1ul << 30);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work));
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

std::size_t countNodes(const GenTreeNode* node) {
  std::size_t n = 0;
  std::vector<const GenTreeNode*> pending{node};
  while (!pending.empty()) {
    const GenTreeNode* at = pending.back();
    pending.pop_back();
    ++n;
    for (const GenTreeNode* c = at->pFirstChild.get(); c; c = c->pNextSibling.get()) pending.push_back(c);
  }
  return n;
}

bool buildTree(const Shape& shape, int objects) {
  const std::string rootPath = std::string("W:\\") + shape.folder + "\\" + objectName(shape, 0);
  GenTreeNode* root = ztTreeNewNode();
  ztSetField(root->szName, objectName(shape, 0));
  ztSetField(root->szPath, rootPath);
  root->lKind = 1;
  root->cContainment = 'E';
  onBigStack([&] { root->lStatus = ztsnBuildChildTree(root, 1, shape.extension); });
  const bool complete = root->lStatus == 0 && countNodes(root) == static_cast<std::size_t>(objects);
  ztTreeFreeAll(root);
  return complete;
}

bool readFirstPages(const Shape& shape, int objects) {
  std::vector<char> page(16384);
  for (int i = 0; i < objects; ++i) {
    char found[CCHMAXPATH];
    if (ztsFindTypedFile(objectName(shape, i).c_str(), nullptr, found, sizeof found) != 0) return false;
    const auto host = pm::dos::hostPath(found);
    if (!host) return false;
    const int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = ::pread(fd, page.data(), page.size(), 0);
    ::close(fd);
    if (n <= 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const zbench::Options options = zbench::parseOptions(argc, argv);
  const int objects = options.quick ? 200 : 10000;
  ::setenv("TMPDIR", options.folder.c_str(), 1);
  pm::dos::resetDrives();
  zttest::TestWorkbench workbench(kIni);
  if (workbench.openResult() != 0) {
    std::fprintf(stderr, "tree: the workbench cannot be opened\n");
    return 1;
  }
  const fs::path staging = workbench.folder() / "STAGING";
  for (const char* dir : {"WIDE", "DEEP", "STAGING"}) fs::create_directories(workbench.folder() / dir);
  zttest::ObjectSpec root, leaf;
  for (int i = 1; i < objects; ++i) {
    zttest::StepSpec step;
    step.file = objectName(kWide, i);
    root.children.push_back(step);
  }
  // The wide leaves are alike: one is written, the others are its copies.
  const fs::path wide = workbench.folder() / "WIDE";
  bool ok = place(staging, wide / objectName(kWide, 0), root) && place(staging, wide / "LEAF", leaf);
  for (int i = 1; ok && i < objects; ++i) ok = fs::copy_file(wide / "LEAF", wide / objectName(kWide, i));
  fs::remove(wide / "LEAF");
  for (int i = 0; ok && i < objects; ++i) {
    zttest::ObjectSpec spec;
    if (i + 1 < objects) {
      zttest::StepSpec step;
      step.file = objectName(kDeep, i + 1);
      step.className = "Deep";
      spec.children.push_back(step);
    }
    ok = place(staging, workbench.folder() / "DEEP" / objectName(kDeep, i), spec);
  }
  if (!ok) {
    std::fprintf(stderr, "tree: the objects cannot be written\n");
    return 1;
  }
  // The test designer's own bookkeeping (a record of every call, for the
  // tree's tests) is no part of building a tree.
  ttd::recordVisits(false);
  std::printf("tree: %d objects per shape in %s\n", objects, workbench.folder().c_str());
  for (const Shape* shape : {&kWide, &kDeep}) {
    auto tree = [&] { return zbench::timed([&] { return buildTree(*shape, objects); }); };
    auto pages = [&] { return zbench::timed([&] { return readFirstPages(*shape, objects); }); };
    if (!zbench::compare(shape->name, options.rounds, tree, pages)) return 1;
  }
  return 0;
}
