#include "IniParser.hpp"

#include <algorithm>

namespace VQ::Detail {

namespace {

std::string_view Trim(std::string_view text) noexcept {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

char Lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The value without a comment after it: a ';' or '#' that follows a space or a tab starts
// one (as in libinih and Python's configparser); one inside a word belongs to the value.
std::string_view WithoutComment(std::string_view value) noexcept {
  for (std::size_t at = 1; at < value.size(); ++at) {
    const bool mark = value[at] == ';' || value[at] == '#';
    if (mark && (value[at - 1] == ' ' || value[at - 1] == '\t')) return value.substr(0, at);
  }
  return value;
}

bool SameName(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace

std::optional<std::string_view> FindIniValue(std::string_view text, std::string_view section,
                                             std::string_view key) noexcept {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  bool inSection = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      // Every header line ends the section above it, also one that is malformed: keys
      // below a header that names no section belong to none, never to the previous one.
      inSection = false;
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      const std::string_view rest = Trim(line.substr(close + 1));
      if (rest.empty() || rest.front() == ';' || rest.front() == '#') {
        inSection = SameName(Trim(line.substr(1, close - 1)), section);
      }
      continue;
    }
    if (!inSection) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (SameName(Trim(line.substr(0, equals)), key)) {
      return Trim(WithoutComment(line.substr(equals + 1)));
    }
  }
  return std::nullopt;
}

std::optional<bool> ParseIniBool(std::string_view value) noexcept {
  value = Trim(value);
  for (std::string_view yes : {"true", "yes", "1"}) {
    if (SameName(value, yes)) return true;
  }
  for (std::string_view no : {"false", "no", "0"}) {
    if (SameName(value, no)) return false;
  }
  return std::nullopt;
}

}  // namespace VQ::Detail
