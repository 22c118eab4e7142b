/*
 * Remembers assertions in a hash table that threads share without a lock. FirstTime hashes the
 * texts and line, then walks the slots from the hash's place until it finds the same assertion or
 * puts a new record into a free slot. A place in the count is reserved before a record is made,
 * and both are given back when the record does not go in. The destructor frees the records that
 * did.
 */
#include "assert_filter/OnceTable.hpp"

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>

#include "module/WholeStringRange.hpp"

namespace OAH {

// One block from the memory manager: the record, then its expression's text with its
// terminator.
struct OnceTable::Record {
  std::size_t hash;
  int line;
  VQ::UniString fileName;

  const char* Expression() const noexcept { return reinterpret_cast<const char*>(this + 1); }

  // The hash and line are compared first, so the texts are seldom read for a different assertion.
  bool Is(std::size_t otherHash, std::string_view expression, const VQ::UniString& otherFile,
          int otherLine) const noexcept {
    return hash == otherHash && line == otherLine && expression == Expression() &&
           fileName == otherFile;
  }

  static Record* Make(std::size_t hash, std::string_view expression, const VQ::UniString& fileName,
                      int line) {
    void* const block = VQ::MemoryManager::Allocate(sizeof(Record) + expression.size() + 1,
                                                    VQ::MemoryManager::ThrowOnFailure, false);
    Record* record = nullptr;
    try {
      record = new (block) Record{hash, line, VQ::UniString(fileName, 0, VQ::kWholeStringRange)};
    } catch (...) {
      // Copying the file name may throw, and nothing else owns the block yet.
      VQ::MemoryManager::Free(block);
      throw;
    }
    char* const text = reinterpret_cast<char*>(record + 1);
    if (!expression.empty()) std::memcpy(text, expression.data(), expression.size());
    text[expression.size()] = '\0';
    return record;
  }

  static void Destroy(Record* record) noexcept {
    // Placement new made the record, so its destructor is called by hand to release the file name
    // before the block goes.
    record->~Record();
    VQ::MemoryManager::Free(record);
  }
};

namespace {

std::size_t HashOf(std::string_view expression, const VQ::UniString& fileName, int line) {
  std::uint64_t h = std::hash<std::string_view>{}(expression);
  // The file name's hash goes to the upper half and the line to the lower; the cast to 32 bits
  // keeps a negative line from spreading its sign into the upper half.
  h ^= (std::uint64_t{fileName.GenerateHashValue()} << 32) | static_cast<std::uint32_t>(line);
  // The final mix of splitmix64: every input bit reaches the low bits that pick the slot.
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9u;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBu;
  h ^= h >> 31;
  return static_cast<std::size_t>(h);
}

}  // namespace

OnceTable::OnceTable() : slots_(new std::atomic<Record*>[kSlots]) {
  for (std::size_t i = 0; i < kSlots; ++i) slots_[i].store(nullptr, std::memory_order_relaxed);
}

// No thread may still be in FirstTime, as the records it compares are freed here.
OnceTable::~OnceTable() {
  for (std::size_t i = 0; i < kSlots; ++i) {
    Record* const record = slots_[i].load(std::memory_order_acquire);
    if (record != nullptr) Record::Destroy(record);
  }
}

bool OnceTable::FirstTime(const char* expression, const VQ::UniString& fileName,
                          int line) noexcept {
  const std::string_view text = expression != nullptr ? expression : "";
  const std::size_t hash = HashOf(text, fileName, line);
  // Made at the first free slot, with its place among the kCapacity reserved, and kept
  // across lost races; given back unless it went in.
  Record* mine = nullptr;
  bool reserved = false;
  const auto giveBack = [&] {
    if (mine != nullptr) Record::Destroy(mine);
    if (reserved) remembered_.fetch_sub(1, std::memory_order_relaxed);
  };
  // The mask needs kSlots to be a power of two; the probe wraps from slot 8191 to 0.
  std::size_t slot = hash & (kSlots - 1);
  for (std::size_t probes = 0; probes < kSlots; ++probes, slot = (slot + 1) & (kSlots - 1)) {
    Record* found = slots_[slot].load(std::memory_order_acquire);
    if (found == nullptr) {
      if (!reserved) {
        reserved = true;
        // fetch_add gives the count before this one: 4095 takes the last place, 4096 finds the
        // table full and the place is given back below.
        if (remembered_.fetch_add(1, std::memory_order_relaxed) >= kCapacity) break;
      }
      if (mine == nullptr) {
        try {
          mine = Record::Make(hash, text, fileName, line);
        } catch (...) {
          break;
        }
      }
      // The release half makes the finished record visible to threads that load the slot with
      // acquire. On success the table owns the record and keeps its place, so giveBack is not
      // called.
      if (slots_[slot].compare_exchange_strong(found, mine, std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
        return true;
      }
      // Another thread filled the slot first: `found` is its record.
    }
    // Reached for an occupied slot and after a lost race alike; when the record is a different
    // assertion, the probe goes on with `mine` still in hand.
    if (found->Is(hash, text, fileName, line)) {
      giveBack();
      return false;
    }
  }
  giveBack();
  return true;
}

}  // namespace OAH
