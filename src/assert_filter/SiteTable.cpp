#include "assert_filter/SiteTable.hpp"

#include <cstdio>
#include <new>

#include "module/WholeStringRange.hpp"

namespace OAH {

// One block from the memory manager: the record, then its expression's text and the file
// name's narrow text (as much as the summary shows), each with its terminator.
struct SiteTable::Site {
  // A record in a slot is Pending until a place among the kCapacity is reserved for it
  // (Placed) or found to be lacking (Unplaced); whichever thread settles it first decides
  // for every thread, so that threads that bring one new site at once agree on it.
  enum State : std::uint8_t { Pending, Placed, Unplaced };

  std::size_t hash;
  int line;
  std::atomic<std::uint8_t> state;
  std::atomic<bool> reported;
  std::atomic<std::uint64_t> count;
  VQ::UniString fileName;
  std::uint32_t expressionLength;
  std::uint32_t shownFileLength;
  bool fileCut;   // the name is longer than the part kept
  bool ownBlock;  // not in a chunk

  const char* Expression() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  const char* ShownFile() const noexcept { return Expression() + expressionLength + 1; }
  bool Is(std::size_t otherHash, std::string_view expression, const VQ::UniString& otherFile,
          int otherLine) const noexcept {
    return hash == otherHash && line == otherLine && expression.size() == expressionLength &&
           std::memcmp(Expression(), expression.data(), expression.size()) == 0 &&
           fileName == otherFile;
  }
};

namespace {

constexpr std::size_t kMask = SiteTable::kSlots - 1;

// The final mix of splitmix64: every input bit reaches the low bits that pick the slot.
std::uint64_t Mix(std::uint64_t h) noexcept {
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9u;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBu;
  h ^= h >> 31;
  return h;
}

// Every byte, eight at a time: a site's expression, hashed at its first call only.
std::uint64_t HashBytes(std::string_view text, std::uint64_t h) noexcept {
  const char* at = text.data();
  std::size_t left = text.size();
  h ^= left * 0x9E3779B97F4A7C15u;
  while (left >= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    h = (h ^ word) * 0x9FB21C651E98DF25u;
    h ^= h >> 29;
    at += 8;
    left -= 8;
  }
  if (left != 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, left);
    h = (h ^ word) * 0x9FB21C651E98DF25u;
    h ^= h >> 29;
  }
  return h;
}

// A null text is "", with an address, as memcmp wants one even for no bytes.
std::uint64_t Word(const char* at) noexcept {
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

// Eight bytes at each end of the text (all of a shorter one) with its length. A call's
// texts are hashed on every call at a known site, so only where sites' texts differ in
// practice: the ends of the path (the file name and its folder) and of the expression,
// and the lengths; the spelling compares the whole texts.
std::uint64_t Ends(std::string_view text) noexcept {
  if (text.size() < 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data(), text.size());
    return word ^ text.size();
  }
  return (Word(text.data()) * 0x9FB21C651E98DF25u) ^ Word(text.data() + text.size() - 8) ^
         (std::uint64_t{text.size()} << 56);
}

std::string_view TextOf(const char* text) noexcept {
  return std::string_view(text != nullptr ? text : "");
}

// The longest start of `text` of at most `bytes` that does not end inside a UTF-8
// character.
std::size_t ShownLength(std::string_view text, std::size_t bytes) noexcept {
  if (text.size() <= bytes) return text.size();
  std::size_t length = bytes;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return length;
}

}  // namespace

struct SiteTable::Chunk {
  // The room is not cleared: each record is written whole before it goes in.
  Chunk(Chunk* before, std::size_t taken) noexcept : next(before), used(taken) {}

  Chunk* next;
  std::atomic<std::size_t> used;
  alignas(8) char bytes[kChunkBytes];
};

SiteTable::Call::Call(const char* expressionText, const char* pathText, int lineNumber) noexcept
    : expression(TextOf(expressionText)), path(TextOf(pathText)), line(lineNumber) {
  std::uint64_t h = Ends(expression) * 0x9E3779B97F4A7C15u;
  h ^= Ends(path);
  // The folder's last bytes too: one file name in several folders.
  if (path.size() >= 16) h ^= Word(path.data() + path.size() - 16) * 0xC2B2AE3D27D4EB4Fu;
  hash = static_cast<std::size_t>(Mix(h ^ static_cast<std::uint32_t>(line)));
}

std::size_t SiteTable::SiteHash(std::string_view expression, const VQ::UniString& fileName,
                                int line) noexcept {
  std::uint64_t h = HashBytes(expression, 0x5173u);
  h ^= (std::uint64_t{fileName.GenerateHashValue()} << 32) | static_cast<std::uint32_t>(line);
  return static_cast<std::size_t>(Mix(h));
}

SiteTable* SiteTable::Make() noexcept {
  try {
    // Zero-filled once by the memory manager: null slots and zero counts, which the
    // default initialisation below leaves as they are.
    void* const block =
        VQ::MemoryManager::Allocate(sizeof(SiteTable), VQ::MemoryManager::ThrowOnFailure, true);
    return new (block) SiteTable;
  } catch (...) {
    return nullptr;
  }
}

void SiteTable::Destroy(SiteTable* table) noexcept {
  if (table == nullptr) return;
  for (std::size_t i = 0; i < kSlots; ++i) {
    const Spelling* const spelling = table->spellings_[i].load(std::memory_order_acquire);
    if (spelling != nullptr && spelling->ownBlock) {
      VQ::MemoryManager::Free(const_cast<Spelling*>(spelling));
    }
    Site* const site = table->sites_[i].load(std::memory_order_acquire);
    if (site != nullptr) table->ReleaseSite(site);
  }
  for (Chunk* chunk = table->chunks_.load(std::memory_order_acquire); chunk != nullptr;) {
    Chunk* const next = chunk->next;
    chunk->~Chunk();
    VQ::MemoryManager::Free(chunk);
    chunk = next;
  }
  table->~SiteTable();
  VQ::MemoryManager::Free(table);
}

void* SiteTable::Take(std::size_t bytes, bool* ownBlock) noexcept {
  bytes = (bytes + 7) & ~std::size_t{7};
  *ownBlock = bytes > kChunkBytes / 16;
  if (*ownBlock) {
    try {
      void* const block =
          VQ::MemoryManager::Allocate(bytes, VQ::MemoryManager::ThrowOnFailure, false);
      blocks_.fetch_add(1, std::memory_order_relaxed);
      return block;
    } catch (...) {
      return nullptr;
    }
  }
  Chunk* current = chunks_.load(std::memory_order_acquire);
  for (;;) {
    if (current != nullptr) {
      const std::size_t at = current->used.fetch_add(bytes, std::memory_order_relaxed);
      if (at + bytes <= kChunkBytes) return current->bytes + at;
    }
    // None yet, or full: a new one, with this record's room taken.
    Chunk* fresh = nullptr;
    try {
      fresh = static_cast<Chunk*>(
          VQ::MemoryManager::Allocate(sizeof(Chunk), VQ::MemoryManager::ThrowOnFailure, false));
    } catch (...) {
      return nullptr;
    }
    new (fresh) Chunk(current, bytes);
    if (chunks_.compare_exchange_strong(current, fresh, std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
      blocks_.fetch_add(1, std::memory_order_relaxed);
      return fresh->bytes;
    }
    // Another thread put a chunk in first: `current` is it.
    fresh->~Chunk();
    VQ::MemoryManager::Free(fresh);
  }
}

void SiteTable::Give(void* record, bool ownBlock) noexcept {
  if (!ownBlock) return;
  blocks_.fetch_sub(1, std::memory_order_relaxed);
  VQ::MemoryManager::Free(record);
}

bool SiteTable::Reserve(std::atomic<std::size_t>& count) noexcept {
  std::size_t now = count.load(std::memory_order_relaxed);
  while (now < kCapacity) {
    if (count.compare_exchange_weak(now, now + 1, std::memory_order_relaxed)) return true;
  }
  return false;
}

SiteTable::Site* SiteTable::MakeSite(std::size_t hash, std::string_view expression,
                                     const VQ::UniString& fileName, int line) noexcept {
  if (expression.size() >= 0xFFFFFFFFu) return nullptr;
  void* block = nullptr;
  bool ownBlock = false;
  try {
    const VQ::UniString::CStr narrow = fileName.ToCStr(0, VQ::kWholeStringRange, VQ_CHARCODE_SYSTEM,
                                                       VQ::UniString::ReplaceInvalid);
    const std::string_view file = TextOf(narrow.text);
    const std::size_t shown = ShownLength(file, kShownBytes);
    block = Take(sizeof(Site) + expression.size() + shown + 2, &ownBlock);
    if (block == nullptr) return nullptr;
    auto* const site = new (block) Site{hash,
                                        line,
                                        {Site::Pending},
                                        {false},
                                        {0},
                                        VQ::UniString(fileName, 0, VQ::kWholeStringRange),
                                        static_cast<std::uint32_t>(expression.size()),
                                        static_cast<std::uint32_t>(shown),
                                        shown < file.size(),
                                        ownBlock};
    char* const text = reinterpret_cast<char*>(site + 1);
    if (!expression.empty()) std::memcpy(text, expression.data(), expression.size());
    text[expression.size()] = '\0';
    if (shown != 0) std::memcpy(text + expression.size() + 1, file.data(), shown);
    text[expression.size() + 1 + shown] = '\0';
    return site;
  } catch (...) {
    if (block != nullptr) Give(block, ownBlock);
    return nullptr;
  }
}

void SiteTable::ReleaseSite(Site* site) noexcept {
  const bool ownBlock = site->ownBlock;
  site->~Site();
  Give(site, ownBlock);
}

SiteTable::PlacedSite SiteTable::PlaceSite(const char* expression, const VQ::UniString& fileName,
                                           int line) noexcept {
  const std::string_view text = TextOf(expression);
  const std::size_t hash = SiteHash(text, fileName, line);
  Site* mine = nullptr;  // made at the first free slot, kept across lost races
  Site* settled = nullptr;
  Placement placement = Placement::Full;
  std::size_t slot = HomeSlot(hash);
  for (std::size_t probes = 0; probes < kSlots; ++probes, slot = (slot + 1) & kMask) {
    Site* found = sites_[slot].load(std::memory_order_acquire);
    if (found == nullptr) {
      // Full: nothing shared is written for a site that cannot have a place.
      if (siteCount_.load(std::memory_order_relaxed) >= kCapacity) break;
      if (mine == nullptr) mine = MakeSite(hash, text, fileName, line);
      if (mine == nullptr) {
        placement = Placement::Failed;
        break;
      }
      if (sites_[slot].compare_exchange_strong(found, mine, std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
        settled = mine;
        mine = nullptr;
        break;
      }
      // Another thread filled the slot first: `found` is its record.
    }
    if (found->Is(hash, text, fileName, line)) {
      settled = found;
      break;
    }
  }
  if (mine != nullptr) ReleaseSite(mine);
  if (settled == nullptr) return {placement, nullptr};

  std::uint8_t state = settled->state.load(std::memory_order_acquire);
  if (state == Site::Pending) {
    const bool reserved = Reserve(siteCount_);
    std::uint8_t expected = Site::Pending;
    const std::uint8_t chosen = reserved ? Site::Placed : Site::Unplaced;
    if (settled->state.compare_exchange_strong(expected, chosen, std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
      state = chosen;
    } else {
      // Settled by another thread meanwhile; its place, if it took one, is the site's.
      if (reserved) siteCount_.fetch_sub(1, std::memory_order_relaxed);
      state = expected;
    }
  }
  if (state == Site::Placed) return {Placement::Placed, settled};
  return {Placement::Full, nullptr};
}

void SiteTable::PlaceSpelling(const Call& call, RuleAction action, Site* site) noexcept {
  if (spellingCount_.load(std::memory_order_relaxed) >= kCapacity) return;
  if (call.expression.size() >= 0xFFFFFFFFu || call.path.size() >= 0xFFFFFFFFu) return;
  bool ownBlock = false;
  auto* const mine = static_cast<Spelling*>(
      Take(sizeof(Spelling) + call.expression.size() + call.path.size(), &ownBlock));
  if (mine == nullptr) return;
  *mine = Spelling{call.hash,
                   static_cast<std::uint32_t>(call.expression.size()),
                   static_cast<std::uint32_t>(call.path.size()),
                   call.line,
                   action,
                   ownBlock,
                   site};
  char* const text = reinterpret_cast<char*>(mine + 1);
  if (!call.expression.empty()) std::memcpy(text, call.expression.data(), call.expression.size());
  if (!call.path.empty())
    std::memcpy(text + call.expression.size(), call.path.data(), call.path.size());

  bool reserved = false;
  std::size_t slot = HomeSlot(call.hash);
  for (std::size_t probes = 0; probes < kSlots; ++probes, slot = (slot + 1) & kMask) {
    const Spelling* found = spellings_[slot].load(std::memory_order_acquire);
    if (found == nullptr) {
      if (!reserved && !(reserved = Reserve(spellingCount_))) break;
      if (spellings_[slot].compare_exchange_strong(found, mine, std::memory_order_acq_rel,
                                                   std::memory_order_acquire)) {
        return;
      }
    }
    // Two threads that bring one new spelling decide it alike: the first one's stays.
    if (found->Is(call)) break;
  }
  if (reserved) spellingCount_.fetch_sub(1, std::memory_order_relaxed);
  Give(mine, ownBlock);
}

bool SiteTable::FirstReport(Site* site) noexcept {
  // Read first: a repeat writes nothing shared.
  return !site->reported.load(std::memory_order_acquire) &&
         !site->reported.exchange(true, std::memory_order_acq_rel);
}

void SiteTable::Count(Site* site) noexcept { site->count.fetch_add(1, std::memory_order_relaxed); }

namespace {

// `value` in decimal with a ',' between groups of three digits, terminated; its length.
std::size_t Grouped(std::uint64_t value, char (&text)[32]) noexcept {
  char reversed[32];
  std::size_t length = 0;
  int digits = 0;
  do {
    if (digits != 0 && digits % 3 == 0) reversed[length++] = ',';
    reversed[length++] = static_cast<char>('0' + value % 10);
    value /= 10;
    ++digits;
  } while (value != 0);
  for (std::size_t i = 0; i < length; ++i) text[i] = reversed[length - 1 - i];
  text[length] = '\0';
  return length;
}

struct Shown {
  const SiteTable::Site* site;
  std::uint64_t count;
};

// Most frequent first; one count in file name, line and expression order, so that a
// summary does not depend on where the sites' records lie.
bool Before(const Shown& left, const Shown& right) noexcept {
  if (left.count != right.count) return left.count > right.count;
  const int file = std::strcmp(left.site->ShownFile(), right.site->ShownFile());
  if (file != 0) return file < 0;
  if (left.site->line != right.site->line) return left.site->line < right.site->line;
  return std::strcmp(left.site->Expression(), right.site->Expression()) < 0;
}

void PrintHeader(std::uint64_t total, std::uint64_t sites, std::uint64_t unplaced) noexcept {
  char totalText[32];
  char sitesText[32];
  Grouped(total, totalText);
  Grouped(sites, sitesText);
  if (unplaced == 0) {
    DBPrintf("IOCommon: %s assertion%s counted at %s site%s\n", totalText, total == 1 ? "" : "s",
             sitesText, sites == 1 ? "" : "s");
    return;
  }
  char unplacedText[32];
  Grouped(unplaced, unplacedText);
  DBPrintf("IOCommon: %s assertion%s counted at %s site%s and %s not placed at a site\n", totalText,
           total == 1 ? "" : "s", sitesText, sites == 1 ? "" : "s", unplacedText);
}

}  // namespace

void SiteTable::PrintUnplacedSummary(std::uint64_t unplaced) noexcept {
  if (unplaced != 0) PrintHeader(0, 0, unplaced);
}

void SiteTable::PrintCountSummary(std::uint64_t unplaced) const noexcept {
  Shown shown[kSummarySites];
  std::size_t kept = 0;
  std::uint64_t total = 0;
  std::uint64_t sites = 0;
  for (std::size_t i = 0; i < kSlots; ++i) {
    const Site* const site = sites_[i].load(std::memory_order_acquire);
    if (site == nullptr || site->state.load(std::memory_order_acquire) != Site::Placed) continue;
    const Shown entry{site, site->count.load(std::memory_order_relaxed)};
    if (entry.count == 0) continue;
    total += entry.count;
    ++sites;
    // A fixed selection of the most frequent: insertion into a sorted array of 20.
    if (kept == kSummarySites && !Before(entry, shown[kept - 1])) continue;
    std::size_t at = kept < kSummarySites ? kept++ : kept - 1;
    while (at > 0 && Before(entry, shown[at - 1])) {
      shown[at] = shown[at - 1];
      --at;
    }
    shown[at] = entry;
  }
  if (total == 0 && unplaced == 0) return;
  PrintHeader(total, sites, unplaced);
  if (kept == 0) return;
  char widest[32];
  const int width = static_cast<int>(Grouped(shown[0].count, widest));
  std::uint64_t shownTotal = 0;
  for (std::size_t i = 0; i < kept; ++i) {
    const Site* const site = shown[i].site;
    char countText[32];
    Grouped(shown[i].count, countText);
    shownTotal += shown[i].count;
    const std::string_view expression(site->Expression(), site->expressionLength);
    const std::size_t expressionShown = ShownLength(expression, kShownBytes);
    DBPrintf("IOCommon:   %*s  %s%s:%d  %.*s%s\n", width, countText, site->ShownFile(),
             site->fileCut ? "..." : "", site->line, static_cast<int>(expressionShown),
             expression.data(), expressionShown < expression.size() ? "..." : "");
  }
  if (sites > kept) {
    char moreText[32];
    char moreCount[32];
    Grouped(sites - kept, moreText);
    Grouped(total - shownTotal, moreCount);
    DBPrintf("IOCommon:   and %s more site%s with %s assertion%s\n", moreText,
             sites - kept == 1 ? "" : "s", moreCount, total - shownTotal == 1 ? "" : "s");
  }
}

}  // namespace OAH
