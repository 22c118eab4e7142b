// DBBreak: one line on the debug output, then a break only when a debugger is there to
// catch it (an unattended process must not die of SIGTRAP).
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DebugOutput.hpp"
#include "Platform.hpp"
#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

std::atomic<bool> gRecording{false};

struct Recording {
  std::mutex lock;
  std::vector<VQTesting::DBBreakCall> calls;
};

Recording& TheRecording() {
  static Recording* const recording = new Recording;
  return *recording;
}

std::optional<std::string> Copy(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

const char* Shown(const char* text) noexcept { return text != nullptr ? text : "(null)"; }

void Record(const char* path, unsigned int line, const char* message, const char* expression,
            const char* extra1, const char* extra2) noexcept {
  Recording& recording = TheRecording();
  std::lock_guard<std::mutex> guard(recording.lock);
  if (!gRecording.load(std::memory_order_relaxed)) return;
  try {
    recording.calls.push_back(VQTesting::DBBreakCall{Copy(path), line, Copy(message), Copy(expression),
                                                     Copy(extra1), Copy(extra2)});
  } catch (...) {
    // Lost from the test log only.
  }
}

}  // namespace

void DBBreak(const char* path, unsigned int line, const char* message, const char* expression,
             const char* extra1, const char* extra2) {
  if (gRecording.load(std::memory_order_relaxed)) {
    Record(path, line, message, expression, extra1, extra2);
  }
  VQ::Detail::EmitDebugOutput("DBBreak: %s:%u: %s\n", Shown(path), line, Shown(expression));
  if (VQ::Platform::IsDebuggerAttached()) VQ::Platform::BreakIntoDebugger();
}

namespace VQTesting {

void StartDBBreakRecording() {
  Recording& recording = TheRecording();
  std::lock_guard<std::mutex> guard(recording.lock);
  recording.calls.clear();
  gRecording.store(true, std::memory_order_relaxed);
}

std::vector<DBBreakCall> StopDBBreakRecording() {
  Recording& recording = TheRecording();
  std::vector<DBBreakCall> calls;
  std::lock_guard<std::mutex> guard(recording.lock);
  gRecording.store(false, std::memory_order_relaxed);
  calls.swap(recording.calls);
  return calls;
}

}  // namespace VQTesting
