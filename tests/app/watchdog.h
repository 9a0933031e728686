// Ends a window test that hangs (a modal loop nobody closes, a playback loop that never
// returns) with a message instead of waiting for CTest's timeout. MOTTLECAST_TEST_SLOWDOWN
// (a whole factor, set by scripts/sanitize) lengthens the limit for builds that run slower.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace testqt {

// How many times longer than usual a test may take in this build (1 unless set).
inline int Slowdown() {
  const char* text = std::getenv("MOTTLECAST_TEST_SLOWDOWN");
  const int factor = text ? std::atoi(text) : 1;
  return factor >= 1 && factor <= 20 ? factor : 1;
}

class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit = std::chrono::seconds(60))
      : thread_([this, limit = limit * Slowdown()] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!stopped_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "watchdog: the test did not finish within %lld s\n",
                         static_cast<long long>(limit.count()));
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    stopped_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace testqt
