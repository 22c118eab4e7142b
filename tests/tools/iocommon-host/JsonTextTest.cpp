/*
 * Checks Driver::JsonString byte by byte and Driver::JsonObject as a whole. A table pairs raw
 * bytes with the exact JSON text expected, quotes included, and one parameterised test runs once
 * per row. A separate test chains the Add overloads and compares the finished text, so it fixes
 * member order, separators and nesting together.
 */
#include "JsonText.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Rows whose bytes hold a NUL must build the std::string with an explicit length, because
// construction from a bare literal would stop at the first NUL.
struct EscapeCase {
  const char* name;
  std::string bytes;
  std::string json;
};

// Ill-formed UTF-8 follows the "maximal subpart" practice: each maximal prefix of a
// sequence that could have begun a well-formed one becomes one U+FFFD, every other byte
// one of its own (the results Python's errors="replace" gives).
const EscapeCase kEscapeCases[] = {
    {"empty", "", R"j("")j"},
    {"plain ASCII", "idx < localIds.size()", R"j("idx < localIds.size()")j"},
    {"quote and backslash", "C:\\ODA\\\"x\"", R"j("C:\\ODA\\\"x\"")j"},
    {"named controls", "\b\f\n\r\t", R"j("\b\f\n\r\t")j"},
    {"other controls", std::string("\x01\x1f\x7f", 3), R"j("\u0001\u001f\u007f")j"},
    {"NUL kept", std::string("a\0b", 3), R"j("a\u0000b")j"},
    {"well-formed kept as it is",
     "Donn\xc3\xa9"
     "es \xe6\x97\xa5 \xf0\x9f\x98\x80",
     "\"Donn\xc3\xa9"
     "es \xe6\x97\xa5 \xf0\x9f\x98\x80\""},
    {"largest code point", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
    {"lone Latin-1 byte", "caf\xe9", R"j("caf\ufffd")j"},
    {"lone continuation bytes", "\x80\xbf", R"j("\ufffd\ufffd")j"},
    {"lead at the end", "a\xc3", R"j("a\ufffd")j"},
    {"truncated three-byte",
     "\xe6\x97"
     "A",
     R"j("\ufffdA")j"},
    {"truncated four-byte",
     "\xf0\x9f\x98"
     "A",
     R"j("\ufffdA")j"},
    {"overlong two-byte", "\xc0\xaf", R"j("\ufffd\ufffd")j"},
    {"overlong three-byte", "\xe0\x80\xaf", R"j("\ufffd\ufffd\ufffd")j"},
    {"surrogate", "\xed\xa0\x80", R"j("\ufffd\ufffd\ufffd")j"},
    {"above U+10FFFF", "\xf4\x90\x80\x80", R"j("\ufffd\ufffd\ufffd\ufffd")j"},
    {"never a lead", "\xf5\xff", R"j("\ufffd\ufffd")j"},
    {"good after bad",
     "\xc3"
     "\xc3\xa9",
     "\"\\ufffd\xc3\xa9\""},
};

class JsonEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonEscapeTest, KeepsWellFormedTextAndReplacesEveryIllFormedPart) {
  EXPECT_EQ(Driver::JsonString(GetParam().bytes), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonEscapeTest, ::testing::ValuesIn(kEscapeCases),
                         [](const ::testing::TestParamInfo<EscapeCase>& param) {
                           // GoogleTest wants unique names of ASCII letters, digits and
                           // underscores. Anything but a letter, digits included, becomes an
                           // underscore here: "lone Latin-1 byte" gives "lone_Latin___byte". Two
                           // rows whose names differ only in digits or punctuation would therefore
                           // collide.
                           std::string name;
                           for (const char c : std::string(param.param.name)) {
                             name += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? c : '_';
                           }
                           return name;
                         });

TEST(JsonObjectTest, MembersInOrderWithNullForNoValue) {
  Driver::JsonObject inner;
  inner.Add("found", true).Add("read", false);
  Driver::JsonObject object;
  // Each value is typed to pick one overload. 4294967295 does not fit a signed 32-bit integer, so
  // it shows that numbers keep 64 bits, and the lone 0xff shows that list elements are escaped
  // too.
  object.Add("text", "a\"b")
      .Add("set", std::optional<std::string>("x"))
      .Add("unset", std::optional<std::string>())
      .Add("number", std::int64_t{-4})
      .Add("big", std::int64_t{4294967295})
      .Add("list", std::vector<std::string>{"E", "\xff"})
      .Add("empty", std::vector<std::string>{})
      .Add("inner", inner)
      .Add("objects", std::vector<Driver::JsonObject>{inner, Driver::JsonObject()})
      .Add("none", std::vector<Driver::JsonObject>{});
  EXPECT_EQ(object.Text(),
            R"j({"text":"a\"b","set":"x","unset":null,"number":-4,"big":4294967295,)j"
            R"j("list":["E","\ufffd"],"empty":[],"inner":{"found":true,"read":false},)j"
            R"j("objects":[{"found":true,"read":false},{}],"none":[]})j");
  // With no members the braces still appear, so the result stays valid JSON.
  EXPECT_EQ(Driver::JsonObject().Text(), "{}");
}

}  // namespace
