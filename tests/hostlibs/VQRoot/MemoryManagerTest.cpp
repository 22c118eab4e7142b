#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "LeakCheckedTest.hpp"
#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

using VQ::MemoryManager;
using VQTesting::MemoryEvent;

// Asks for an exception on failure, which the EXPECT_THROW checks below depend on. Tests that
// don't look at the contents can turn zero filling off.
void* Allocate(std::size_t bytes, bool zeroFill = true) {
  return MemoryManager::Allocate(bytes, MemoryManager::ThrowOnFailure, zeroFill);
}

using MemoryManagerTest = Tests::LeakCheckedTest;

TEST_F(MemoryManagerTest, ZeroFilledBlocksAreZeroAndAligned) {
  std::vector<void*> blocks;
  // Size 0 is a valid request: it yields a real block that counts as live and has to be freed like
  // the others.
  for (std::size_t bytes : {std::size_t{0}, std::size_t{1}, std::size_t{24}, std::size_t{4096}}) {
    unsigned char* const block = static_cast<unsigned char*>(Allocate(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    for (std::size_t i = 0; i < bytes; ++i) ASSERT_EQ(block[i], 0) << bytes << " at " << i;
    blocks.push_back(block);
  }
  EXPECT_EQ(VQTesting::LiveBlockCount(), LiveAtStart() + blocks.size());
  for (void* block : blocks) MemoryManager::Free(block);
  MemoryManager::Free(nullptr);
}

TEST_F(MemoryManagerTest, TransientFaultFailsOnceAfterTheGivenSuccesses) {
  // The argument is the number of allocations that still succeed: with 2, the first and second
  // calls pass and the third throws.
  VQTesting::FailAllocationAfter(2);
  void* const first = Allocate(8);
  void* const second = Allocate(8);
  EXPECT_THROW(Allocate(8), VQ::OutOfMemoryException);
  void* const after = Allocate(8);  // transient: the next one succeeds again
  for (void* block : {first, second, after}) MemoryManager::Free(block);
}

TEST_F(MemoryManagerTest, PersistentFaultFailsUntilDisarmed) {
  VQTesting::FailAllocationAfter(1, true);
  void* const first = Allocate(8);
  // A persistent fault is not used up by throwing, so all three attempts fail, until
  // NeverFailAllocations lifts it.
  for (int i = 0; i < 3; ++i) EXPECT_THROW(Allocate(8), VQ::OutOfMemoryException);
  VQTesting::NeverFailAllocations();
  void* const after = Allocate(8);
  MemoryManager::Free(first);
  MemoryManager::Free(after);
}

TEST_F(MemoryManagerTest, FailureIsCatchableAsBadAlloc) {
  VQTesting::FailAllocationAfter(0);
  try {
    Allocate(8);
    FAIL() << "no exception";
  } catch (const std::bad_alloc& error) {
    // The handler catches by the standard base type, so callers that know only std::bad_alloc
    // still work; the cast shows that the thrown object keeps its own type.
    EXPECT_NE(dynamic_cast<const VQ::OutOfMemoryException*>(&error), nullptr);
    EXPECT_STRNE(error.what(), "");
  }
}

TEST_F(MemoryManagerTest, RecordingLogsEveryCallInOrderIncludingFreeOfNull) {
  VQTesting::StartMemoryRecording();
  void* const block = Allocate(40, false);
  // Freeing null releases nothing, yet it takes its place in the log between the two calls on the
  // real block.
  MemoryManager::Free(nullptr);
  MemoryManager::Free(block);
  const std::vector<MemoryEvent> log = VQTesting::StopMemoryRecording();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, MemoryEvent::Allocate);
  EXPECT_EQ(log[0].block, block);
  EXPECT_EQ(log[0].bytes, 40u);
  EXPECT_EQ(log[1].kind, MemoryEvent::Free);
  EXPECT_EQ(log[1].block, nullptr);
  EXPECT_EQ(log[2].kind, MemoryEvent::Free);
  EXPECT_EQ(log[2].block, block);

  // Stopped: nothing more is logged, and a new start begins with an empty log.
  MemoryManager::Free(Allocate(1));
  VQTesting::StartMemoryRecording();
  EXPECT_TRUE(VQTesting::StopMemoryRecording().empty());
}

TEST_F(MemoryManagerTest, FailedAllocationIsNotLoggedNorCounted) {
  VQTesting::StartMemoryRecording();
  // With 0 the very next allocation fails. The log holds only allocations that produced a block,
  // so it stays empty.
  VQTesting::FailAllocationAfter(0);
  EXPECT_THROW(Allocate(8), VQ::OutOfMemoryException);
  EXPECT_TRUE(VQTesting::StopMemoryRecording().empty());
}

// The two memory controls switch on and off independently: turning one off must leave
// the other in force (the hooks skip both only while neither is on).
TEST_F(MemoryManagerTest, EachMemoryControlOutlivesTheOtherBeingSwitchedOff) {
  // A fault armed and disarmed during a recording: the recording goes on.
  VQTesting::StartMemoryRecording();
  // The five successes are never used up, since the fault is disarmed before anything is
  // allocated; only its effect on the running recording matters.
  VQTesting::FailAllocationAfter(5, true);
  VQTesting::NeverFailAllocations();
  void* const recorded = Allocate(24, false);
  MemoryManager::Free(recorded);
  std::vector<MemoryEvent> log = VQTesting::StopMemoryRecording();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, MemoryEvent::Allocate);
  EXPECT_EQ(log[0].block, recorded);
  EXPECT_EQ(log[1].kind, MemoryEvent::Free);

  // A recording started and stopped while a fault is armed: the fault still fires.
  VQTesting::FailAllocationAfter(1, true);
  VQTesting::StartMemoryRecording();
  EXPECT_TRUE(VQTesting::StopMemoryRecording().empty());
  // Starting and stopping the recording must not use up the fault's one remaining success either:
  // this call passes and the next one throws.
  void* const first = Allocate(8);
  EXPECT_THROW(Allocate(8), VQ::OutOfMemoryException);
  VQTesting::NeverFailAllocations();

  // A one-shot fault that has fired, then a recording: logged and counted as usual, and
  // nothing fails any more.
  VQTesting::FailAllocationAfter(0);
  EXPECT_THROW(Allocate(8), VQ::OutOfMemoryException);
  VQTesting::StartMemoryRecording();
  void* const second = Allocate(8);
  // The two are the block kept from the fault part above and the one just made.
  EXPECT_EQ(VQTesting::LiveBlockCount(), LiveAtStart() + 2);
  MemoryManager::Free(first);
  MemoryManager::Free(second);
  log = VQTesting::StopMemoryRecording();
  // One allocation and two frees: the first block was allocated before this recording began, so
  // only its release is logged.
  EXPECT_EQ(log.size(), 3u);
  void* const unwatched = Allocate(8);
  // Counting goes on with no recording running and no fault armed.
  EXPECT_EQ(VQTesting::LiveBlockCount(), LiveAtStart() + 1);
  MemoryManager::Free(unwatched);
}

// The count has to be right as a sum over threads, since a block may be freed by a thread that
// never allocated it. Here 8 threads make 200 blocks each, 1600 in all, and then each releases its
// neighbour's.
TEST_F(MemoryManagerTest, LiveBlockCountSumsBlocksMovedBetweenThreads) {
  constexpr int kThreads = 8;
  constexpr int kBlocks = 200;
  std::vector<std::vector<void*>> made(kThreads);
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&made, t] {
        // Each thread appends only to its own inner vector, and the outer one has its full size
        // beforehand, so no lock is needed.
        for (int i = 0; i < kBlocks; ++i) made[static_cast<std::size_t>(t)].push_back(Allocate(16));
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  // The allocating threads have ended; their shares must still count.
  EXPECT_EQ(VQTesting::LiveBlockCount(), LiveAtStart() + std::size_t{kThreads} * kBlocks);
  {
    // Each thread frees another thread's blocks.
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&made, t] {
        // The index wraps round, so thread 7 takes the blocks of thread 0 and every list is freed
        // exactly once.
        for (void* block : made[static_cast<std::size_t>((t + 1) % kThreads)])
          MemoryManager::Free(block);
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
}

TEST_F(MemoryManagerTest, LiveBlockCountHoldsWithMoreThreadsAliveThanCountShards) {
  // More threads than the count keeps per-thread shares for, all alive at once, each
  // holding a block until every one holds one.
  constexpr int kThreads = 300;
  // Serves as a barrier: a thread raises it once it holds a block, then yields until it reaches
  // 300, so none can end before all have started.
  std::atomic<int> holding{0};
  std::vector<void*> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      made[static_cast<std::size_t>(t)] = Allocate(8);
      holding.fetch_add(1);
      while (holding.load() < kThreads) std::this_thread::yield();
      MemoryManager::Free(made[static_cast<std::size_t>(t)]);
      // Freeing and allocating again changes the count after the barrier too. Each slot ends up
      // with one new block, which gives the 300 expected below.
      made[static_cast<std::size_t>(t)] = Allocate(8);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(VQTesting::LiveBlockCount(), LiveAtStart() + std::size_t{kThreads});
  for (void* block : made) MemoryManager::Free(block);
}

// The fault's successes are shared out among all threads: of 6 * 300 = 1800 attempts exactly 100
// succeed and 1700 throw, whichever threads get them.
TEST_F(MemoryManagerTest, ConcurrentRecordingAndFaultsStayConsistent) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 300;
  VQTesting::StartMemoryRecording();
  VQTesting::FailAllocationAfter(100, true);
  std::vector<std::thread> threads;
  // One counter per thread, added up after the joins, avoids sharing a counter between threads.
  std::vector<int> failures(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&failures, t] {
      for (int i = 0; i < kRounds; ++i) {
        try {
          // When Allocate throws, Free is not reached, so a failed round adds neither an event nor
          // a block.
          MemoryManager::Free(Allocate(8));
        } catch (const VQ::OutOfMemoryException&) {
          ++failures[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::vector<MemoryEvent> log = VQTesting::StopMemoryRecording();
  int failed = 0;
  for (int f : failures) failed += f;
  EXPECT_EQ(failed, kThreads * kRounds - 100);
  EXPECT_EQ(log.size(), 200u);  // 100 allocations, 100 frees
}

// ---- Blocks that are not the heap's own ------------------------------------------------

// The block a case gives back, made inside the dying process. None of them may be read:
// an address that was never mapped shows that the heap asks its own table, never the
// bytes in front of the block.
struct ForeignBlockCase {
  const char* name;
  char* (*make)();
  bool killPtr;  // given back with BMKillPtr, else with MemoryManager::Free
};

char* NeverMapped() { return reinterpret_cast<char*>(std::uintptr_t{0x10000} - 64); }
char* FromTheCHeap() { return static_cast<char*>(std::malloc(32)); }
char* FreedAlready() {
  char* const block = static_cast<char*>(Allocate(32));
  MemoryManager::Free(block);
  return block;
}
char* InsideABlock() { return static_cast<char*>(Allocate(64)) + 16; }

const ForeignBlockCase kForeignBlockCases[] = {
    {"NeverMappedFree", NeverMapped, false},   {"NeverMappedKillPtr", NeverMapped, true},
    {"FromTheCHeapFree", FromTheCHeap, false}, {"FromTheCHeapKillPtr", FromTheCHeap, true},
    {"FreedAlreadyFree", FreedAlready, false}, {"FreedAlreadyKillPtr", FreedAlready, true},
    {"InsideABlockFree", InsideABlock, false}, {"InsideABlockKillPtr", InsideABlock, true},
};

class ForeignBlockTest : public Tests::LeakCheckedTest,
                         public ::testing::WithParamInterface<ForeignBlockCase> {};

// One line on standard error, naming the caller and the block, and the process ends.
TEST_P(ForeignBlockTest, StopsTheProcessWithALineNamingTheBlock) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ForeignBlockCase& c = GetParam();
  const char* const caller = c.killPtr ? "BMKillPtr" : "VQ::MemoryManager::Free";
  // The address itself only where it is the same in the dying process.
  const std::string address = c.make == NeverMapped ? "0xffc0" : "0x\\w+";
  const std::string line = std::string("^") + caller + ": " + address +
                           " is not a live block of VQ::MemoryManager \\(never handed out, "
                           "freed already, or a pointer into a block\\)\n$";
  EXPECT_DEATH(
      {
        char* block = c.make();
        if (c.killPtr) {
          BMKillPtr(&block);
        } else {
          MemoryManager::Free(block);
        }
      },
      line);
}

INSTANTIATE_TEST_SUITE_P(Cases, ForeignBlockTest, ::testing::ValuesIn(kForeignBlockCases),
                         [](const ::testing::TestParamInfo<ForeignBlockCase>& param) {
                           return std::string(param.param.name);
                         });

// A block handed out again after being freed is live again, and so are neighbours of
// a block given back: the table forgets exactly the block that went.
TEST_F(MemoryManagerTest, BlocksStayLiveAroundOnesGivenBack) {
  std::vector<void*> blocks;
  for (int i = 0; i < 5000; ++i) blocks.push_back(Allocate(static_cast<std::size_t>(i % 97)));
  // Every other one back, then the rest in reverse, with fresh blocks in between that
  // may take the freed addresses.
  for (std::size_t i = 0; i < blocks.size(); i += 2) MemoryManager::Free(blocks[i]);
  for (std::size_t i = 0; i < blocks.size(); i += 2) blocks[i] = Allocate(8);
  EXPECT_EQ(VQTesting::LiveBlockCount(), LiveAtStart() + blocks.size());
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
    char* block = static_cast<char*>(*it);
    BMKillPtr(&block);
    EXPECT_EQ(block, nullptr);
  }
}

}  // namespace
