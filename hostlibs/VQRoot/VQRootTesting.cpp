// The control surface (VQRootTesting.hpp): what tests call to steer and read the state
// the library's hooks consult (VQRootControlState.hpp). Nothing of the library's normal
// path comes here.
#include "VQRootTesting.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "VQRootControlState.hpp"

namespace VQTesting {

using VQ::Control::Controls;
using VQ::Control::gMemoryWatched;
using VQ::Control::gWatchLock;
using VQ::Control::PreferenceStore;
using VQ::Control::The;

void StartMemoryRecording() {
  // The watch flag serves both the recorder and the allocation fault. The lock makes changing the
  // flag and its user one step, so a concurrent stop or disarm cannot lower the flag from a stale
  // answer.
  const std::lock_guard<std::mutex> lock(gWatchLock);
  gMemoryWatched.store(true, std::memory_order_release);
  The().memory.Start();
}

std::vector<MemoryEvent> StopMemoryRecording() {
  const std::lock_guard<std::mutex> lock(gWatchLock);
  Controls& controls = The();
  std::vector<MemoryEvent> events = controls.memory.Stop();
  // The flag stays up while a fault is armed: after FailAllocationAfter(3), stopping the recording
  // must not switch off the countdown.
  gMemoryWatched.store(controls.allocationFault.IsArmed(), std::memory_order_release);
  return events;
}

void FailAllocationAfter(std::size_t successes, bool persistent) {
  const std::lock_guard<std::mutex> lock(gWatchLock);
  gMemoryWatched.store(true, std::memory_order_release);
  The().allocationFault.Arm(successes, persistent);
}

void NeverFailAllocations() {
  const std::lock_guard<std::mutex> lock(gWatchLock);
  Controls& controls = The();
  controls.allocationFault.Disarm();
  // The mirror of StopMemoryRecording: a recording still running keeps the flag up after the fault
  // is gone.
  gMemoryWatched.store(controls.memory.IsActive(), std::memory_order_release);
}

std::size_t LiveBlockCount() {
  // The counters are read one by one without a lock, so the total is exact only while no other
  // thread allocates or frees.
  std::int64_t sum = VQ::Control::gOrphanCount.load(std::memory_order_relaxed);
  for (const VQ::Control::Shard& shard : VQ::Control::gShards) {
    sum += shard.count.load(std::memory_order_relaxed);
  }
  // A sum below zero is reported as 0; cast directly, -1 would become the largest size_t.
  return sum < 0 ? 0 : static_cast<std::size_t>(sum);
}

void UseLatin1AsSystemText(bool latin1) { The().latin1.store(latin1, std::memory_order_relaxed); }

void FailValueToStr(bool fail) { The().valueToStrFails.store(fail, std::memory_order_relaxed); }

void StartDebugCapture(bool alsoWrite) {
  Controls& controls = The();
  // Set ahead of Start, so this thread captures nothing under the mode an earlier capture left
  // behind.
  controls.writeWhileCapturing.store(alsoWrite, std::memory_order_relaxed);
  controls.debugCapture.Start();
}

std::vector<std::string> StopDebugCapture() { return The().debugCapture.Stop(); }

void DiscardDebugOutput(bool discard) {
  The().discardDebugOutput.store(discard, std::memory_order_relaxed);
}

void StartDBBreakRecording() { The().dbBreaks.Start(); }

std::vector<DBBreakCall> StopDBBreakRecording() { return The().dbBreaks.Stop(); }

void UseRealPreferenceStore() { The().preferenceStore.Clear(); }

void UseMissingPreferenceStore() {
  // Armed to last, as the fixed store is: it holds for later calls too, until
  // UseRealPreferenceStore or ResetPreferenceControl clears it.
  The().preferenceStore.Arm(PreferenceStore{true, 1, false}, true);
}

void UseFixedPreferenceStore(int result, bool value) {
  The().preferenceStore.Arm(PreferenceStore{false, result, value}, true);
}

void FailReadBool(ReadBoolFault fault, bool always) {
  // None disarms a pending fault, and `always` is then ignored.
  if (fault == ReadBoolFault::None) {
    The().readBoolFault.Clear();
  } else {
    The().readBoolFault.Arm(fault, always);
  }
}

std::size_t OpenRootKeyCount() { return The().opens.load(std::memory_order_relaxed); }

std::size_t CloseRootKeyCount() { return The().closes.load(std::memory_order_relaxed); }

std::vector<ReadBoolCall> ReadBoolCalls() { return The().readBoolCalls.Events(); }

// These are separate steps, not one atomic change, so call it while no other thread uses
// preferences.
void ResetPreferenceControl() {
  Controls& controls = The();
  controls.preferenceStore.Clear();
  controls.readBoolFault.Clear();
  controls.readBoolCalls.Clear();
  controls.opens.store(0, std::memory_order_relaxed);
  controls.closes.store(0, std::memory_order_relaxed);
}

BugReportSettings GetBugReportSettings() { return VQ::Control::CurrentBugReportSettings(); }

void StartBugReportRecording() { The().bugReportCalls.Start(); }

// The log Stop hands back is dropped here, so fetch BugReportCalls first.
void StopBugReportRecording() { The().bugReportCalls.Stop(); }

std::vector<std::string> BugReportCalls() {
  const std::vector<const char*> calls = The().bugReportCalls.Events();
  // The log holds bare pointers; the caller gets strings of its own.
  return std::vector<std::string>(calls.begin(), calls.end());
}

void ResetBugReport() {
  VQ::Control::ClearBugReportSettings();
  The().bugReportCalls.Clear();
}

}  // namespace VQTesting
