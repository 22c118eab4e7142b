// The sizes and limits behind the benchmarks' figures, measured in the code as built and
// printed as one JSON object:
//
//   bench_layout
//
// inline_units.*      the longest text a VQ::UniString holds without a heap block of its
//                     own, found by making texts of 0, 1, 2, ... units and watching the
//                     memory manager's recording: made from narrow text, copied as the
//                     hash set's entry copies its key, and joined from two halves as the
//                     assertion handler joins its key
// key                 the ignored case's key (the expression, then the file name), its
//                     length in units and the blocks its join takes
// entry_bytes         sizeof(VQ::HashSet<VQ::UniString>::HashEntry), beside
//                     sizeof(VQ::UniString)
// std_node_bytes      the node std::unordered_set allocates per key with bench_containers'
//                     hash and equality, seen through a counting allocator
// std_inline_units    the units a std::u16string holds without a block of its own
// keys_longer.*       of the first 16, 1,000, 100,000 and 1,000,000 keys of
//                     bench_containers, the share longer than each string's inline room,
//                     that is, the keys whose text takes a block of its own
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "AssertFilterCases.hpp"
#include "VQRootTesting.hpp"
#include "common/BenchKeys.hpp"
#include "common/FairHash.hpp"
#include "containers/HashSet.hpp"
#include "host/VQRoot.hpp"

namespace {

using Set = VQ::HashSet<VQ::UniString>;
using Entry = Set::HashEntry;

std::size_t AllocationsIn(const std::vector<VQTesting::MemoryEvent>& events) {
  return static_cast<std::size_t>(
      std::count_if(events.begin(), events.end(), [](const VQTesting::MemoryEvent& event) {
        return event.kind == VQTesting::MemoryEvent::Allocate;
      }));
}

std::size_t NarrowBlocks(std::size_t length) {
  const std::string text(length, 'k');
  VQTesting::StartMemoryRecording();
  { const VQ::UniString made(text.c_str(), static_cast<VQCharCode>(0)); }
  return AllocationsIn(VQTesting::StopMemoryRecording());
}

// Only the copy is made inside the recording, as HashEntry copies its key.
std::size_t CopyBlocks(std::size_t length) {
  const VQ::UniString source(std::string(length, 'k').c_str(), static_cast<VQCharCode>(0));
  VQTesting::StartMemoryRecording();
  { const VQ::UniString copy(source, 0, 0xFFFFFFFFu); }
  return AllocationsIn(VQTesting::StopMemoryRecording());
}

// The two parts are made first; only the join is recorded.
std::size_t JoinBlocks(const std::string& left, const std::string& right) {
  const VQ::UniString a(left.c_str(), static_cast<VQCharCode>(0));
  const VQ::UniString b(right.c_str(), static_cast<VQCharCode>(0));
  VQTesting::StartMemoryRecording();
  { const VQ::UniString joined(a + b); }
  return AllocationsIn(VQTesting::StopMemoryRecording());
}

std::size_t HalvesJoinBlocks(std::size_t length) {
  return JoinBlocks(std::string(length / 2, 'k'), std::string(length - length / 2, 'k'));
}

// The longest length below which blocksFor(length) is 0 throughout, searched up to a
// bound far beyond any inline room; -1 when even the bound takes none (unknown).
long LongestWithoutBlock(std::size_t (*blocksFor)(std::size_t)) {
  constexpr std::size_t kSearched = 512;
  for (std::size_t length = 0; length <= kSearched; ++length) {
    if (blocksFor(length) != 0) return static_cast<long>(length) - 1;
  }
  return -1;
}

// Remembers the largest single object any container asks it for: a node-based set's node.
std::size_t gLargestSingle = 0;

template <class T>
struct NodeWatcher {
  using value_type = T;
  NodeWatcher() noexcept = default;
  template <class U>
  NodeWatcher(const NodeWatcher<U>&) noexcept {}  // NOLINT(google-explicit-constructor): rebinding
  T* allocate(std::size_t n) {
    if (n == 1 && !std::is_same_v<T, char16_t>)
      gLargestSingle = std::max(gLargestSingle, sizeof(T));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* block, std::size_t n) noexcept { std::allocator<T>().deallocate(block, n); }
  template <class U>
  bool operator==(const NodeWatcher<U>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const NodeWatcher<U>&) const noexcept {
    return false;
  }
};

std::size_t StdNodeBytes() {
  std::unordered_set<std::u16string, FairHash::UnitsHash, FairHash::UnitsEqual,
                     NodeWatcher<std::u16string>>
      set;
  set.insert(u"idx < localIds.size()");
  set.insert(u"BmElemSetTrackingImpl.cpp");
  return gLargestSingle;
}

}  // namespace

int main(int argc, char** argv) {
  static_cast<void>(argv);
  if (argc != 1) {
    std::printf("usage: bench_layout (prints what bounds the benchmarks' figures, as JSON)\n");
    return argc == 2 ? 0 : 2;
  }
  const long narrow = LongestWithoutBlock(&NarrowBlocks);
  const long copy = LongestWithoutBlock(&CopyBlocks);
  const long join = LongestWithoutBlock(&HalvesJoinBlocks);

  const std::string expression = AssertFilterCases::kExpression;
  const std::string file = AssertFilterCases::kFile;
  const std::size_t keyBlocks = JoinBlocks(expression, file);
  const long stdInline = static_cast<long>(std::u16string().capacity());

  std::printf("{\n");
  std::printf(" \"inline_units\": {\"narrow\": %ld, \"copy\": %ld, \"join\": %ld},\n", narrow, copy,
              join);
  std::printf(
      " \"key\": {\"expression_units\": %zu, \"file_units\": %zu, \"units\": %zu, \"join_blocks\": "
      "%zu},\n",
      expression.size(), file.size(), expression.size() + file.size(), keyBlocks);
  std::printf(" \"unistring_bytes\": %zu,\n \"entry_bytes\": %zu,\n", sizeof(VQ::UniString),
              sizeof(Entry));
  std::printf(
      " \"std_string_bytes\": %zu,\n \"std_node_bytes\": %zu,\n \"std_inline_units\": %ld,\n",
      sizeof(std::u16string), StdNodeBytes(), stdInline);

  // Key i is the same text at every size, so one pass counts every size's share.
  const std::uint32_t sizes[] = {16, 1000, 100000, 1000000};
  std::uint32_t oursLonger = 0;
  std::uint32_t stdLonger = 0;
  std::uint32_t i = 0;
  std::printf(" \"keys_longer\": {");
  for (std::size_t s = 0; s < sizeof sizes / sizeof sizes[0]; ++s) {
    for (; i < sizes[s]; ++i) {
      const long units = static_cast<long>(BenchKeys::MakeKey(i).size());
      oursLonger += units > copy ? 1u : 0u;
      stdLonger += units > stdInline ? 1u : 0u;
    }
    std::printf("%s\"%u\": {\"ours\": %.4f, \"std\": %.4f}", s == 0 ? "" : ", ", sizes[s],
                static_cast<double>(oursLonger) / sizes[s],
                static_cast<double>(stdLonger) / sizes[s]);
  }
  std::printf("}\n}\n");
  return 0;
}
