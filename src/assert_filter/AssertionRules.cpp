#include "assert_filter/AssertionRules.hpp"

#include <climits>
#include <cstddef>
#include <initializer_list>

#include "assert_filter/IgnoredAssertions.hpp"
#include "module/Utf8.hpp"

namespace OAH {
namespace {

bool IsRuleSeparator(char c) { return c == ';' || c == '\n' || c == '\r'; }

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The result is a view into the same bytes and lives no longer than they do; text of white space
// alone gives an empty view.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Cuts `rest` at its first ':' and gives the part before it, trimmed; without a ':' the
// whole of it.
std::string_view NextField(std::string_view* rest) {
  // Once no ':' is left, the rest becomes empty and further calls give empty fields. For
  // "ignore:a.cpp" the third call therefore gives "", which ReadRule takes as any line.
  const std::size_t colon = rest->find(':');
  const std::string_view field = rest->substr(0, colon);
  *rest = colon == std::string_view::npos ? std::string_view() : rest->substr(colon + 1);
  return Trimmed(field);
}

std::optional<RuleAction> ActionNamed(std::string_view name) {
  for (const RuleActionName& row : kRuleActions) {
    if (name == row.name) return row.action;
  }
  return std::nullopt;
}

// (ignore, report, ... or count)
HostMemory::String ActionList() {
  HostMemory::String list("(");
  const std::size_t count = sizeof kRuleActions / sizeof kRuleActions[0];
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) list += i + 1 < count ? ", " : " or ";
    list += kRuleActions[i].name;
  }
  list += ')';
  return list;
}

bool IsAny(std::string_view field) { return field.empty() || field == "*"; }

// The texts one after the other. Appended in place: GCC 12 warns wrongly (-Wrestrict)
// of the concatenation operators on strings of another allocator at -O3.
HostMemory::String Joined(std::initializer_list<std::string_view> parts) {
  HostMemory::String text;
  for (const std::string_view part : parts) text += part;
  return text;
}

// The rule read from `text` (trimmed, not empty), or why it cannot be.
std::optional<AssertionRule> ReadRule(std::string_view text, HostMemory::String* reason) {
  if (!Utf8::IsWellFormed(text)) {
    *reason = "not UTF-8";
    return std::nullopt;
  }
  std::string_view rest = text;
  const std::string_view actionName = NextField(&rest);
  const std::string_view file = NextField(&rest);
  const std::string_view line = NextField(&rest);
  const std::string_view expression = Trimmed(rest);

  AssertionRule rule{RuleAction::Ignore, "*", std::nullopt, std::nullopt, 0};
  if (actionName.empty()) {
    *reason = "no action";
    return std::nullopt;
  }
  const std::optional<RuleAction> action = ActionNamed(actionName);
  if (!action) {
    *reason = Joined({"unknown action \"", actionName, "\" ", ActionList()});
    return std::nullopt;
  }
  rule.action = *action;
  if (file.find_first_of("/\\") != std::string_view::npos) {
    *reason = Joined({"file name \"", file, "\" holds a path separator"});
    return std::nullopt;
  }
  if (!file.empty()) {
    // A run of '*' matches what one does.
    rule.file.clear();
    for (const char c : file) {
      if (c != '*' || rule.file.empty() || rule.file.back() != '*') rule.file.push_back(c);
    }
  }
  if (!IsAny(line)) {
    int number = 0;
    HostMemory::String problem;
    if (!ReadLineNumber(line, &number, &problem)) {
      *reason = Joined({"line ", problem});
      return std::nullopt;
    }
    rule.line = number;
  }
  if (!IsAny(expression)) rule.expression = HostMemory::String(expression);
  return rule;
}

// '*' and '?' anywhere, in at most pattern x name steps: only the last '*' is ever
// tried again (an earlier one taking more could only reach what the last one can).
bool WildcardMatches(std::string_view pattern, std::string_view fileName) {
  std::size_t p = 0;
  std::size_t t = 0;
  // Where the last '*' was, and how much of the name it took so far: on a mismatch it
  // takes one character more.
  std::size_t star = std::string_view::npos;
  std::size_t starTook = 0;
  while (t < fileName.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      starTook = t;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      t += Utf8::DecodeAt(fileName, t).length;
    } else if (p < pattern.size() && pattern[p] == fileName[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star;
      starTook += Utf8::DecodeAt(fileName, starTook).length;
      t = starTook;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

RuleList ParseAssertionRules(std::string_view value) {
  RuleList list;
  unsigned int number = 0;
  while (!value.empty()) {
    std::size_t end = 0;
    while (end < value.size() && !IsRuleSeparator(value[end])) ++end;
    const std::string_view text = Trimmed(value.substr(0, end));
    value.remove_prefix(end < value.size() ? end + 1 : end);
    if (text.empty()) continue;
    ++number;
    HostMemory::String reason;
    std::optional<AssertionRule> rule = ReadRule(text, &reason);
    if (rule) {
      rule->number = number;
      list.rules.push_back(std::move(*rule));
    } else {
      list.skipped.push_back(SkippedRule{number, HostMemory::String(text), std::move(reason)});
    }
  }
  return list;
}

// A row's file name becomes a pattern here, so it must hold no '*' or '?' to mean the same as in
// the exact key lookup.
std::vector<AssertionRule> BuiltInRules() {
  std::vector<AssertionRule> rules;
  for (const IgnoredAssertion& row : kIgnoredAssertions) {
    rules.push_back(
        AssertionRule{RuleAction::Ignore, row.fileName, std::nullopt, row.expression, 0});
  }
  return rules;
}

const char* ActionName(RuleAction action) {
  for (const RuleActionName& row : kRuleActions) {
    if (row.action == action) return row.name;
  }
  return kRuleActions[0].name;
}

bool ReadLineNumber(std::string_view text, int* line, HostMemory::String* problem) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    *problem = Joined({"\"", text, "\" is not a number"});
    return false;
  }
  const bool negative = digits.size() < text.size();
  long long value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
    // Past INT_MAX + 1 no digit brings it back, and stopping keeps it from overflowing.
    if (value > 1LL + INT_MAX) break;
  }
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) {
    *problem = Joined({"\"", text, "\" is out of range"});
    return false;
  }
  *line = static_cast<int>(value);
  return true;
}

HostMemory::String NormalForm(const AssertionRule& rule) {
  HostMemory::String text(ActionName(rule.action));
  text += ':';
  text += rule.file;
  text += ':';
  if (rule.line) {
    HostMemory::AppendDecimal(&text, *rule.line);
  } else {
    text += '*';
  }
  text += ':';
  text += rule.expression ? std::string_view(*rule.expression) : std::string_view("*");
  return text;
}

HostMemory::String SkippedRuleMessage(const SkippedRule& skipped) {
  HostMemory::String text("assertion rule ");
  HostMemory::AppendDecimal(&text, skipped.number);
  text += " \"";
  Utf8::AppendWellFormed(&text, skipped.text);
  text += Joined({"\" skipped: ", skipped.reason});
  return text;
}

bool IsWildcardFree(std::string_view pattern) {
  return pattern.find_first_of("*?") == std::string_view::npos;
}

bool FileNameMatches(std::string_view pattern, std::string_view fileName) {
  const auto isWildcard = [](char c) { return c == '*' || c == '?'; };
  // The literal start, compared as it is read: a name that differs there fails at once.
  std::size_t at = 0;
  for (; at < pattern.size() && !isWildcard(pattern[at]); ++at) {
    if (at == fileName.size() || pattern[at] != fileName[at]) return false;
  }
  if (at == pattern.size()) return at == fileName.size();
  const std::string_view rest = fileName.substr(at);
  if (pattern[at] == '?') return WildcardMatches(pattern.substr(at), rest);
  // A '*', and then a literal up to the end or up to a last run of '*': the rest of the
  // name ends with it, or holds it. A literal of whole characters is found only where a
  // character of the name starts, so a byte compare agrees with the character-wise match.
  std::size_t literal = at;
  while (literal < pattern.size() && pattern[literal] == '*') ++literal;
  if (literal == pattern.size()) return true;
  std::size_t end = literal;
  while (end < pattern.size() && !isWildcard(pattern[end])) ++end;
  const std::string_view text = pattern.substr(literal, end - literal);
  if (end == pattern.size()) {
    return rest.size() >= text.size() && rest.substr(rest.size() - text.size()) == text;
  }
  std::size_t after = end;
  while (after < pattern.size() && pattern[after] == '*') ++after;
  if (after == pattern.size()) return rest.find(text) != std::string_view::npos;
  return WildcardMatches(pattern.substr(at), rest);
}

}  // namespace OAH
