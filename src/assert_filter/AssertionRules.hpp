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
// Texts are UTF-8; a rule that is not is skipped. Since the white space at the ends of
// a field is dropped, no rule names an expression that starts or ends with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "module/HostAllocator.hpp"

namespace OAH {

inline constexpr const char kAssertionRulesVariable[] = "IOCOMMON_ODA_ASSERTS";

// What a rule does with the assertions it takes; also what the site table remembers of
// a site the rules have decided (one byte).
enum class RuleAction : std::uint8_t { Ignore, Report, Once, Banner, Break, Count };

struct RuleActionName {
  RuleAction action;
  const char* name;
};

// Every action with the name a rule gives it, in the order the reason for an unknown one
// lists them: the parser, the normal form and that reason all read this table.
inline constexpr RuleActionName kRuleActions[] = {
    {RuleAction::Ignore, "ignore"}, {RuleAction::Report, "report"}, {RuleAction::Once, "once"},
    {RuleAction::Banner, "banner"}, {RuleAction::Break, "break"},   {RuleAction::Count, "count"},
};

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

// A LINE, in a rule and on the driver's command line alike: decimal digits with '-' before
// a negative number, nothing else (no '+', no white space), within an int. False when
// `text` is none: then *problem says why, as `"TEXT" is not a number` or
// `"TEXT" is out of range`, for the caller to put the field's name before.
bool ReadLineNumber(std::string_view text, int* line, HostMemory::String* problem);

// ACTION:FILE:LINE:EXPRESSION, '*' for any; read back, it gives the same rule.
HostMemory::String NormalForm(const AssertionRule& rule);

// assertion rule N "TEXT" skipped: REASON; in UTF-8, a rule that is not shown with a
// U+FFFD for each ill-formed sequence.
HostMemory::String SkippedRuleMessage(const SkippedRule& skipped);

bool IsWildcardFree(std::string_view pattern);

// Whether the UTF-8 file name matches the UTF-8 pattern, '?' taking one whole character
// (an ill-formed sequence of the name counts as one). A literal with '*' at one end or at
// both is a compare of the name's start, end or any part; any other pattern takes at most
// a step for each pair of pattern byte and name byte.
bool FileNameMatches(std::string_view pattern, std::string_view fileName);

}  // namespace OAH
