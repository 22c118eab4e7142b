// The rules of IOCOMMON_ODA_ASSERTS as the handler applies them: read once, with their
// texts in the forms the assertion's own texts arrive in, and the table of the sites they
// have decided (SiteTable), which `once` and `count` keep their state in.
//
// Forms compared: an expression in the system's narrow encoding (character code 0),
// as the ODA runtime passes it, so a rule's expression is converted into it when the
// rules are read; one that the encoding cannot hold matches nothing, as no assertion
// can carry it. A file name in UTF-8: a rule's pattern is UTF-8 already, the name's text
// is converted (code 99) when a pattern with a wildcard is tried; a pattern without one
// is compared with the name's text itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "assert_filter/AssertionRules.hpp"
#include "assert_filter/SiteTable.hpp"
#include "host/InputOutput.hpp"
#include "host/VQRoot.hpp"
#include "module/HostAllocator.hpp"

namespace OAH {

class AssertionRuleSet {
public:
  struct FromVariable {};

  // No rules: the handler's own path.
  AssertionRuleSet() noexcept = default;
  // The rules of `list`, with a site table when there are any (none when it cannot be
  // made: then each call is decided from the rules, and `once` reports every call).
  explicit AssertionRuleSet(const RuleList& list);
  // The rules the variable gives; each skipped one is named on the debug output, one
  // DBPrintf per rule, and a site table that cannot be made in one more line. With the
  // variable unset or empty, no host call is made.
  explicit AssertionRuleSet(FromVariable /*tag*/);
  AssertionRuleSet(const AssertionRuleSet&) = delete;
  AssertionRuleSet& operator=(const AssertionRuleSet&) = delete;
  ~AssertionRuleSet() = default;

  bool Empty() const noexcept { return empty_; }

  // The handler's work with rules: the action of the call's site, decided at its first
  // call by Decide, or by the ignore list when no rule written matches; reported as the
  // show flag says, as a banner or as a break, or counted.
  void Apply(bool showFlag, const char* expression, const char* sourcePath, int line);

  // The action of the last rule that matches, or none when no rule written does (the
  // built-in rule, which the caller applies, then decides).
  std::optional<RuleAction> Decide(const char* expression, const IO::Name& name, int line) const;

  // The summary of what `count` counted, on the debug output; nothing when it counted
  // nothing. Allocates nothing and takes no lock.
  void PrintCountSummary() const noexcept;

  // Null without rules, or when the table could not be made.
  const SiteTable* Sites() const noexcept { return sites_.get(); }

private:
  struct Rule {
    RuleAction action;
    std::optional<int> line;
    bool anyFile;
    // Without a wildcard the name is compared with exactFile, else matched with pattern.
    bool wildcardFree;
    HostMemory::String pattern;
    VQ::UniString exactFile;
    std::optional<HostMemory::String> expression;  // narrow; none: any expression
    bool matchesNothing;                           // its expression has no narrow form
  };

  AssertionRuleSet(const RuleList& list, FromVariable tag);

  struct TableDeleter {
    void operator()(SiteTable* table) const noexcept { SiteTable::Destroy(table); }
  };
  // Calls a `count` rule takes that have no site, in counters spread over threads so
  // that threads do not write one.
  struct alignas(64) Shard {
    std::atomic<std::uint64_t> count{0};
  };
  static constexpr std::size_t kShards = 16;

  RuleAction DecideSite(const char* expression, const char* sourcePath, int line,
                        IO::Name* name) const;
  void Act(RuleAction action, SiteTable::Site* site, bool showFlag, const char* expression,
           const char* sourcePath, int line);
  void CountUnplaced() noexcept;

  std::vector<Rule> rules_;
  bool empty_ = true;  // rules_.empty(), in one byte for the handler's every call
  std::unique_ptr<SiteTable, TableDeleter> sites_;
  Shard unplaced_[kShards];
};

}  // namespace OAH
