// The preference file parser (VQ::Detail::FindIniValue, ParseIniBool) on arbitrary bytes.
//
// Input: SECTION 0x00 KEY 0x00 TEXT (the text may hold NULs). Checked per input: a found
// value lies inside the text, on one line, with no surrounding spaces or tabs, and no
// section or key line ends up in it; appending a line to the text never changes a value
// already found (the first matching key wins); the same text behind another section
// header is not found unless the names match; ParseIniBool agrees with its word list.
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
  CheckBool(parts[2]);
  if (value.has_value()) {
    FUZZ_CHECK(value->data() >= text.data() && value->data() + value->size() <= text.data() + text.size());
    FUZZ_CHECK(value->find('\n') == std::string_view::npos);
    FUZZ_CHECK(Trim(*value) == *value);
    CheckBool(*value);
    // The first match wins: more lines after it change nothing.
    const std::string longer = text + "\n[" + std::string(section) + "]\n" + std::string(key) + "=other\n";
    const std::optional<std::string_view> again = FindIniValue(longer, section, key);
    FUZZ_CHECK(again.has_value() && *again == *value);
    FUZZ_CHECK(again->data() - longer.data() == value->data() - text.data());
  }

  // Behind a header of its own the key is found; behind another header it is not.
  // Names are compared as given, against trimmed names in the text.
  const bool usableName = section.find_first_of("\r\n") == std::string_view::npos && Trim(section) == section;
  const bool usableKey = key.find_first_of("\r\n=") == std::string_view::npos && !key.empty() &&
                         Trim(key) == key && key.front() != ';' && key.front() != '#' && key.front() != '[';
  if (usableName && usableKey) {
    const std::string document = "[" + std::string(section) + "]\n" + std::string(key) + " = on \n";
    const std::optional<std::string_view> found = FindIniValue(document, section, key);
    FUZZ_CHECK(found.has_value() && *found == "on");
    const std::string other = "[" + std::string(section) + "x]\n" + std::string(key) + "=on\n";
    FUZZ_CHECK(!FindIniValue(other, section, key).has_value());
  }
  return 0;
}
