#include "CountSummary.hpp"

#include <cctype>
#include <string_view>

#include "host/VQRoot.hpp"

namespace Driver {
namespace {

constexpr std::string_view kPrefix = "IOCommon: ";

// A number as the summary writes it, with ',' between groups of digits, at the start of
// `text`, which then starts after it.
bool TakeNumber(std::string_view* text, std::int64_t* number) {
  std::size_t at = 0;
  std::int64_t value = 0;
  while (at < text->size() && (std::isdigit(static_cast<unsigned char>((*text)[at])) != 0 ||
                               ((*text)[at] == ',' && at > 0))) {
    if ((*text)[at] != ',') value = value * 10 + ((*text)[at] - '0');
    ++at;
  }
  if (at == 0) return false;
  *number = value;
  text->remove_prefix(at);
  return true;
}

bool TakeText(std::string_view* text, std::string_view expected) {
  if (text->substr(0, expected.size()) != expected) return false;
  text->remove_prefix(expected.size());
  return true;
}

// Takes "assertion" or "assertions", "site" or "sites".
bool TakeWord(std::string_view* text, std::string_view word) {
  if (!TakeText(text, word)) return false;
  TakeText(text, "s");
  return true;
}

// The module's texts are in the system's narrow encoding; JSON's are UTF-8.
std::string Utf8(std::string_view system) {
  const std::string text(system);
  const VQ::UniString wide(text.c_str(), VQ_CHARCODE_SYSTEM);
  const VQ::UniString::CStr utf8 = wide.ToCStr(VQ_CHARCODE_UTF8);
  return utf8.text != nullptr ? std::string(utf8.text) : std::string();
}

bool ReadHeader(std::string_view line, CountSummary* summary) {
  return TakeNumber(&line, &summary->assertions) && TakeText(&line, " ") &&
         TakeWord(&line, "assertion") && TakeText(&line, " counted at ") &&
         TakeNumber(&line, &summary->sites) && TakeText(&line, " ") && TakeWord(&line, "site") &&
         (line.empty() || (TakeText(&line, " and ") && TakeNumber(&line, &summary->notPlaced) &&
                           line == " not placed at a site"));
}

// "  COUNT  FILE:LINE  EXPRESSION", the count aligned to the right; the file name ends
// at the first ":LINE  ".
bool ReadSite(std::string_view line, CountedSite* site) {
  if (!TakeText(&line, "  ")) return false;
  while (TakeText(&line, " ")) {
  }
  if (!TakeNumber(&line, &site->count) || !TakeText(&line, "  ")) return false;
  for (std::size_t colon = line.find(':'); colon != std::string_view::npos;
       colon = line.find(':', colon + 1)) {
    std::string_view rest = line.substr(colon + 1);
    const bool negative = TakeText(&rest, "-");
    std::int64_t number = 0;
    if (!TakeNumber(&rest, &number) || !TakeText(&rest, "  ")) continue;
    site->file = Utf8(line.substr(0, colon));
    site->line = negative ? -number : number;
    site->expression = Utf8(rest);
    return true;
  }
  return false;
}

}  // namespace

std::optional<CountSummary> ReadCountSummary(const std::vector<std::string>& pieces) {
  std::optional<CountSummary> summary;
  for (const std::string& piece : pieces) {
    std::string_view line(piece);
    if (!TakeText(&line, kPrefix) || line.empty() || line.back() != '\n') continue;
    line.remove_suffix(1);
    if (!summary) {
      CountSummary header;
      if (ReadHeader(line, &header)) summary = header;
      continue;
    }
    std::string_view more = line;
    std::int64_t moreSites = 0;
    if (TakeText(&more, "  and ") && TakeNumber(&more, &moreSites) && TakeText(&more, " more ")) {
      summary->moreSites = moreSites;
      continue;
    }
    CountedSite site;
    if (ReadSite(line, &site)) summary->shown.push_back(site);
  }
  return summary;
}

JsonObject CountSummaryJson(const CountSummary& summary) {
  std::vector<JsonObject> shown;
  for (const CountedSite& site : summary.shown) {
    shown.push_back(JsonObject()
                        .Add("count", site.count)
                        .Add("file", site.file)
                        .Add("line", site.line)
                        .Add("expression", site.expression));
  }
  return JsonObject()
      .Add("assertions", summary.assertions)
      .Add("sites", summary.sites)
      .Add("not_placed", summary.notPlaced)
      .Add("shown", shown)
      .Add("more_sites", summary.moreSites);
}

}  // namespace Driver
