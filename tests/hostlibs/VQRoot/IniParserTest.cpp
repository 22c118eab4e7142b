/*
 * Table-driven checks of the two parsing helpers: FindIniValue looks up a key of a section in a
 * whole INI text, and ParseIniBool turns a word into a boolean. Both answer with an optional, so
 * "not there" or "not a boolean" stays apart from an empty value or false.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "IniParser.hpp"

namespace {

using VQ::Detail::FindIniValue;
using VQ::Detail::ParseIniBool;

// Names match whole and regardless of case: "[ s ]" answers to "S", "[Sx]" does not. A value runs
// from the first '=' to a comment mark that follows white space, then loses its outer blanks: "k=a
// b ;c" gives "a b", while "k=;x" keeps ";x" because nothing blank precedes the mark.
TEST(IniParserTest, FindsValuesByTheFileRules) {
  const struct {
    const char* text;
    const char* section;
    const char* key;
    // nullopt means the key was not found in that section; "" means it is there with nothing after
    // the '='.
    std::optional<std::string> expected;
  } cases[] = {
      {"[RevitInOut]\nShowODAAsserts=true\n", "RevitInOut", "ShowODAAsserts", "true"},
      {"[RevitInOut]\r\nShowODAAsserts = yes \r\n", "RevitInOut", "ShowODAAsserts", "yes"},
      {"\xEF\xBB\xBF[S]\nk=1", "S", "k", "1"},                    // BOM, no final newline
      {"  [ s ]  \n\tK\t=\tv\t\n", "S", "k", "v"},                // case, blanks
      {"k=outside\n[S]\nk=inside\n", "S", "k", "inside"},         // key before any section
      {"[A]\nk=a\n[S]\nk=first\nk=second\n", "S", "k", "first"},  // first wins
      {"[S]\n; k=commented\n# k=too\nk=real\n", "S", "k", "real"},
      {"[S]\nkey=\n", "S", "key", ""},
      {"[S]\nk=a=b\n", "S", "k", "a=b"},  // split at the first '='
      {"[S]\nnot a pair\nk=v\n", "S", "k", "v"},
      {"[S]\nk=v\n[T]\n", "T", "k", std::nullopt},
      {"[S]\nk=v\n", "S", "other", std::nullopt},
      {"[Sx]\nk=v\n", "S", "k", std::nullopt},
      {"[S\nk=v\n", "S", "k", std::nullopt},  // broken header
      // A header line always ends the section above it: a malformed one opens none.
      {"[RevitInOut]\n[Other] junk\nShowODAAsserts=true\n", "RevitInOut", "ShowODAAsserts",
       std::nullopt},
      {"[RevitInOut]\n[Other] junk\nShowODAAsserts=true\n", "Other", "ShowODAAsserts",
       std::nullopt},
      {"[S]\n[T\nk=v\n", "S", "k", std::nullopt},
      {"[S]\n[T]]\nk=v\n", "S", "k", std::nullopt},
      {"[S]\n[T]]\nk=v\n", "T", "k", std::nullopt},
      // A comment may follow the header.
      {"[RevitInOut]\n[Other] ; note\nShowODAAsserts=true\n", "RevitInOut", "ShowODAAsserts",
       std::nullopt},
      {"[RevitInOut]\n[Other] ; note\nShowODAAsserts=true\n", "Other", "ShowODAAsserts", "true"},
      {"[S]# note\nk=v\n", "S", "k", "v"},
      // A comment after a value starts at a ';' or '#' after white space.
      {"[RevitInOut]\nShowODAAsserts=true ; show them\n", "RevitInOut", "ShowODAAsserts", "true"},
      {"[S]\nk = 1\t# note ; more\n", "S", "k", "1"},
      {"[S]\nk=v ;\r\n", "S", "k", "v"},
      {"[S]\nk= ; only a comment\n", "S", "k", ""},
      {"[S]\nk=a;b#c\n", "S", "k", "a;b#c"},  // inside a word
      {"[S]\nk=;x\n", "S", "k", ";x"},
      {"[S]\nk=a b ;c\n", "S", "k", "a b"},
      {"", "S", "k", std::nullopt},
      {"[S]\nk", "S", "k", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<std::string_view> found = FindIniValue(c.text, c.section, c.key);
    // Presence is compared first, so a wrongly missing or wrongly found value fails here, and the
    // contents are read only when both sides have one.
    EXPECT_EQ(found.has_value(), c.expected.has_value()) << c.text;
    if (found && c.expected) {
      EXPECT_EQ(std::string(*found), *c.expected) << c.text;
    }
  }
}

// Case and outer blanks are ignored, but the rest must be one of the known words: " yes\t" is
// true, "truee" and "t rue" are nothing. Numbers are not read as zero or non-zero, so "2" has no
// boolean value.
TEST(IniParserTest, ReadsBooleanWords) {
  const struct {
    const char* text;
    std::optional<bool> expected;
  } cases[] = {
      {"true", true},         {"TRUE", true},      {" yes\t", true},        {"1", true},
      {"Yes", true},          {"false", false},    {"No", false},           {"0", false},
      {"", std::nullopt},     {"2", std::nullopt}, {"truee", std::nullopt}, {"on", std::nullopt},
      {"t rue", std::nullopt}};
  // Comparing the optionals directly keeps an unknown word distinct from false.
  for (const auto& c : cases) EXPECT_EQ(ParseIniBool(c.text), c.expected) << c.text;
}

}  // namespace
