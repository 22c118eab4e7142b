// Control surface of the VQRoot stand-in, for tests only. Nothing here changes what the
// library does while it is left alone: every hook is off until a test turns it on.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "UniStringAccess.hpp"
#include "host/VQRoot.hpp"

namespace VQTesting {

// ---- Memory manager ----------------------------------------------------------------

struct MemoryEvent {
  enum Kind { Allocate, Free } kind;
  const void* block;
  std::size_t bytes;  // requested size for Allocate; 0 for Free (blocks carry no header)
};

// Clears the process-wide log of VQ::MemoryManager calls and starts recording.
VQROOT_API void StartMemoryRecording();
// Stops recording and hands back the log; Free(nullptr) is logged with block == nullptr.
VQROOT_API std::vector<MemoryEvent> StopMemoryRecording();
// The next `successes` allocations succeed, the one after throws; persistent: every later one
// throws too.
VQROOT_API void FailAllocationAfter(std::size_t successes, bool persistent = false);
// Disarms FailAllocationAfter.
VQROOT_API void NeverFailAllocations();
// Blocks allocated through VQ::MemoryManager and not yet freed, over all threads.
VQROOT_API std::size_t LiveBlockCount();

// ---- Character code 0 ------------------------------------------------------------------

// While true, character code 0 is ISO-8859-1 (a character it lacks becomes '?') instead of
// the system's narrow encoding: on a system where that is UTF-8, a test can then tell
// which of the codes 0 and 99 a text was converted with. Set it only while no other
// thread converts text.
VQROOT_API void UseLatin1AsSystemText(bool latin1);

// ---- VQ::valuetostr ------------------------------------------------------------------

// While true, VQ::valuetostr returns false and leaves the buffer alone.
VQROOT_API void FailValueToStr(bool fail);

// ---- Debug output (DBPrintf, and DBBreak's line) -----------------------------------------

// Starts keeping each output piece (cleared first); alsoWrite: still write them to stderr.
VQROOT_API void StartDebugCapture(bool alsoWrite = false);
// Stops capturing and hands back the pieces, one string per DBPrintf / DBBreak line.
VQROOT_API std::vector<std::string> StopDebugCapture();
// While true, pieces are formatted (and captured) but not written: for benchmarks.
VQROOT_API void DiscardDebugOutput(bool discard);

// One DBBreak call as it was made; std::nullopt stands for a null pointer.
struct DBBreakCall {
  std::optional<std::string> path;
  unsigned int line;
  std::optional<std::string> message;
  std::optional<std::string> expression;
  std::optional<std::string> extra1;
  std::optional<std::string> extra2;
};
// Clears the DBBreak log and starts recording calls.
VQROOT_API void StartDBBreakRecording();
// Stops recording and hands back the calls in order.
VQROOT_API std::vector<DBBreakCall> StopDBBreakRecording();

// ---- Preferences (VQPref) ----------------------------------------------------------------

// The store OpenRootKey(-1) uses: the real INI file (the default).
VQROOT_API void UseRealPreferenceStore();
// OpenRootKey(-1) returns null, as when no store exists.
VQROOT_API void UseMissingPreferenceStore();
// OpenRootKey(-1) returns a root whose ReadBool writes `value` and returns `result`.
VQROOT_API void UseFixedPreferenceStore(int result, bool value);

enum class ReadBoolFault { None, OutOfMemory, RuntimeError };
// The next ReadBool of any root (every one when always) throws VQ::OutOfMemoryException or
// std::runtime_error.
VQROOT_API void FailReadBool(ReadBoolFault fault, bool always = false);

// ReadBool's arguments as received (texts copied; std::nullopt for null); the first 1024 are kept.
struct ReadBoolCall {
  std::optional<std::string> section;
  std::optional<std::string> valueName;
  const bool* value;
  bool defaultValue;
  int option;
};
// OpenRootKey calls so far (also those that returned null).
VQROOT_API std::size_t OpenRootKeyCount();
// CloseRootKey calls so far (also those given null).
VQROOT_API std::size_t CloseRootKeyCount();
// The ReadBool calls so far, in order.
VQROOT_API std::vector<ReadBoolCall> ReadBoolCalls();
// Real store, no fault, counters and log cleared.
VQROOT_API void ResetPreferenceControl();

// ---- Bug reporter ------------------------------------------------------------------------

// The reporter's settings; std::nullopt: never set, or cleared with null.
struct BugReportSettings {
  std::optional<std::string> packageVersion;      // BugRep_SetPackageVersionString
  std::optional<std::string> reportLocation;      // BugRep_SetVQReportLocation
  std::optional<std::string> reportFileLocation;  // BugRep_SetReportFileLocation
  int reportFileFlags = 0;                        // its second argument, from the last call
};
// A copy of the current settings.
VQROOT_API BugReportSettings GetBugReportSettings();
// Clears the call log and starts logging BugRep_* calls (the settings are kept always,
// the log only while recording).
VQROOT_API void StartBugReportRecording();
// Stops logging and drops the log.
VQROOT_API void StopBugReportRecording();
// The names of the BugRep_* functions called while recording, in order.
VQROOT_API std::vector<std::string> BugReportCalls();
// Clears the settings and the call log; recording goes on if it was on.
VQROOT_API void ResetBugReport();

}  // namespace VQTesting
