// Helpers shared by the container tests: a readable memory trace, keys chosen by their
// bucket, a purpose-built key type, and the hash set's invariant checker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "VQRootTesting.hpp"
#include "containers/HashSet.hpp"
#include "host/VQRoot.hpp"

namespace ContainerTest {

// Records VQ::MemoryManager traffic for the lifetime of the object. Take() returns the
// events since the previous Take() as "+BYTES" (allocation), "-BYTES" (release of a
// block whose allocation this trace saw, or whose size the log carries) and "-null".
class MemoryTrace {
public:
  MemoryTrace() { VQTesting::StartMemoryRecording(); }
  ~MemoryTrace() { static_cast<void>(VQTesting::StopMemoryRecording()); }
  MemoryTrace(const MemoryTrace&) = delete;
  MemoryTrace& operator=(const MemoryTrace&) = delete;

  std::vector<std::string> Take() {
    last_ = VQTesting::StopMemoryRecording();
    VQTesting::StartMemoryRecording();
    std::vector<std::string> described;
    for (const VQTesting::MemoryEvent& event : last_) {
      if (event.kind == VQTesting::MemoryEvent::Allocate) {
        sizes_[event.block] = event.bytes;
        described.push_back("+" + std::to_string(event.bytes));
      } else if (event.block == nullptr) {
        described.push_back("-null");
      } else {
        const auto known = sizes_.find(event.block);
        const std::size_t bytes = known != sizes_.end() ? known->second : event.bytes;
        described.push_back("-" + (bytes != 0 ? std::to_string(bytes) : std::string("?")));
      }
    }
    return described;
  }

  // The raw events of the last Take().
  const std::vector<VQTesting::MemoryEvent>& Events() const { return last_; }

  // The blocks allocated in the last Take(), in order.
  std::vector<const void*> Allocated() const {
    std::vector<const void*> blocks;
    for (const VQTesting::MemoryEvent& event : last_) {
      if (event.kind == VQTesting::MemoryEvent::Allocate) blocks.push_back(event.block);
    }
    return blocks;
  }

  // The blocks released in the last Take(), in order (null releases included).
  std::vector<const void*> Freed() const {
    std::vector<const void*> blocks;
    for (const VQTesting::MemoryEvent& event : last_) {
      if (event.kind == VQTesting::MemoryEvent::Free) blocks.push_back(event.block);
    }
    return blocks;
  }

private:
  std::map<const void*, std::size_t> sizes_;
  std::vector<VQTesting::MemoryEvent> last_;
};

inline std::string Plus(std::size_t bytes) { return "+" + std::to_string(bytes); }
inline std::string Minus(std::size_t bytes) { return "-" + std::to_string(bytes); }

// Number of allocations among the events of one stretch of code.
inline std::size_t CountAllocations(const std::vector<VQTesting::MemoryEvent>& events) {
  std::size_t allocations = 0;
  for (const VQTesting::MemoryEvent& event : events) {
    if (event.kind == VQTesting::MemoryEvent::Allocate) ++allocations;
  }
  return allocations;
}

inline VQ::UniString Text(const std::string& narrow) {
  return VQ::UniString(narrow.c_str(), static_cast<VQCharCode>(0));
}

inline std::u16string Units(const VQ::UniString& text) {
  const unsigned short* data = VQ::GetData(text);
  return std::u16string(data, data + VQ::GetLength(text));
}

// `count` short keys, "<prefix><n>", whose hash falls in `bucket` of `bucketCount`.
inline std::vector<VQ::UniString> KeysInBucket(std::uint32_t bucket, std::uint32_t bucketCount,
                                               std::size_t count, const std::string& prefix) {
  std::vector<VQ::UniString> keys;
  for (unsigned n = 0; keys.size() < count; ++n) {
    VQ::UniString key = Text(prefix + std::to_string(n));
    if (key.GenerateHashValue() % bucketCount == bucket) keys.push_back(key);
  }
  return keys;
}

// A key whose hash the test chooses and whose hashing is counted, to build chains by
// hand and to see when the set hashes.
struct ProbeKey {
  ProbeKey(std::uint32_t hashValue, int identity) : hash(hashValue), id(identity) {}
  ProbeKey(const ProbeKey& source, std::uint32_t /*start*/, std::uint32_t /*range*/)
      : hash(source.hash), id(source.id) {}

  unsigned GenerateHashValue() const noexcept {
    ++hashCalls;
    return hash;
  }
  friend bool operator==(const ProbeKey& left, const ProbeKey& right) noexcept {
    return left.id == right.id;
  }

  static inline int hashCalls = 0;
  std::uint32_t hash;
  int id;
};

// Every entry sits in the chain of its hash, exactly once; chains run newest first;
// the lookup cost is the sum of chain positions; no buckets means no keys.
template <class K>
::testing::AssertionResult HashSetInvariantsHold(const VQ::HashSet<K>& set) {
  const std::uint32_t keys = set.GetSize();
  const std::uint32_t bucketCount = set.GetBucketCount();
  if (bucketCount == 0) {
    if (keys != 0) return ::testing::AssertionFailure() << keys << " keys without buckets";
    if (set.GetTotalLookupCost() != 0) return ::testing::AssertionFailure() << "cost without keys";
    return ::testing::AssertionSuccess();
  }
  std::unordered_map<const typename VQ::HashSet<K>::HashEntry*, std::uint32_t> order;
  for (std::uint32_t i = 0; i < keys; ++i) order.emplace(&set.GetEntry(i), i);

  std::uint32_t seen = 0;
  std::uint64_t cost = 0;
  std::vector<bool> visited(keys, false);
  for (std::uint32_t b = 0; b < bucketCount; ++b) {
    std::uint32_t position = 0;
    std::uint32_t previous = 0;
    for (auto* entry = set.GetBucketHead(b); entry != nullptr; entry = entry->next) {
      const auto found = order.find(entry);
      if (found == order.end()) {
        return ::testing::AssertionFailure() << "chain " << b << " links a foreign entry";
      }
      const std::uint32_t index = found->second;
      if (visited[index])
        return ::testing::AssertionFailure() << "entry " << index << " linked twice";
      visited[index] = true;
      if (entry->key.GenerateHashValue() % bucketCount != b) {
        return ::testing::AssertionFailure() << "entry " << index << " in chain " << b;
      }
      if (position != 0 && index >= previous) {
        return ::testing::AssertionFailure() << "chain " << b << " not newest first";
      }
      previous = index;
      cost += ++position;
      ++seen;
    }
  }
  if (seen != keys)
    return ::testing::AssertionFailure() << seen << " of " << keys << " entries linked";
  if (cost != set.GetTotalLookupCost()) {
    return ::testing::AssertionFailure()
           << "totalLookupCost " << set.GetTotalLookupCost() << ", chains add up to " << cost;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace ContainerTest
