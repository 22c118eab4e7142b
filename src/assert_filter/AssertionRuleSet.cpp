#include "assert_filter/AssertionRuleSet.hpp"

#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "assert_filter/AssertionBanner.hpp"
#include "assert_filter/AssertionRulesVariable.hpp"
#include "assert_filter/IgnoreList.hpp"
#include "module/Utf8.hpp"
#include "module/WholeStringRange.hpp"

namespace OAH {
namespace {

// UTF-8 text as a string, made from zero-terminated UTF-16: the form, besides narrow
// text in character code 0, in which the host contract makes a string. An ill-formed
// sequence becomes one U+FFFD.
VQ::UniString UniStringFromUtf8(std::string_view utf8) {
  std::vector<unsigned short> units;
  units.reserve(utf8.size() + 1);
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8::Character character = Utf8::DecodeAt(utf8, at);
    at += character.length;
    const std::uint32_t code = character.code;
    if (code >= 0x10000) {
      units.push_back(static_cast<unsigned short>(0xD800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<unsigned short>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<unsigned short>(code));
    }
  }
  units.push_back(0);
  return VQ::UniString(units.data());
}

// `text` (UTF-8) in the system's narrow encoding, or none when that cannot hold it.
std::optional<HostMemory::String> SystemText(const HostMemory::String& text) {
  const VQ::UniString wide = UniStringFromUtf8(text);
  const VQ::UniString::CStr narrow =
      wide.ToCStr(0, VQ::kWholeStringRange, VQ_CHARCODE_SYSTEM, VQ::UniString::ReplaceInvalid);
  // A character the encoding lacks became a stand-in, which would match that instead.
  if (!(VQ::UniString(narrow.text, VQ_CHARCODE_SYSTEM) == wide)) return std::nullopt;
  return HostMemory::String(narrow.text);
}

// One line for each skipped rule. The texts are all made before the first is printed, so
// that a failed allocation prints nothing and the read made again prints each line once.
void PrintSkippedRules(const std::vector<SkippedRule>& skipped) {
  std::vector<VQ::UniString::CStr> lines;
  lines.reserve(skipped.size());
  for (const SkippedRule& rule : skipped) {
    lines.push_back(
        UniStringFromUtf8(SkippedRuleMessage(rule))
            .ToCStr(0, VQ::kWholeStringRange, VQ_CHARCODE_SYSTEM, VQ::UniString::ReplaceInvalid));
  }
  for (const VQ::UniString::CStr& line : lines) DBPrintf("IOCommon: %s\n", line.text);
}

// The name's text as UTF-8, made the first time a pattern needs it (and only then
// destroyed, by the host library).
class FileNameText {
public:
  // Keeps a reference, so the name must outlive this object.
  explicit FileNameText(const VQ::UniString& name) : name_(name) {}

  const char* Get() {
    if (!utf8_) utf8_.emplace(name_.ToCStr(VQ_CHARCODE_UTF8));
    return utf8_->text;
  }

private:
  const VQ::UniString& name_;
  std::optional<VQ::UniString::CStr> utf8_;
};

// The rules the variable gives; none, and no host call, when it is unset or empty.
RuleList VariableRules() {
  const HostMemory::String value = ReadAssertionRulesVariable();
  if (value.empty()) return RuleList();
  return ParseAssertionRules(value);
}

}  // namespace

AssertionRuleSet::AssertionRuleSet(const RuleList& list) {
  rules_.reserve(list.rules.size());
  for (const AssertionRule& rule : list.rules) {
    // The string is made in place: the host contract offers no assignment.
    const bool wildcardFree = IsWildcardFree(rule.file);
    Rule compiled{rule.action,      rule.line,
                  rule.file == "*", wildcardFree,
                  rule.file,        wildcardFree ? UniStringFromUtf8(rule.file) : VQ::UniString(),
                  std::nullopt,     false};
    if (rule.expression) {
      compiled.expression = SystemText(*rule.expression);
      compiled.matchesNothing = !compiled.expression;
    }
    rules_.push_back(std::move(compiled));
  }
  empty_ = rules_.empty();
  // Without it every call is decided from the rules, and nothing is remembered, so
  // nothing is dropped as a repeat.
  if (!empty_) sites_.reset(SiteTable::Make());
}

AssertionRuleSet::AssertionRuleSet(FromVariable tag) : AssertionRuleSet(VariableRules(), tag) {}

AssertionRuleSet::AssertionRuleSet(const RuleList& list, FromVariable /*tag*/)
    : AssertionRuleSet(list) {
  PrintSkippedRules(list.skipped);
  if (!empty_ && sites_ == nullptr) {
    DBPrintf(
        "IOCommon: the assertion site table cannot be made (out of memory): each assertion is "
        "decided from the rules, `once` reports every one, `count` counts without sites\n");
  }
}

std::optional<RuleAction> AssertionRuleSet::Decide(const char* expression, const IO::Name& name,
                                                   int line) const {
  const char* const expressionText = expression != nullptr ? expression : "";
  FileNameText fileName(name.text);
  for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
    if (rule->line && *rule->line != line) continue;
    if (!rule->anyFile) {
      if (rule->wildcardFree ? !(rule->exactFile == name.text)
                             : !FileNameMatches(rule->pattern, fileName.Get())) {
        continue;
      }
    }
    if (rule->matchesNothing) continue;
    if (rule->expression && std::strcmp(rule->expression->c_str(), expressionText) != 0) continue;
    return rule->action;
  }
  return std::nullopt;
}

RuleAction AssertionRuleSet::DecideSite(const char* expression, const char* sourcePath, int line,
                                        IO::Name* name) const {
  const IO::Location location(sourcePath);
  static_cast<void>(location.GetLastLocalName(name));
  if (const std::optional<RuleAction> ruled = Decide(expression, *name, line)) return *ruled;
  return IsOnIgnoreList(*name, expression) ? RuleAction::Ignore : RuleAction::Report;
}

void AssertionRuleSet::CountUnplaced() noexcept {
  // Threads run on stacks far apart: the stack's address spreads them over the shards.
  const char here = 0;
  const auto address = reinterpret_cast<std::uintptr_t>(&here);
  const std::size_t shard = ((address >> 16) ^ (address >> 22)) % kShards;
  unplaced_[shard].count.fetch_add(1, std::memory_order_relaxed);
}

void AssertionRuleSet::Act(RuleAction action, SiteTable::Site* site, bool showFlag,
                           const char* expression, const char* sourcePath, int line) {
  switch (action) {
    case RuleAction::Ignore: return;
    case RuleAction::Count:
      if (site != nullptr) {
        SiteTable::Count(site);
      } else {
        CountUnplaced();
      }
      return;
    case RuleAction::Once:
      // Without a site nothing is remembered, so the call is reported.
      if (site != nullptr && !SiteTable::FirstReport(site)) return;
      break;
    case RuleAction::Report: break;
    case RuleAction::Banner: ReportAssertion(false, expression, sourcePath, line); return;
    case RuleAction::Break: ReportAssertion(true, expression, sourcePath, line); return;
  }
  ReportAssertion(showFlag, expression, sourcePath, line);
}

void AssertionRuleSet::Apply(bool showFlag, const char* expression, const char* sourcePath,
                             int line) {
  if (sites_ == nullptr) {
    IO::Name name;
    Act(DecideSite(expression, sourcePath, line, &name), nullptr, showFlag, expression, sourcePath,
        line);
    return;
  }
  const SiteTable::Call call(expression, sourcePath, line);
  if (const SiteTable::Spelling* const known = sites_->Find(call)) {
    Act(known->action, known->site, showFlag, expression, sourcePath, line);
    return;
  }
  IO::Name name;
  const RuleAction action = DecideSite(expression, sourcePath, line, &name);
  SiteTable::Site* site = nullptr;
  bool remember = true;
  if (action == RuleAction::Once || action == RuleAction::Count) {
    const SiteTable::PlacedSite placed = sites_->PlaceSite(expression, name.text, line);
    site = placed.site;
    // A record that could not be made may be made next time: the spelling waits for it.
    remember = placed.placement != SiteTable::Placement::Failed;
  }
  if (remember) sites_->PlaceSpelling(call, action, site);
  Act(action, site, showFlag, expression, sourcePath, line);
}

void AssertionRuleSet::PrintCountSummary() const noexcept {
  std::uint64_t unplaced = 0;
  for (const Shard& shard : unplaced_) unplaced += shard.count.load(std::memory_order_relaxed);
  if (sites_ != nullptr) {
    sites_->PrintCountSummary(unplaced);
  } else {
    SiteTable::PrintUnplacedSummary(unplaced);
  }
}

}  // namespace OAH
