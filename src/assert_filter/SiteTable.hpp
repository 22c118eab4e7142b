// The assertion sites the rules have decided, made when the rules are read (only when
// some are set), so that a site's later calls skip the location, the name, the key and
// the rules, and so that `once` and `count` keep their state per site.
//
// Two fixed open-addressing tables of atomic slots, one block for both, made once:
//   spellings  by the texts of a call as given (expression, source path, line): the
//              action the rules chose, and the site. One source file reaches the
//              handler under as many paths as it has spellings (an ODA header under each
//              including file's __FILE__), and a path's address says nothing: two calls
//              may pass one address with different texts over time, so the texts are
//              compared, never the pointers.
//   sites      by (expression, file name, line), the identity `once`, `count` and the
//              summary use: whether the site was reported yet, and its count. Only the
//              sites of a `once` or `count` rule have one.
// A slot goes from null to a record exactly once and never changes again, so a reader
// needs no lock and a record lives as long as the table. Records are cut from chunks of
// 16 KiB that the table takes from the memory manager as it fills (a long one has a block
// of its own), so that placing one costs no allocation of its own. A new record goes in with one
// compare-and-exchange on its slot; each table holds at most kCapacity records in kSlots
// slots, so that a probe for one that is not there stops at a free slot soon. Once a
// table is full, a call reads it and writes nothing shared.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "assert_filter/AssertionRules.hpp"
#include "host/VQRoot.hpp"

namespace OAH {

class SiteTable {
public:
  static constexpr std::size_t kCapacity = 4096;
  static constexpr std::size_t kSlots = 2 * kCapacity;
  // A site line of the summary names at most this much of the expression and of the
  // file name, so that a line has a bound.
  static constexpr std::size_t kShownBytes = 200;
  static constexpr std::size_t kSummarySites = 20;

  struct Site;

  // The texts of one call as given, measured and hashed once.
  struct Call {
    Call(const char* expressionText, const char* pathText, int lineNumber) noexcept;

    std::string_view expression;  // a null expression is ""
    std::string_view path;        // a null path is ""
    int line;
    std::size_t hash;
  };

  // One spelling: the record, then the expression's text, then the path's.
  struct Spelling {
    std::size_t hash;
    std::uint32_t expressionLength;
    std::uint32_t pathLength;
    int line;
    RuleAction action;  // what the rules (or the built-in list) made of the site
    bool ownBlock;      // not in a chunk
    Site* site;         // null for a site without one: not `once` or `count`, or not placed

    const char* Texts() const noexcept { return reinterpret_cast<const char*>(this + 1); }
    bool Is(const Call& call) const noexcept {
      return hash == call.hash && line == call.line && expressionLength == call.expression.size() &&
             pathLength == call.path.size() &&
             std::memcmp(Texts(), call.expression.data(), call.expression.size()) == 0 &&
             std::memcmp(Texts() + expressionLength, call.path.data(), call.path.size()) == 0;
    }
  };

  // What became of a site asked for: placed, not placed because the table is full (for
  // good: its spellings may say so), or not placed because a record could not be made.
  enum class Placement { Placed, Full, Failed };
  struct PlacedSite {
    Placement placement;
    Site* site;  // null unless placed
  };

  // Null when the block cannot be had.
  static SiteTable* Make() noexcept;
  static void Destroy(SiteTable* table) noexcept;

  SiteTable(const SiteTable&) = delete;
  SiteTable& operator=(const SiteTable&) = delete;

  // The call's spelling, or null when its texts were never placed.
  const Spelling* Find(const Call& call) const noexcept {
    std::size_t slot = call.hash & (kSlots - 1);
    for (std::size_t probes = 0; probes < kSlots; ++probes, slot = (slot + 1) & (kSlots - 1)) {
      const Spelling* const found = spellings_[slot].load(std::memory_order_acquire);
      if (found == nullptr) return nullptr;
      if (found->Is(call)) return found;
    }
    return nullptr;
  }

  // The site of this identity (a null expression is ""), made when it is new.
  PlacedSite PlaceSite(const char* expression, const VQ::UniString& fileName, int line) noexcept;

  // Remembers what the call's texts come to; nothing when the table is full or the
  // record cannot be made (the call is then decided again next time).
  void PlaceSpelling(const Call& call, RuleAction action, Site* site) noexcept;

  // Whether this call is the site's first report: true exactly once per site, however
  // many threads ask at once.
  static bool FirstReport(Site* site) noexcept;
  static void Count(Site* site) noexcept;

  // Prints the summary of the counted sites on the debug output when any call was
  // counted, `unplaced` of them without a site. Allocates nothing and takes no lock.
  void PrintCountSummary(std::uint64_t unplaced) const noexcept;
  // The summary of calls that were all counted without a site, when there is no table.
  static void PrintUnplacedSummary(std::uint64_t unplaced) noexcept;

  // The records in each table now, and the blocks the table holds besides its own
  // (chunks, long records).
  std::size_t SiteCount() const noexcept { return siteCount_.load(std::memory_order_relaxed); }
  std::size_t SpellingCount() const noexcept {
    return spellingCount_.load(std::memory_order_relaxed);
  }
  std::size_t BlockCount() const noexcept { return blocks_.load(std::memory_order_relaxed); }

  // The slot a hash starts its probe at, so that tests can make probes cross the end.
  static std::size_t HomeSlot(std::size_t hash) noexcept { return hash & (kSlots - 1); }
  static std::size_t SiteHash(std::string_view expression, const VQ::UniString& fileName,
                              int line) noexcept;

private:
  SiteTable() = default;
  ~SiteTable() = default;

  struct Chunk;
  static constexpr std::size_t kChunkBytes = 16384 - 64;

  static bool Reserve(std::atomic<std::size_t>& count) noexcept;
  // Room for a record, or null when it cannot be had; *ownBlock: a block of its own,
  // which Give frees (a chunk's room stays used).
  void* Take(std::size_t bytes, bool* ownBlock) noexcept;
  void Give(void* record, bool ownBlock) noexcept;
  Site* MakeSite(std::size_t hash, std::string_view expression, const VQ::UniString& fileName,
                 int line) noexcept;
  void ReleaseSite(Site* site) noexcept;

  std::atomic<const Spelling*> spellings_[kSlots];
  std::atomic<Site*> sites_[kSlots];
  std::atomic<std::size_t> spellingCount_;
  std::atomic<std::size_t> siteCount_;
  std::atomic<Chunk*> chunks_;  // the newest first, each linked to the one before
  std::atomic<std::size_t> blocks_;
};

}  // namespace OAH
