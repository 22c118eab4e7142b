// The live blocks (LiveBlocks.hpp): a hash set of addresses split into shards, each an
// open-addressing table with linear probing under a lock of its own. A block's shard and
// home slot come from one multiplicative hash of its address, so threads working on
// different blocks seldom meet on a lock, and a lock is held for a probe or two.
//
// The tables come from the C heap directly, never from the memory manager, and are never
// given back: the set holds from before static constructors run (it is
// constant-initialised) until the process has gone, as blocks are allocated and freed at
// exit too. A table only grows, so its size follows the most blocks ever alive at once.
#include "LiveBlocks.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace VQ::Detail {

namespace {

constexpr unsigned kShardBits = 6;
constexpr std::size_t kShardCount = std::size_t{1} << kShardBits;
constexpr unsigned kFirstSlotBits = 6;

struct alignas(64) LiveShard {
  std::atomic<bool> locked{false};
  // Addresses; 0 marks a free slot (the C heap never hands out address 0).
  std::uintptr_t* slots = nullptr;
  unsigned slotBits = 0;  // the table has 2^slotBits slots, none while slots is null
  std::size_t mask = 0;   // 2^slotBits - 1
  std::size_t used = 0;
  std::size_t limit = 0;  // at most half full, so that probes stay short
};

LiveShard gLiveShards[kShardCount];

// Fibonacci hashing: the product's top bits choose the shard, the bits below them the
// home slot. The low four bits of an address are the same in every block (its alignment).
std::uint64_t Hash(std::uintptr_t address) noexcept {
  return (static_cast<std::uint64_t>(address) >> 4) * 0x9E3779B97F4A7C15ull;
}

LiveShard& ShardOf(std::uint64_t hash) noexcept { return gLiveShards[hash >> (64 - kShardBits)]; }

std::size_t HomeSlot(std::uint64_t hash, unsigned slotBits) noexcept {
  return static_cast<std::size_t>((hash << kShardBits) >> (64 - slotBits));
}

// Out of line: the uncontended lock is the exchange alone.
[[gnu::noinline]] void WaitForShard(LiveShard& shard) noexcept {
  do {
    // Waits without writing, so that the owner keeps the line until it lets go.
    while (shard.locked.load(std::memory_order_relaxed)) std::this_thread::yield();
  } while (shard.locked.exchange(true, std::memory_order_acquire));
}

class ShardLock {
public:
  explicit ShardLock(LiveShard& shard) noexcept : shard_(shard) {
    if (shard_.locked.exchange(true, std::memory_order_acquire)) WaitForShard(shard_);
  }
  ~ShardLock() { shard_.locked.store(false, std::memory_order_release); }
  ShardLock(const ShardLock&) = delete;
  ShardLock& operator=(const ShardLock&) = delete;

private:
  LiveShard& shard_;
};

void Place(std::uintptr_t* slots, unsigned slotBits, std::uintptr_t address) noexcept {
  const std::size_t mask = (std::size_t{1} << slotBits) - 1;
  std::size_t slot = HomeSlot(Hash(address), slotBits);
  while (slots[slot] != 0) slot = (slot + 1) & mask;
  slots[slot] = address;
}

// Doubles the table (makes the first one); false when the C heap has no room for it.
[[gnu::noinline]] bool Grow(LiveShard& shard) noexcept {
  const unsigned bits = shard.slots == nullptr ? kFirstSlotBits : shard.slotBits + 1;
  if (bits >= 64 - kShardBits) return false;
  auto* const slots =
      static_cast<std::uintptr_t*>(std::calloc(std::size_t{1} << bits, sizeof(std::uintptr_t)));
  if (slots == nullptr) return false;
  if (shard.slots != nullptr) {
    const std::size_t count = std::size_t{1} << shard.slotBits;
    for (std::size_t i = 0; i < count; ++i) {
      if (shard.slots[i] != 0) Place(slots, bits, shard.slots[i]);
    }
    std::free(shard.slots);
  }
  shard.slots = slots;
  shard.slotBits = bits;
  shard.mask = (std::size_t{1} << bits) - 1;
  shard.limit = std::size_t{1} << (bits - 1);
  return true;
}

}  // namespace

bool EnterLiveBlock(const void* block) noexcept {
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  LiveShard& shard = ShardOf(Hash(address));
  const ShardLock lock(shard);
  if (shard.used >= shard.limit && !Grow(shard)) return false;
  Place(shard.slots, shard.slotBits, address);
  ++shard.used;
  return true;
}

bool RemoveLiveBlock(const void* block) noexcept {
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  const std::uint64_t hash = Hash(address);
  LiveShard& shard = ShardOf(hash);
  const ShardLock lock(shard);
  if (shard.slots == nullptr) return false;
  const unsigned bits = shard.slotBits;
  const std::size_t mask = shard.mask;
  std::size_t hole = HomeSlot(hash, bits);
  while (shard.slots[hole] != address) {
    if (shard.slots[hole] == 0) return false;
    hole = (hole + 1) & mask;
  }
  // Backward-shift deletion: each later entry of the run that may move into the hole
  // (its home slot is not cyclically after the hole) does, so that no probe ever meets a
  // free slot before the entry it looks for, and no marker of removed entries is needed.
  for (std::size_t next = (hole + 1) & mask; shard.slots[next] != 0; next = (next + 1) & mask) {
    const std::size_t home = HomeSlot(Hash(shard.slots[next]), bits);
    if (((next - home) & mask) >= ((next - hole) & mask)) {
      shard.slots[hole] = shard.slots[next];
      hole = next;
    }
  }
  shard.slots[hole] = 0;
  --shard.used;
  return true;
}

}  // namespace VQ::Detail
