// Runs a piece of work and its baseline in the same run, several rounds in
// alternating order, and prints one line
//   NAME: X s vs baseline Y s = R×
// with the median time of each side. Each round of a side runs in a child
// process of its own (forked after the shared setup), so that no side finds
// what another round left in the process; the child measures its own time
// and hands it back through a pipe.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zbench {

struct Options {
  std::filesystem::path folder;
  bool quick = false;
  int rounds = 5;
};

// [--quick] [--rounds N] FOLDER
inline Options parseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick") {
      o.quick = true;
    } else if (arg == "--rounds" && i + 1 < argc) {
      o.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (!arg.empty() && arg[0] != '-') {
      o.folder = arg;
    } else {
      std::fprintf(stderr, "usage: %s [--quick] [--rounds N] FOLDER\n", argv[0]);
      std::exit(2);
    }
  }
  if (o.folder.empty()) o.folder = std::filesystem::temp_directory_path();
  if (o.quick) o.rounds = 1;
  return o;
}

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The work's own seconds, measured in a child process; negative when it failed.
inline double inChild(const std::function<double()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::close(fds[0]);
    const double seconds = work();
    const ssize_t n = ::write(fds[1], &seconds, sizeof seconds);
    std::fflush(nullptr);
    ::_exit(n == sizeof seconds ? 0 : 1);
  }
  ::close(fds[1]);
  double seconds = -1;
  if (::read(fds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return seconds;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Times work() when it succeeds; negative when it fails.
template <typename Work>
double timed(Work&& work) {
  const auto start = Clock::now();
  return work() ? secondsSince(start) : -1.0;
}

// Both sides, `rounds` times each, the order turned round every round.
// Returns false (after saying which) when a side failed.
inline bool compare(const std::string& name, int rounds, const std::function<double()>& measured,
                    const std::function<double()>& baseline) {
  std::vector<double> m, b;
  for (int r = 0; r < rounds; ++r) {
    const bool measuredFirst = r % 2 == 0;
    for (int side = 0; side < 2; ++side) {
      const bool isMeasured = (side == 0) == measuredFirst;
      const double s = inChild(isMeasured ? measured : baseline);
      if (s < 0) {
        std::fprintf(stderr, "%s: the %s failed\n", name.c_str(), isMeasured ? "measured work" : "baseline");
        return false;
      }
      (isMeasured ? m : b).push_back(s);
    }
  }
  const double mm = median(m), mb = median(b);
  std::printf("%s: %.3f s vs baseline %.3f s = %.2f\u00d7\n", name.c_str(), mm, mb, mb > 0 ? mm / mb : 0.0);
  std::fflush(stdout);
  return true;
}

}  // namespace zbench
