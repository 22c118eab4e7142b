// The assertion rules' reader (OAH::ParseAssertionRules) on arbitrary values of
// IOCOMMON_ODA_ASSERTS, against a small model of the grammar written here on its own.
//
// Input: VALUE [0x00 FILE-NAME]. VALUE is the variable's value (any bytes, NULs aside);
// FILE-NAME, when given, is matched against every rule's pattern.
//
// Checked per input: the rules and the skipped rules, with their numbers, texts, fields
// and reasons, are exactly the model's, and the line naming a skipped rule is UTF-8;
// every rule's normal form reads back as that rule alone; FileNameMatches agrees with a
// matcher over code points (dynamic programming) for a UTF-8 name, and returns for any
// other.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <utf8.h>

#include "FuzzSupport.hpp"
#include "assert_filter/AssertionRules.hpp"

namespace {

// ---- The model --------------------------------------------------------------------------

std::string Strip(const std::string& text) {
  const char* const space = " \t\v\f";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

struct ModelRule {
  std::string action;
  std::string file;
  std::optional<long long> line;
  std::optional<std::string> expression;
  unsigned int number;
};

struct ModelSkipped {
  unsigned int number;
  std::string text;
  std::string reason;
};

struct Model {
  std::vector<ModelRule> rules;
  std::vector<ModelSkipped> skipped;
};

// ACTION, FILE, LINE and the rest, split at the first three ':'.
std::vector<std::string> Fields(const std::string& rule) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (fields.size() < 3) {
    const std::size_t colon = rule.find(':', start);
    if (colon == std::string::npos) break;
    fields.push_back(rule.substr(start, colon - start));
    start = colon + 1;
  }
  fields.push_back(rule.substr(start));
  while (fields.size() < 4) fields.emplace_back();
  return fields;
}

std::string Why(const std::string& rule, const std::vector<std::string>& fields) {
  if (!utf8::is_valid(rule.begin(), rule.end())) return "not UTF-8";
  const std::string action = Strip(fields[0]);
  if (action.empty()) return "no action";
  // The names, and their order in the reason, are the module's table.
  std::string names;
  bool known = false;
  for (const OAH::RuleActionName& row : OAH::kRuleActions) {
    known = known || action == row.name;
    if (!names.empty()) names += &row == std::end(OAH::kRuleActions) - 1 ? " or " : ", ";
    names += row.name;
  }
  if (!known) return "unknown action \"" + action + "\" (" + names + ")";
  const std::string file = Strip(fields[1]);
  if (file.find('/') != std::string::npos || file.find('\\') != std::string::npos) {
    return "file name \"" + file + "\" holds a path separator";
  }
  const std::string line = Strip(fields[2]);
  if (line.empty() || line == "*") return std::string();
  const std::size_t digits = line[0] == '-' ? 1 : 0;
  if (line.size() == digits || line.find_first_not_of("0123456789", digits) != std::string::npos) {
    return "line \"" + line + "\" is not a number";
  }
  // More than eleven significant digits are out of range whatever they are.
  const std::size_t lead = line.find_first_not_of('0', digits);
  const std::string significant = lead == std::string::npos ? "0" : line.substr(lead);
  const long long value = significant.size() > 11 ? (1LL << 40) : std::stoll(significant);
  if (value > (digits ? 2147483648LL : 2147483647LL)) {
    return "line \"" + line + "\" is out of range";
  }
  return std::string();
}

Model ModelOf(const std::string& value) {
  Model model;
  unsigned int number = 0;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find_first_of(";\n\r", start);
    if (end == std::string::npos) end = value.size();
    const std::string rule = Strip(value.substr(start, end - start));
    start = end + 1;
    if (rule.empty()) continue;
    ++number;
    const std::vector<std::string> fields = Fields(rule);
    const std::string reason = Why(rule, fields);
    if (!reason.empty()) {
      model.skipped.push_back({number, rule, reason});
      continue;
    }
    ModelRule parsed{Strip(fields[0]), "*", std::nullopt, std::nullopt, number};
    std::string file = Strip(fields[1]);
    if (!file.empty()) {
      std::size_t star;
      while ((star = file.find("**")) != std::string::npos) file.erase(star, 1);
      parsed.file = file;
    }
    const std::string line = Strip(fields[2]);
    if (!line.empty() && line != "*") parsed.line = std::stoll(line);
    const std::string expression = Strip(fields[3]);
    if (!expression.empty() && expression != "*") parsed.expression = expression;
    model.rules.push_back(parsed);
  }
  return model;
}

// '*' any run of code points, '?' one, anything else itself.
bool ModelMatches(const std::string& pattern, const std::string& name) {
  std::vector<std::uint32_t> p;
  std::vector<std::uint32_t> t;
  utf8::utf8to32(pattern.begin(), pattern.end(), std::back_inserter(p));
  utf8::utf8to32(name.begin(), name.end(), std::back_inserter(t));
  // matches[j]: pattern so far matches the first j code points of the name.
  std::vector<char> matches(t.size() + 1, 0);
  matches[0] = 1;
  for (const std::uint32_t c : p) {
    std::vector<char> next(t.size() + 1, 0);
    for (std::size_t j = 0; j <= t.size(); ++j) {
      if (c == '*') {
        next[j] = matches[j] || (j > 0 && next[j - 1]);
      } else if (j > 0) {
        next[j] = matches[j - 1] && (c == '?' || c == t[j - 1]);
      }
    }
    matches.swap(next);
  }
  return matches[t.size()] != 0;
}

// ---- Checks ------------------------------------------------------------------------------

// The module's texts (of the host's allocator) as the model's.
std::string Text(const HostMemory::String& text) { return std::string(text.data(), text.size()); }

std::optional<std::string> Text(const std::optional<HostMemory::String>& text) {
  return text ? std::optional<std::string>(Text(*text)) : std::nullopt;
}

void CheckRule(const OAH::AssertionRule& rule, const ModelRule& model) {
  FUZZ_CHECK(rule.number == model.number);
  FUZZ_CHECK(OAH::ActionName(rule.action) == model.action);
  FUZZ_CHECK(Text(rule.file) == model.file);
  FUZZ_CHECK(rule.line.has_value() == model.line.has_value());
  FUZZ_CHECK(!rule.line || *rule.line == *model.line);
  FUZZ_CHECK(Text(rule.expression) == model.expression);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = FuzzSupport::SplitOnNul(data, size, 2);
  const std::string& value = parts[0];
  const std::string& fileName = parts[1];

  const OAH::RuleList list = OAH::ParseAssertionRules(value);
  const Model model = ModelOf(value);
  FUZZ_CHECK(list.rules.size() == model.rules.size());
  FUZZ_CHECK(list.skipped.size() == model.skipped.size());
  for (std::size_t i = 0; i < list.rules.size(); ++i) CheckRule(list.rules[i], model.rules[i]);
  for (std::size_t i = 0; i < list.skipped.size(); ++i) {
    FUZZ_CHECK(list.skipped[i].number == model.skipped[i].number);
    FUZZ_CHECK(Text(list.skipped[i].text) == model.skipped[i].text);
    FUZZ_CHECK(Text(list.skipped[i].reason) == model.skipped[i].reason);
    // The line naming it is UTF-8 whatever the rule held.
    const HostMemory::String message = OAH::SkippedRuleMessage(list.skipped[i]);
    FUZZ_CHECK(utf8::is_valid(message.begin(), message.end()));
  }

  const bool nameIsUtf8 = utf8::is_valid(fileName.begin(), fileName.end());
  for (const OAH::AssertionRule& rule : list.rules) {
    const OAH::RuleList again = OAH::ParseAssertionRules(OAH::NormalForm(rule));
    FUZZ_CHECK(again.skipped.empty() && again.rules.size() == 1);
    const ModelRule expected{OAH::ActionName(rule.action), Text(rule.file), rule.line,
                             Text(rule.expression), 1};
    CheckRule(again.rules[0], expected);

    const bool matches = OAH::FileNameMatches(rule.file, fileName);
    // The model's table is pattern by name: kept small, so that every input stays quick.
    if (nameIsUtf8 && rule.file.size() * (fileName.size() + 1) <= 1u << 16) {
      FUZZ_CHECK(matches == ModelMatches(Text(rule.file), fileName));
    }
  }
  return 0;
}
