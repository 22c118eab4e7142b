// The rules of IOCOMMON_ODA_ASSERTS as the handler applies them: read once, with their
// texts in the forms the assertion's own texts arrive in, and the `once` table.
//
// Forms compared: an expression in the system's narrow encoding (character code 0),
// as the ODA runtime passes it, so a rule's expression is converted into it when the
// rules are read; one that the encoding cannot hold matches nothing, as no assertion
// can carry it. A file name in UTF-8: a rule's pattern is UTF-8 already, the name's text
// is converted (code 99) when a pattern with a wildcard is tried; a pattern without one
// is compared with the name's text itself.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "assert_filter/AssertionRules.hpp"
#include "assert_filter/OnceTable.hpp"
#include "host/InputOutput.hpp"
#include "host/VQRoot.hpp"
#include "module/HostAllocator.hpp"

namespace OAH {

// What becomes of an assertion; NoRuleMatched leaves it to the built-in rule.
enum class RuleVerdict { NoRuleMatched, Drop, Report, Banner, Break };

class AssertionRuleSet {
public:
  // No rules: the handler's own path.
  AssertionRuleSet() noexcept = default;
  explicit AssertionRuleSet(const RuleList& list);
  AssertionRuleSet(AssertionRuleSet&&) noexcept = default;
  AssertionRuleSet& operator=(AssertionRuleSet&&) = delete;
  ~AssertionRuleSet() = default;

  // The rules the variable gives; each skipped one is named on the debug output, one
  // DBPrintf per rule. With the variable unset or empty, no host call is made.
  static AssertionRuleSet Read();

  bool Empty() const noexcept { return empty_; }

  // The handler's work with rules: the verdict of Decide, or of the ignore list when no
  // rule written matches; reported as the show flag says, as a banner or as a break.
  void Apply(bool showFlag, const char* expression, const char* sourcePath, int line);

  // The verdict of the last rule that matches, or NoRuleMatched when no rule written
  // does (the built-in rule, which the caller applies, then decides).
  RuleVerdict Decide(const char* expression, const IO::Name& name, int line);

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

  std::vector<Rule> rules_;
  bool empty_ = true;  // rules_.empty(), in one byte for the handler's every call
  // Made when a `once` rule is read; null without one, or when it could not be made
  // (then every assertion a `once` rule takes is reported).
  std::unique_ptr<OnceTable> once_;
};

}  // namespace OAH
