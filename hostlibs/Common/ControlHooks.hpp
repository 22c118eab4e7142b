// The two mechanisms every stand-in's control surface is built from: forcing the
// result of an operation, and recording its calls. Both cost one relaxed-or-acquire
// atomic load on the default path, so production code can consult them on every call.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace HostLibs {

// A forced outcome: armed for the next call only, or persistently until cleared.
template <class T>
class Forcing {
public:
  void Arm(const T& value, bool persistent) {
    const std::lock_guard<std::mutex> lock(mutex_);
    value_ = value;
    persistent_ = persistent;
    armed_.store(true, std::memory_order_release);
  }
  void Clear() noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    armed_.store(false, std::memory_order_release);
  }
  // True with *out filled when this call is forced. The unforced path takes no lock.
  bool Take(T* out) noexcept {
    if (!armed_.load(std::memory_order_acquire)) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!armed_.load(std::memory_order_relaxed)) return false;
    *out = value_;
    if (!persistent_) armed_.store(false, std::memory_order_relaxed);
    return true;
  }

private:
  std::mutex mutex_;
  std::atomic<bool> armed_{false};
  T value_{};
  bool persistent_ = false;
};

// A log of calls kept only between Start and Stop; nothing is kept otherwise, so the
// default path neither allocates nor grows. A limit keeps only the first events of a
// log that stays on for long.
template <class Event>
class Recording {
public:
  Recording() = default;
  explicit Recording(std::size_t limit) : limit_(limit) {}

  void Start() {
    const std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
    active_.store(true, std::memory_order_release);
  }
  std::vector<Event> Stop() {
    const std::lock_guard<std::mutex> lock(mutex_);
    active_.store(false, std::memory_order_release);
    return std::exchange(events_, {});
  }
  bool IsActive() const noexcept { return active_.load(std::memory_order_acquire); }
  // Records the event when recording; the event is built only then. True when the log
  // was on (the event kept, or past the limit); a failure to grow it throws.
  template <class Make>
  bool Record(Make&& make) {
    if (!IsActive()) return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!active_.load(std::memory_order_relaxed)) return false;
    if (events_.size() < limit_) events_.push_back(make());
    return true;
  }
  // The events so far, recording going on.
  std::vector<Event> Events() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  // Drops the events so far, recording going on if it was on.
  void Clear() {
    const std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }

private:
  mutable std::mutex mutex_;
  std::atomic<bool> active_{false};
  std::size_t limit_ = static_cast<std::size_t>(-1);
  std::vector<Event> events_;
};

}  // namespace HostLibs
