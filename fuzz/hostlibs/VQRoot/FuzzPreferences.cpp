// The preference file parser (VQ::Detail::FindIniValue, ParseIniBool) on arbitrary bytes.
//
// Input: SECTION 0x00 KEY 0x00 TEXT (the text may hold NULs). Checked per input:
// FindIniValue finds the same value at the same place as a separate line-by-line model of
// the file rules (below); a found value lies inside the text, on one line, with no
// surrounding spaces or tabs; appending a line to the text never changes a value already
// found (the first matching key wins); a value holds no ';' or '#' after a space or a tab
// (a comment starts there); a key behind a header of its section, with or without a
// comment after ']' or after its value, is found exactly when the section name holds no
// ']' (a header's name ends at its first ']'); behind another section's header, or behind
// a malformed header line below its own, it is not found; ParseIniBool agrees with its
// word list.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.hpp"
#include "IniParser.hpp"

namespace {

using VQ::Detail::FindIniValue;
using VQ::Detail::ParseIniBool;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The file rules as a model of their own: lines are cut first, then each one is classified
// from its trimmed form, and the open section is kept by name (lower case), not as a flag.
// `begin`/`end` are offsets into the text.
struct Span {
  std::size_t begin;
  std::size_t end;
};

Span TrimSpan(const std::string& text, Span span) {
  while (span.begin < span.end && (text[span.begin] == ' ' || text[span.begin] == '\t'))
    ++span.begin;
  while (span.end > span.begin && (text[span.end - 1] == ' ' || text[span.end - 1] == '\t'))
    --span.end;
  return span;
}

std::string LowerOf(const std::string& text, Span span) {
  return Lower(std::string_view(text).substr(span.begin, span.end - span.begin));
}

std::optional<Span> ModelFind(const std::string& text, std::string_view section,
                              std::string_view key) {
  std::vector<Span> lines;
  std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size()) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    std::size_t last = stop;
    if (last > start && text[last - 1] == '\r') --last;
    lines.push_back(TrimSpan(text, {start, last}));
    start = stop + 1;
  }
  const std::string wantedSection = Lower(section);
  const std::string wantedKey = Lower(key);
  std::optional<std::string> open;  // the section the lines below belong to, if any
  for (const Span line : lines) {
    if (line.begin == line.end) continue;
    const char first = text[line.begin];
    if (first == ';' || first == '#') continue;
    if (first == '[') {
      open.reset();
      std::size_t close = line.begin;
      while (close < line.end && text[close] != ']') ++close;
      if (close == line.end) continue;
      const Span after = TrimSpan(text, {close + 1, line.end});
      if (after.begin == after.end || text[after.begin] == ';' || text[after.begin] == '#') {
        open = LowerOf(text, TrimSpan(text, {line.begin + 1, close}));
      }
      continue;
    }
    if (open != wantedSection) continue;
    std::size_t equals = line.begin;
    while (equals < line.end && text[equals] != '=') ++equals;
    if (equals == line.end) continue;
    if (LowerOf(text, TrimSpan(text, {line.begin, equals})) == wantedKey) {
      // The value ends where a comment starts: at a ';' or '#' whose byte before, inside
      // the value, is a space or a tab.
      std::size_t end = equals + 1;
      bool afterBlank = false;
      for (; end < line.end; ++end) {
        const char c = text[end];
        if (afterBlank && (c == ';' || c == '#')) break;
        afterBlank = c == ' ' || c == '\t';
      }
      return TrimSpan(text, {equals + 1, end});
    }
  }
  return std::nullopt;
}

// The parser and the model agree on whether a value is found, and on where it lies.
void CheckAgainstModel(const std::string& text, std::string_view section, std::string_view key) {
  const std::optional<std::string_view> value = FindIniValue(text, section, key);
  const std::optional<Span> expected = ModelFind(text, section, key);
  FUZZ_CHECK(value.has_value() == expected.has_value());
  if (!value.has_value()) return;
  FUZZ_CHECK(static_cast<std::size_t>(value->data() - text.data()) == expected->begin);
  FUZZ_CHECK(value->size() == expected->end - expected->begin);
}

void CheckBool(std::string_view value) {
  const std::optional<bool> parsed = ParseIniBool(value);
  const std::string word = Lower(Trim(value));
  if (word == "true" || word == "yes" || word == "1") {
    FUZZ_CHECK(parsed == true);
  } else if (word == "false" || word == "no" || word == "0") {
    FUZZ_CHECK(parsed == false);
  } else {
    FUZZ_CHECK(!parsed.has_value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = FuzzSupport::SplitOnNul(data, size, 3);
  const std::string_view section = parts[0];
  const std::string_view key = parts[1];
  const std::string& text = parts[2];

  const std::optional<std::string_view> value = FindIniValue(text, section, key);
  CheckAgainstModel(text, section, key);
  CheckBool(parts[2]);
  if (value.has_value()) {
    FUZZ_CHECK(value->data() >= text.data() &&
               value->data() + value->size() <= text.data() + text.size());
    FUZZ_CHECK(value->find('\n') == std::string_view::npos);
    FUZZ_CHECK(Trim(*value) == *value);
    for (std::size_t at = 1; at < value->size(); ++at) {
      const char c = (*value)[at];
      const char before = (*value)[at - 1];
      FUZZ_CHECK(!((c == ';' || c == '#') && (before == ' ' || before == '\t')));
    }
    CheckBool(*value);
    // The first match wins: more lines after it change nothing.
    const std::string longer = text + "\n[" + std::string(section) + "]\n" + std::string(key) +
                               "=other\n";
    const std::optional<std::string_view> again = FindIniValue(longer, section, key);
    FUZZ_CHECK(again.has_value() && *again == *value);
    FUZZ_CHECK(again->data() - longer.data() == value->data() - text.data());
  }

  // Behind a header of its own the key is found (also with a comment after its value),
  // unless the name holds a ']' (a header's name ends at its first ']', and what follows
  // it there is no comment or another name); behind another header, or a malformed one
  // below its own, it is not.
  // Names are compared as given, against trimmed names in the text.
  const bool usableName = section.find_first_of("\r\n") == std::string_view::npos &&
                          Trim(section) == section;
  const bool usableKey = key.find_first_of("\r\n=") == std::string_view::npos && !key.empty() &&
                         Trim(key) == key && key.front() != ';' && key.front() != '#' &&
                         key.front() != '[';
  if (usableName && usableKey) {
    const bool nameable = section.find(']') == std::string_view::npos;
    const std::string header = "[" + std::string(section) + "]";
    const std::string line = std::string(key) + " = on \n";
    const std::string noted = std::string(key) + "=on ;note\n";
    const std::string hashed = std::string(key) + "=on\t#\n";
    for (const std::string& document :
         {header + "\n" + line, header + " ; note\n" + line, header + "#\n" + line,
          header + "\n" + noted, header + "\n" + hashed}) {
      const std::optional<std::string_view> found = FindIniValue(document, section, key);
      FUZZ_CHECK(found.has_value() == nameable);
      FUZZ_CHECK(!found.has_value() || *found == "on");
      CheckAgainstModel(document, section, key);
    }
    for (const std::string& document :
         {"[" + std::string(section) + "x]\n" + line, header + "\n" + header + " junk\n" + line,
          header + "\n[" + std::string(section) + "\n" + line}) {
      FUZZ_CHECK(!FindIniValue(document, section, key).has_value());
      CheckAgainstModel(document, section, key);
    }
  }
  return 0;
}
