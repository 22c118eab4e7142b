// The assertions that a `once` rule has let through, each by its expression, file name
// and line, so that their repeats are dropped.
//
// A fixed open-addressing table of atomic slots, made once: a slot goes from null to a
// record exactly once and never changes again, so a reader needs no lock and a record
// lives as long as the table. Two threads that bring the same new assertion race for
// one slot with a compare-and-exchange; the loser finds the winner's record there and
// drops its own. The table holds at most kCapacity records in kSlots slots, so that a
// probe for one that is not there stops at a free slot soon.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "host/VQRoot.hpp"

namespace OAH {

class OnceTable {
public:
  static constexpr std::size_t kCapacity = 4096;
  static constexpr std::size_t kSlots = 2 * kCapacity;

  OnceTable();
  OnceTable(const OnceTable&) = delete;
  OnceTable& operator=(const OnceTable&) = delete;
  ~OnceTable();

  // True for the first assertion with these texts and line, and for one it could not
  // remember (the table is full, or making its record failed): such an assertion is
  // reported, never dropped. False for a repeat. A null expression counts as "".
  bool FirstTime(const char* expression, const VQ::UniString& fileName, int line) noexcept;

private:
  struct Record;

  std::unique_ptr<std::atomic<Record*>[]> slots_;
  // Records in the table, and places held for records on their way in.
  std::atomic<std::size_t> remembered_{0};
};

}  // namespace OAH
