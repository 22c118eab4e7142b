// The assertion rules of IOCOMMON_ODA_ASSERTS: a value read into rules, and rules that
// cannot be read into skipped ones with their reason; the built-in rules and the normal
// form of a rule. The driver compiles this file too, so that `iocommon-host rules` reads
// a value exactly as the module does; its texts allocate through the host's memory manager.
//
// A value is a list of rules separated by ';' or line ends; white space (space, tab,
// vertical tab, form feed) around a rule and around each of its fields is dropped, and
// empty rules are passed over. A rule is ACTION[:FILE[:LINE[:EXPRESSION]]]:
//   ACTION      ignore, report, once, banner, break or count
//   FILE        a pattern over the reporting file's name: '*' any run of characters,
//               '?' one character; empty or '*' for any file
//   LINE        a decimal int, '-' allowed; empty or '*' for any line
//   EXPRESSION  everything after the third ':', compared exactly; empty or '*' for any
// Texts are UTF-8; a rule that is not is skipped.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "module/HostAllocator.hpp"

namespace OAH {

inline constexpr const char kAssertionRulesVariable[] = "IOCOMMON_ODA_ASSERTS";

enum class RuleAction { Ignore, Report, Once, Banner, Break, Count };

struct AssertionRule {
  RuleAction action;
  HostMemory::String file;                       // the pattern; "*" for any file
  std::optional<int> line;                       // none: any line
  std::optional<HostMemory::String> expression;  // none: any expression
  unsigned int number;                           // among the rules written, from 1; 0: built in
};

struct SkippedRule {
  unsigned int number;      // counted as for AssertionRule::number
  HostMemory::String text;  // the rule as written, without the white space around it
  HostMemory::String reason;
};

struct RuleList {
  std::vector<AssertionRule> rules;  // in the order written; the built-in rules are not here
  std::vector<SkippedRule> skipped;
};

RuleList ParseAssertionRules(std::string_view value);

// The ignore list as rules, one for each of its keys in the order of kIgnoredAssertions.
// The handler applies them before every rule written, by the list's own lookup of the
// joined key; this is how they read as rules.
std::vector<AssertionRule> BuiltInRules();

const char* ActionName(RuleAction action);

// ACTION:FILE:LINE:EXPRESSION, '*' for any; read back, it gives the same rule.
HostMemory::String NormalForm(const AssertionRule& rule);

// assertion rule N "TEXT" skipped: REASON
HostMemory::String SkippedRuleMessage(const SkippedRule& skipped);

bool IsWildcardFree(std::string_view pattern);

// Whether the UTF-8 file name matches the UTF-8 pattern, '?' taking one whole character.
bool FileNameMatches(std::string_view pattern, std::string_view fileName);

}  // namespace OAH
