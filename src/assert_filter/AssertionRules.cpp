#include "assert_filter/AssertionRules.hpp"

#include <climits>
#include <cstddef>
#include <initializer_list>

#include "assert_filter/IgnoredAssertions.hpp"

namespace OAH {
namespace {

bool IsRuleSeparator(char c) { return c == ';' || c == '\n' || c == '\r'; }

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

// The bytes of the character at `at`; a stray byte counts as one.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (length > text.size() - at) length = text.size() - at;
  return length;
}

// Cuts `rest` at its first ':' and gives the part before it, trimmed; without a ':' the
// whole of it.
std::string_view NextField(std::string_view* rest) {
  const std::size_t colon = rest->find(':');
  const std::string_view field = rest->substr(0, colon);
  *rest = colon == std::string_view::npos ? std::string_view() : rest->substr(colon + 1);
  return Trimmed(field);
}

std::optional<RuleAction> ActionNamed(std::string_view name) {
  for (RuleAction action : {RuleAction::Ignore, RuleAction::Report, RuleAction::Once,
                            RuleAction::Banner, RuleAction::Break, RuleAction::Count}) {
    if (name == ActionName(action)) return action;
  }
  return std::nullopt;
}

bool IsAny(std::string_view field) { return field.empty() || field == "*"; }

enum class LineText { Number, NotANumber, OutOfRange };

LineText ReadLine(std::string_view text, int* line) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return LineText::NotANumber;
  long long value = 0;
  bool tooLarge = false;
  for (const char c : text) {
    if (c < '0' || c > '9') return LineText::NotANumber;
    if (!tooLarge) value = value * 10 + (c - '0');
    tooLarge = tooLarge || value > 1LL + INT_MAX;
  }
  if (negative) value = -value;
  if (tooLarge || value < INT_MIN || value > INT_MAX) return LineText::OutOfRange;
  *line = static_cast<int>(value);
  return LineText::Number;
}

// The texts one after the other. Appended in place: GCC 12 warns wrongly (-Wrestrict)
// of the concatenation operators on strings of another allocator at -O3.
HostMemory::String Joined(std::initializer_list<std::string_view> parts) {
  HostMemory::String text;
  for (const std::string_view part : parts) text += part;
  return text;
}

// The rule read from `text` (trimmed, not empty), or why it cannot be.
std::optional<AssertionRule> ReadRule(std::string_view text, HostMemory::String* reason) {
  if (!IsUtf8(text)) {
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
    *reason = Joined(
        {"unknown action \"", actionName, "\" (ignore, report, once, banner, break or count)"});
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
    const LineText read = ReadLine(line, &number);
    if (read != LineText::Number) {
      *reason =
          Joined({"line \"", line,
                  read == LineText::OutOfRange ? "\" is out of range" : "\" is not a number"});
      return std::nullopt;
    }
    rule.line = number;
  }
  if (!IsAny(expression)) rule.expression = HostMemory::String(expression);
  return rule;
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

std::vector<AssertionRule> BuiltInRules() {
  std::vector<AssertionRule> rules;
  for (const IgnoredAssertion& row : kIgnoredAssertions) {
    rules.push_back(
        AssertionRule{RuleAction::Ignore, row.fileName, std::nullopt, row.expression, 0});
  }
  return rules;
}

const char* ActionName(RuleAction action) {
  switch (action) {
    case RuleAction::Ignore: return "ignore";
    case RuleAction::Report: return "report";
    case RuleAction::Once: return "once";
    case RuleAction::Banner: return "banner";
    case RuleAction::Break: return "break";
    case RuleAction::Count: return "count";
  }
  return "ignore";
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
  text += Joined({" \"", skipped.text, "\" skipped: ", skipped.reason});
  return text;
}

bool IsWildcardFree(std::string_view pattern) {
  return pattern.find_first_of("*?") == std::string_view::npos;
}

bool FileNameMatches(std::string_view pattern, std::string_view fileName) {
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
      t += CharacterLength(fileName, t);
    } else if (p < pattern.size() && pattern[p] == fileName[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star;
      starTook += CharacterLength(fileName, starTook);
      t = starTook;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace OAH
