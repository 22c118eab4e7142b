// Starting many threads at once, for the handler's concurrency programs.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace AssertTests {

// Releases every waiting thread once the last of `count` has arrived.
class StartLine {
public:
  explicit StartLine(std::size_t count) : remaining_(count) {}

  void ArriveAndWait() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (--remaining_ == 0) {
      released_.notify_all();
      return;
    }
    released_.wait(lock, [this] { return remaining_ == 0; });
  }

private:
  std::mutex mutex_;
  std::condition_variable released_;
  std::size_t remaining_;
};

// Runs body(i) on `count` threads that all pass one start line first, and joins them.
inline void RunTogether(std::size_t count, const std::function<void(std::size_t)>& body) {
  StartLine start(count);
  std::vector<std::thread> threads;
  threads.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    threads.emplace_back([&start, &body, i] {
      start.ArriveAndWait();
      body(i);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace AssertTests
