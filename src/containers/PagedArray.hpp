// VQ::PagedArray<T>: an append-only store whose elements never move.
//
// Layout: elements live in pages of 8; pages come in blocks, one allocation each, and
// the k-th block (in allocation order) holds k pages. A page table points at every
// page; element i is slot i & 7 of page i >> 3. Growth adds blocks and at most swaps
// the page table for a longer one, so pointers to elements stay valid until Clear.
//
//   pageTable           null (no page), &inlinePageTable (one page), or a table from
//                       VQ::MemoryManager whose length is CeilToPowerOf2(pages)
//   inlinePageTable     the table of a one-page store
//   capacity            8 * pages
//   previousBlockStart  capacity - (2B - 1) * 8, clamped at 0, B = pages of the last block
//   count               elements [0, count) are constructed; the rest is raw storage
//
// The last block's page count is not stored: B = ((capacity - previousBlockStart) / 8
// + 1) / 2. After B blocks the store has B(B+1)/2 pages (8, 24, 48, 80, 120... slots).
//
// Invariants (checked in debug builds): count <= capacity; capacity is a multiple of 8
// and the pages form blocks of 1, 2, ... B pages; the table is null exactly when empty
// and inline exactly with one page; table slots past the last page are null.
//
// Failure: a Reserve (and so a PushBack) that cannot obtain its memory throws
// VQ::OutOfMemoryException and leaves the store as it was, fields and table, with the
// blocks and the table it had obtained given back. If constructing an element throws,
// count is unchanged. Releasing memory never throws.
//
// Order of a growth: the new table (if one is needed), the blocks, then the old table is
// released, once nothing can fail any more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "containers/ContainerAssert.hpp"
#include "host/VQRoot.hpp"

namespace VQ {

template <class T>
class PagedArray {
  static_assert(alignof(T) <= alignof(std::max_align_t),
                "pages come from the memory manager with malloc's alignment");

public:
  static constexpr std::uint32_t kPageSlots = 8;
  // Far beyond any real use; keeps every count, byte size and table length of the
  // arithmetic below within 32 bits.
  static constexpr std::uint32_t kMaxCapacity = 1u << 30;

  PagedArray() noexcept : pageTable(nullptr), capacity(0), previousBlockStart(0), count(0) {}
  PagedArray(const PagedArray&) = delete;
  PagedArray& operator=(const PagedArray&) = delete;

  // An owner that already ran Clear(false) leaves nothing to do here.
  ~PagedArray() {
    if (pageTable != nullptr) Clear(false);
  }

  // Constructs element number count from args. The returned element stays where it is
  // until Clear.
  template <class... Args>
  T& PushBack(Args&&... args) {
    if (count + 1 > capacity) Reserve(count + 1);
    T* const slot = pageTable[count >> 3] + (count & 7u);
    ::new (static_cast<void*>(slot)) T(std::forward<Args>(args)...);
    ++count;
    return *slot;
  }

  void Reserve(std::uint32_t n) {
    if (n <= capacity) return;
    if (n > kMaxCapacity) throw OutOfMemoryException();

    const std::uint32_t oldPages = capacity / kPageSlots;
    const std::uint32_t neededPages = (n + kPageSlots - 1) / kPageSlots;
    const std::uint32_t lastBlockPages = LastBlockPages();
    std::uint32_t blockPages = lastBlockPages;
    std::uint32_t newPages = oldPages;
    while (newPages < neededPages) {
      ++blockPages;
      newPages += blockPages;
    }

    T** const oldTable = pageTable;
    T** table = oldTable;
    if (newPages > GetPageTableLength()) {
      const std::uint32_t newLength = CeilToPowerOf2(newPages);
      table = newLength == 1
                  ? &inlinePageTable
                  : static_cast<T**>(MemoryManager::Allocate(std::size_t{newLength} * sizeof(T*),
                                                             MemoryManager::ThrowOnFailure, true));
      if (oldPages > 0) {
        BNCopyMemory(table, oldTable, static_cast<int>(std::size_t{oldPages} * sizeof(T*)));
      }
      for (std::uint32_t slot = newPages; slot < newLength; ++slot) table[slot] = nullptr;
    }

    std::uint32_t page = oldPages;
    blockPages = lastBlockPages;
    try {
      while (page < newPages) {
        ++blockPages;
        T* const block = static_cast<T*>(MemoryManager::Allocate(
            std::size_t{blockPages} * kPageSlots * sizeof(T), MemoryManager::ThrowOnFailure, true));
        for (std::uint32_t j = 0; j < blockPages; ++j) table[page + j] = block + j * kPageSlots;
        page += blockPages;
      }
    } catch (...) {
      // blockPages is the block that failed; the ones before it back to lastBlockPages
      // were obtained by this call. Their slots go back to null, which is what they held.
      const std::uint32_t obtainedEnd = page;
      while (page > oldPages) {
        --blockPages;
        page -= blockPages;
        MemoryManager::Free(table[page]);
      }
      if (table == oldTable) {
        for (std::uint32_t slot = oldPages; slot < obtainedEnd; ++slot) table[slot] = nullptr;
      } else if (table != &inlinePageTable) {
        MemoryManager::Free(table);
      }
      throw;
    }

    if (table != oldTable) {
      if (oldTable != &inlinePageTable) MemoryManager::Free(oldTable);  // a null table too
      pageTable = table;
    }
    capacity = newPages * kPageSlots;
    const std::int64_t start = std::int64_t{capacity} -
                               (2 * std::int64_t{blockPages} - 1) * kPageSlots;
    previousBlockStart = start > 0 ? static_cast<std::uint32_t>(start) : 0;
    VQ_CONTAINER_ASSERT(LastBlockPages() == blockPages && InvariantsHold());
  }

  // Destroys the elements in the order they were added; with keepCapacity false also
  // gives back the blocks, from the last to the first, and then the table.
  void Clear(bool keepCapacity) noexcept {
    for (std::uint32_t i = 0; i < count; ++i) (*this)[i].~T();
    if (!keepCapacity) {
      std::uint32_t pages = capacity / kPageSlots;
      std::uint32_t blockPages = LastBlockPages();
      while (pages != 0) {
        VQ_CONTAINER_ASSERT(blockPages != 0 && blockPages <= pages);
        pages -= blockPages;
        MemoryManager::Free(pageTable[pages]);
        if (blockPages > 0) --blockPages;
      }
      if (pageTable != &inlinePageTable) MemoryManager::Free(pageTable);  // a null table too
      pageTable = nullptr;
      capacity = 0;
      previousBlockStart = 0;
    }
    count = 0;
  }

  // Number of slots in the page table: the smallest power of two not below the pages.
  std::uint32_t GetPageTableLength() const noexcept {
    return capacity == 0 ? 0 : CeilToPowerOf2(capacity / kPageSlots);
  }

  static std::uint32_t CeilToPowerOf2(std::uint32_t n) noexcept {
    if (n == 0) return 0;
    std::uint32_t x = 2 * n - 1;
    std::uint32_t shifts = 0;
    while (x > 1) {
      x >>= 1;
      ++shifts;
    }
    return 1u << shifts;
  }

  T& operator[](std::uint32_t i) noexcept {
    VQ_CONTAINER_ASSERT(i < count);
    return pageTable[i >> 3][i & 7u];
  }
  const T& operator[](std::uint32_t i) const noexcept {
    VQ_CONTAINER_ASSERT(i < count);
    return pageTable[i >> 3][i & 7u];
  }

  std::uint32_t GetSize() const noexcept { return count; }
  std::uint32_t GetCapacity() const noexcept { return capacity; }
  std::uint32_t GetPreviousBlockStart() const noexcept { return previousBlockStart; }

private:
  std::uint32_t LastBlockPages() const noexcept {
    return ((capacity - previousBlockStart) / kPageSlots + 1) / 2;
  }

  bool InvariantsHold() const noexcept {
    if (count > capacity || capacity % kPageSlots != 0) return false;
    const std::uint32_t pages = capacity / kPageSlots;
    if (pages == 0) return pageTable == nullptr && previousBlockStart == 0;
    if ((pages == 1) != (pageTable == &inlinePageTable)) return false;
    const std::uint32_t blocks = LastBlockPages();
    if (blocks * (blocks + 1) / 2 != pages) return false;
    const std::uint32_t length = GetPageTableLength();
    for (std::uint32_t slot = pages; slot < length; ++slot) {
      if (pageTable[slot] != nullptr) return false;
    }
    return true;
  }

  T** pageTable;
  T* inlinePageTable;  // not initialised until the first page
  std::uint32_t capacity;
  std::uint32_t previousBlockStart;
  std::uint32_t count;
};

}  // namespace VQ
