// The module's global allocation functions, in a library built like the module (see
// AllocationProbe.cpp): new takes its block from VQ::MemoryManager and delete, sized or
// not, gives that block back there. Under AddressSanitizer a block released through
// another deallocation function than the one matching its allocation is reported
// (alloc-dealloc mismatch), so a clean run also shows that the library's delete is its
// own and not the process's.
#include <cstdint>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "VQRootTesting.hpp"

extern "C" {
std::uint64_t IOCommonProbeRecordSize();
std::uint64_t IOCommonProbeDerivedSize();
std::uintptr_t IOCommonProbeDeleteNew();
std::uintptr_t IOCommonProbeDeleteDerived();
int IOCommonProbeDeleteArray();
}

namespace {

using VQTesting::MemoryEvent;

// Runs probe while recording; the log must be one Allocate of `bytes` and one Free of the
// same block. Returns the block.
template <class Probe>
const void* ExpectOneBlockThroughTheMemoryManager(Probe probe, std::uint64_t bytes) {
  const std::size_t live = VQTesting::LiveBlockCount();
  VQTesting::StartMemoryRecording();
  probe();
  const std::vector<MemoryEvent> events = VQTesting::StopMemoryRecording();
  EXPECT_EQ(VQTesting::LiveBlockCount(), live);
  EXPECT_EQ(events.size(), 2u);
  if (events.size() != 2u) return nullptr;
  EXPECT_EQ(events[0].kind, MemoryEvent::Allocate);
  if (bytes != 0) {
    EXPECT_EQ(events[0].bytes, bytes);
  }
  EXPECT_EQ(events[1].kind, MemoryEvent::Free);
  EXPECT_EQ(events[1].block, events[0].block);
  return events[0].block;
}

TEST(ModuleGlobalAllocationTest, SizedDeleteGivesTheBlockBackToTheMemoryManager) {
  std::uintptr_t object = 0;
  const void* block = ExpectOneBlockThroughTheMemoryManager(
      [&] { object = IOCommonProbeDeleteNew(); }, IOCommonProbeRecordSize());
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block), object);

  block = ExpectOneBlockThroughTheMemoryManager([&] { object = IOCommonProbeDeleteDerived(); },
                                                IOCommonProbeDerivedSize());
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block), object);
}

TEST(ModuleGlobalAllocationTest, ArrayDeleteGivesTheBlockBackToTheMemoryManager) {
  int destroyed = 0;
  ExpectOneBlockThroughTheMemoryManager([&] { destroyed = IOCommonProbeDeleteArray(); }, 0);
  EXPECT_EQ(destroyed, 3);
}

// The library's new reports failure by throwing (std::bad_alloc's kind), never by null.
TEST(ModuleGlobalAllocationTest, AFailedNewThrowsAndLeavesNothing) {
  const std::size_t live = VQTesting::LiveBlockCount();
  VQTesting::FailAllocationAfter(0);
  EXPECT_THROW(IOCommonProbeDeleteNew(), std::bad_alloc);
  VQTesting::NeverFailAllocations();
  EXPECT_EQ(VQTesting::LiveBlockCount(), live);
  EXPECT_NE(IOCommonProbeDeleteNew(), 0u);
}

}  // namespace
