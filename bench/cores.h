#pragma once

// The benchmark process held to a few cores, as on a tablet or an old laptop: every thread
// it has when pinned, and every thread those start (a new thread takes its starter's cores),
// run on the first cores of those the process was given, until the pin goes. Only the
// thread that made the pin may end it.

#include <dirent.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

class CorePin {
 public:
  // Zero cores: the process keeps every core it was given.
  explicit CorePin(int cores) {
    CPU_ZERO(&given_);
    if (sched_getaffinity(0, sizeof given_, &given_) != 0) return;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
      if (CPU_ISSET(c, &given_)) cores_.push_back(c);
    }
    if (cores <= 0 || cores >= static_cast<int>(cores_.size())) return;
    cores_.resize(static_cast<std::size_t>(cores));
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    for (int c : cores_) CPU_SET(c, &pinned);
    pinned_ = true;
    setAll(pinned);
  }
  ~CorePin() {
    if (pinned_) setAll(given_);
  }
  CorePin(const CorePin&) = delete;
  CorePin& operator=(const CorePin&) = delete;

  int count() const { return static_cast<int>(cores_.size()); }
  // "cores 0-1", or "all 15 cores".
  std::string describe() const {
    if (!pinned_) return "all " + std::to_string(cores_.size()) + " cores";
    if (cores_.back() - cores_.front() + 1 == count())
      return "cores " + std::to_string(cores_.front()) + "-" + std::to_string(cores_.back());
    std::string list;
    for (int c : cores_) list += (list.empty() ? "" : ",") + std::to_string(c);
    return "cores " + list;
  }

 private:
  // Every thread of the process, one by one: an affinity set with pid 0 reaches the caller alone.
  static void setAll(const cpu_set_t& set) {
    sched_setaffinity(0, sizeof set, &set);
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return;
    while (const dirent* entry = readdir(tasks)) {
      const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
      if (tid > 0) sched_setaffinity(tid, sizeof set, &set);
    }
    closedir(tasks);
  }

  cpu_set_t given_{};
  std::vector<int> cores_;
  bool pinned_ = false;
};

}  // namespace bench
