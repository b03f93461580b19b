// The generation tree of 10,000 objects, in a wide shape (one root using
// 9,999 objects) and a deep one (a chain of 10,000), against opening each
// object file and reading its header once through the store. Each shape
// has a class (and a directory) of its own, so that finding a file looks in
// one directory.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbl.h"
#include "object_files.h"
#include "pm/dos.h"
#include "support/workbench_fixture.h"
#include "tree/zttree.h"
#include "zts.h"
#include "ztsn.h"

namespace {

constexpr int kObjects = 10000;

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

std::string wideName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "W%05d.TST", i);
  return name;
}

std::string deepName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "D%05d.TSD", i);
  return name;
}

class Objects {
 public:
  Objects() : workbench_(kIni) {
    std::filesystem::create_directories(workbench_.folder() / "WIDE");
    std::filesystem::create_directories(workbench_.folder() / "DEEP");
    zttest::ObjectSpec root;
    for (int i = 1; i < kObjects; ++i) {
      zttest::StepSpec step;
      step.file = wideName(i);
      root.children.push_back(step);
      write("W:\\WIDE\\" + wideName(i), {});
    }
    write("W:\\WIDE\\" + wideName(0), root);
    for (int i = 0; i < kObjects; ++i) {
      zttest::ObjectSpec spec;
      if (i + 1 < kObjects) {
        zttest::StepSpec step;
        step.file = deepName(i + 1);
        step.className = "Deep";
        spec.children.push_back(step);
      }
      write("W:\\DEEP\\" + deepName(i), spec);
    }
  }

 private:
  static void write(const std::string& path, const zttest::ObjectSpec& spec) {
    if (!zttest::writeObject(path, spec)) throw std::runtime_error("cannot write " + path);
  }
  zttest::TestWorkbench workbench_;
};

Objects& objects() {
  static Objects o;
  return o;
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

void buildTree(benchmark::State& state, const std::string& rootPath, const char* extension) {
  GenTreeNode* root = ztTreeNewNode();
  ztSetField(root->szName, rootPath.substr(rootPath.find_last_of('\\') + 1));
  ztSetField(root->szPath, rootPath);
  root->lKind = 1;
  root->cContainment = 'E';
  onBigStack([&] { root->lStatus = ztsnBuildChildTree(root, 1, extension); });
  std::size_t nodes = countNodes(root);
  if (nodes != static_cast<std::size_t>(kObjects)) state.SkipWithError("the tree is incomplete");
  ztTreeFreeAll(root);
}

void readHeaders(benchmark::State& state, const std::string& folder, std::string (*name)(int)) {
  for (int i = 0; i < kObjects; ++i) {
    std::string path = folder + name(i);
    char found[260];
    if (ztsFindTypedFile(path.c_str(), nullptr, found, sizeof found) != 0) state.SkipWithError("not found");
    DBLHANDLE file = dblOpen(found, DBL_MODE_READONLY, 0);
    ObjHead head{};
    if (!file || !dblReadHeader(&head, sizeof head, file)) state.SkipWithError("cannot read");
    dblClose(file);
  }
}

std::map<std::string, double>& seconds() {
  static std::map<std::string, double> s;
  return s;
}

template <typename Work>
void timed(benchmark::State& state, const std::string& key, Work work) {
  objects();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    work(state);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    seconds()[key] = elapsed;
  }
  state.counters["objects"] = kObjects;
}

void BM_TreeWide(benchmark::State& state) {
  timed(state, "tree wide", [](benchmark::State& s) { buildTree(s, "W:\\WIDE\\" + wideName(0), "TST"); });
}
void BM_HeadersWide(benchmark::State& state) {
  timed(state, "headers wide", [](benchmark::State& s) { readHeaders(s, "W:\\WIDE\\", wideName); });
}
void BM_TreeDeep(benchmark::State& state) {
  timed(state, "tree deep", [](benchmark::State& s) { buildTree(s, "W:\\DEEP\\" + deepName(0), "TSD"); });
}
void BM_HeadersDeep(benchmark::State& state) {
  timed(state, "headers deep", [](benchmark::State& s) { readHeaders(s, "W:\\DEEP\\", deepName); });
}

BENCHMARK(BM_TreeWide)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_HeadersWide)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TreeDeep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_HeadersDeep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto& s = seconds();
  for (const char* shape : {"wide", "deep"}) {
    std::string tree = std::string("tree ") + shape;
    std::string headers = std::string("headers ") + shape;
    if (s.count(tree) && s.count(headers) && s[headers] > 0)
      std::printf("%s: tree %.1f ms, headers %.1f ms, ratio %.2f\n", shape, s[tree] * 1e3, s[headers] * 1e3,
                  s[tree] / s[headers]);
  }
  return 0;
}
