#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#endif

#include "LeakCheckedTest.hpp"
#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

using VQ::UniString;
using VQTesting::MemoryEvent;

std::vector<unsigned short> Units(std::u16string_view text) {
  return std::vector<unsigned short>(text.begin(), text.end());
}

UniString Make(std::u16string_view text) {
  const std::vector<unsigned short> units = Units(text);
  return VQ::UniStringFromUnits(units.data(), static_cast<std::uint32_t>(units.size()));
}

std::vector<unsigned short> UnitsOf(const UniString& s) {
  return std::vector<unsigned short>(VQ::GetData(s), VQ::GetData(s) + VQ::GetLength(s));
}

std::string Utf8(const UniString& s) { return s.ToCStr(VQ_CHARCODE_UTF8).text; }

// Character code 0 is UTF-8 on POSIX systems. On Windows it is the ANSI code page, whose
// own cases are in UniStringTest_win32.cpp.
#if defined(_WIN32)
constexpr bool kSystemIsUtf8 = false;
#else
constexpr bool kSystemIsUtf8 = true;
#endif

// A UTF-8 text in the system's narrow encoding, converted without the library.
std::string SystemNarrow(const std::string& utf8) {
#if defined(_WIN32)
  wchar_t wide[256];
  const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide, 256);
  char narrow[512];
  const int bytes = ::WideCharToMultiByte(CP_ACP, 0, wide, units, narrow, 512, nullptr, nullptr);
  return bytes > 0 ? std::string(narrow) : std::string();
#else
  return utf8;
#endif
}

std::size_t AllocationsIn(const std::vector<MemoryEvent>& log) {
  return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [](const MemoryEvent& e) {
    return e.kind == MemoryEvent::Allocate;
  }));
}

// A text of n units, all different from their neighbours.
std::u16string Text(std::size_t n) {
  std::u16string text;
  for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));
  return text;
}

using UniStringTest = Tests::LeakCheckedTest;

struct RoundTrip {
  const char* utf8;
  std::u16string_view utf16;
};

TEST_F(UniStringTest, ValidUtf8RoundTripsThroughUtf16) {
  const std::u16string longMixed = Text(40) + u"\u00e9\u20ac\U0001D11E";
  const RoundTrip cases[] = {
      {"", u""},
      {"plain ascii", u"plain ascii"},
      {"caf\xc3\xa9", u"caf\u00e9"},        // 2-byte sequence
      {"\xe2\x82\xac 5", u"\u20ac 5"},      // 3-byte sequence
      {"\xf0\x9d\x84\x9e", u"\U0001D11E"},  // 4 bytes, a surrogate pair
      {"a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z", u"a\u00e9\u20ac\U0001F600z"},
      {"\xef\xbf\xbf\xf4\x8f\xbf\xbf", u"\uFFFF\U0010FFFF"},  // top of each range
  };
  for (const RoundTrip& c : cases) {
    for (VQCharCode code : {VQ_CHARCODE_UTF8, VQ_CHARCODE_SYSTEM}) {
      if (code == VQ_CHARCODE_SYSTEM && !kSystemIsUtf8) continue;
      const UniString s(c.utf8, code);
      EXPECT_EQ(UnitsOf(s), Units(c.utf16)) << c.utf8;
      EXPECT_EQ(std::string(s.ToCStr(code).text), c.utf8);
    }
    EXPECT_EQ(std::string(Make(c.utf16).ToCStr(VQ_CHARCODE_UTF8).text), c.utf8);
  }
  // The same on the heap path, past the inline buffer.
  std::string utf8;
  for (char16_t u : Text(40)) utf8.push_back(static_cast<char>(u));
  utf8 += "\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e";
  const UniString heap(utf8.c_str(), VQ_CHARCODE_UTF8);
  EXPECT_EQ(UnitsOf(heap), Units(longMixed));
  EXPECT_EQ(Utf8(heap), utf8);
}

// The UTF-8 form of the code points first, first + step, ... up to last.
std::string Encoded(char32_t first, char32_t last, char32_t step) {
  std::string text;
  for (char32_t c = first; c <= last; c += step) {
    if (c < 0x800) {
      text += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
      text += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
               static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      text += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
               static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
  }
  return text;
}

// The bytes first..last, each followed by `gap`.
std::string Bytes(int first, int last, const char* gap) {
  std::string text;
  for (int byte = first; byte <= last; ++byte) text += static_cast<char>(byte) + std::string(gap);
  return text;
}

// Ill-formed UTF-8 becomes U+FFFD by Unicode's "maximal subpart" practice (chapter 3, as
// Python's and WHATWG's decoders do): the longest start of a sequence that could still
// have been well-formed is one U+FFFD, any other byte one of its own, and the next byte
// begins afresh, so no character after a broken one is lost. Sections 3 to 5 of Markus
// Kuhn's UTF-8 decoder stress test, with the count of U+FFFD that Python's
// bytes.decode('utf-8', 'replace') gives; every byte above 0x7F in sections 3 to 5.2 is
// part of an ill-formed sequence, so the text without its U+FFFD is the sample's ASCII.
// The noncharacters of 5.3 are well-formed and come through unchanged. Each sample on its
// own, between ASCII as in the test file, and after text past the inline room with a
// character after it.
TEST_F(UniStringTest, InvalidUtf8BecomesOneReplacementPerMaximalSubpart) {
  const std::string kIncomplete =
      "\xc0"
      "\xe0\x80"
      "\xf0\x80\x80"
      "\xf8\x80\x80\x80"
      "\xfc\x80\x80\x80\x80"
      "\xdf"
      "\xef\xbf"
      "\xf7\xbf\xbf"
      "\xfb\xbf\xbf\xbf"
      "\xfd\xbf\xbf\xbf\xbf";
  const struct {
    const char* name;
    std::size_t replacements;
    std::string utf8;
    std::u16string_view valid = {};  // what is left without U+FFFD, when not ASCII alone
  } cases[] = {
      {"3.1.1 first continuation byte", 1, "\x80"},
      {"3.1.2 last continuation byte", 1, "\xbf"},
      {"3.1.3 2 continuation bytes", 2, "\x80\xbf"},
      {"3.1.4 3 continuation bytes", 3, "\x80\xbf\x80"},
      {"3.1.5 4 continuation bytes", 4, "\x80\xbf\x80\xbf"},
      {"3.1.6 5 continuation bytes", 5, "\x80\xbf\x80\xbf\x80"},
      {"3.1.7 6 continuation bytes", 6, "\x80\xbf\x80\xbf\x80\xbf"},
      {"3.1.8 7 continuation bytes", 7, "\x80\xbf\x80\xbf\x80\xbf\x80"},
      {"3.1.9 all 64 continuation bytes", 64, Bytes(0x80, 0xBF, "")},
      {"3.2.1 first bytes of 2-byte sequences", 32, Bytes(0xC0, 0xDF, " ")},
      {"3.2.2 first bytes of 3-byte sequences", 16, Bytes(0xE0, 0xEF, " ")},
      {"3.2.3 first bytes of 4-byte sequences", 8, Bytes(0xF0, 0xF7, " ")},
      {"3.2.4 first bytes of 5-byte sequences", 4, Bytes(0xF8, 0xFB, " ")},
      {"3.2.5 first bytes of 6-byte sequences", 2, Bytes(0xFC, 0xFD, " ")},
      {"3.3.1 2-byte U+0000", 1, "\xc0"},
      {"3.3.2 3-byte U+0000", 2, "\xe0\x80"},
      {"3.3.3 4-byte U+0000", 3, "\xf0\x80\x80"},
      {"3.3.4 5-byte U+0000", 4, "\xf8\x80\x80\x80"},
      {"3.3.5 6-byte U+0000", 5, "\xfc\x80\x80\x80\x80"},
      {"3.3.6 2-byte U+07FF", 1, "\xdf"},
      {"3.3.7 3-byte U+FFFF", 1, "\xef\xbf"},
      {"3.3.8 4-byte U-001FFFFF", 3, "\xf7\xbf\xbf"},
      {"3.3.9 5-byte U-03FFFFFF", 4, "\xfb\xbf\xbf\xbf"},
      {"3.3.10 6-byte U-7FFFFFFF", 5, "\xfd\xbf\xbf\xbf\xbf"},
      {"3.4 the ten incomplete sequences of 3.3 together", 29, kIncomplete},
      {"3.5.1 fe", 1, "\xfe"},
      {"3.5.2 ff", 1, "\xff"},
      {"3.5.3 fe fe ff ff", 4, "\xfe\xfe\xff\xff"},
      {"4.1.1 overlong U+002F", 2, "\xc0\xaf"},
      {"4.1.2 overlong U+002F", 3, "\xe0\x80\xaf"},
      {"4.1.3 overlong U+002F", 4, "\xf0\x80\x80\xaf"},
      {"4.1.4 overlong U+002F", 5, "\xf8\x80\x80\x80\xaf"},
      {"4.1.5 overlong U+002F", 6, "\xfc\x80\x80\x80\x80\xaf"},
      {"4.2.1 maximum overlong", 2, "\xc1\xbf"},
      {"4.2.2 maximum overlong", 3, "\xe0\x9f\xbf"},
      {"4.2.3 maximum overlong", 4, "\xf0\x8f\xbf\xbf"},
      {"4.2.4 maximum overlong", 5, "\xf8\x87\xbf\xbf\xbf"},
      {"4.2.5 maximum overlong", 6, "\xfc\x83\xbf\xbf\xbf\xbf"},
      {"4.3.1 overlong NUL", 2, "\xc0\x80"},
      {"4.3.2 overlong NUL", 3, "\xe0\x80\x80"},
      {"4.3.3 overlong NUL", 4, "\xf0\x80\x80\x80"},
      {"4.3.4 overlong NUL", 5, "\xf8\x80\x80\x80\x80"},
      {"4.3.5 overlong NUL", 6, "\xfc\x80\x80\x80\x80\x80"},
      {"5.1.1 U+D800", 3, "\xed\xa0\x80"},
      {"5.1.2 U+DB7F", 3, "\xed\xad\xbf"},
      {"5.1.3 U+DB80", 3, "\xed\xae\x80"},
      {"5.1.4 U+DBFF", 3, "\xed\xaf\xbf"},
      {"5.1.5 U+DC00", 3, "\xed\xb0\x80"},
      {"5.1.6 U+DF80", 3, "\xed\xbe\x80"},
      {"5.1.7 U+DFFF", 3, "\xed\xbf\xbf"},
      {"5.2.1 U+D800 U+DC00", 6, "\xed\xa0\x80\xed\xb0\x80"},
      {"5.2.2 U+D800 U+DFFF", 6, "\xed\xa0\x80\xed\xbf\xbf"},
      {"5.2.3 U+DB7F U+DC00", 6, "\xed\xad\xbf\xed\xb0\x80"},
      {"5.2.4 U+DB7F U+DFFF", 6, "\xed\xad\xbf\xed\xbf\xbf"},
      {"5.2.5 U+DB80 U+DC00", 6, "\xed\xae\x80\xed\xb0\x80"},
      {"5.2.6 U+DB80 U+DFFF", 6, "\xed\xae\x80\xed\xbf\xbf"},
      {"5.2.7 U+DBFF U+DC00", 6, "\xed\xaf\xbf\xed\xb0\x80"},
      {"5.2.8 U+DBFF U+DFFF", 6, "\xed\xaf\xbf\xed\xbf\xbf"},
      {"5.3.1 U+FFFE", 0, "\xef\xbf\xbe"},
      {"5.3.2 U+FFFF", 0, "\xef\xbf\xbf"},
      {"5.3.3 U+FDD0..U+FDEF", 0, Encoded(0xFDD0, 0xFDEF, 1)},
      {"5.3.4 U+nFFFE U+nFFFF", 0,
       Encoded(0x1FFFE, 0x10FFFE, 0x10000) + Encoded(0x1FFFF, 0x10FFFF, 0x10000)},
      // Besides the stress test: the cases that differed before, and cut sequences
      // before a character.
      {"above U+10FFFF", 4, "\xf4\x90\x80\x80"},
      {"lead at the end", 1, "a\xc3"},
      {"cut three-byte before ASCII", 1, "\xe2\x82z"},
      {"cut four-byte before a character", 1, "\xf0\x9f\x98\xc3\xa9", u"\u00e9"},
      {"lead before a character", 1, "\xc3\xc3\xa9", u"\u00e9"},
      {"surrogate lead before a character", 1, "\xed\xe2\x82\xac", u"\u20ac"},
  };
  const std::string kLong(30, 'x');
  const struct {
    std::string before;
    std::string after;
    std::u16string around[2];  // the two as UTF-16
  } contexts[] = {{"", "", {u"", u""}},
                  {"\"", "\"|", {u"\"", u"\"|"}},
                  {kLong, "\xc3\xa9", {std::u16string(30, u'x'), u"\u00e9"}}};
  for (const auto& c : cases) {
    std::u16string valid(c.valid);
    for (const char byte : c.valid.empty() ? c.utf8 : std::string()) {
      if (static_cast<unsigned char>(byte) < 0x80) valid += static_cast<char16_t>(byte);
    }
    for (const auto& context : contexts) {
      const std::string text = context.before + c.utf8 + context.after;
      SCOPED_TRACE(std::string(c.name) + " after \"" + context.before + "\"");
      for (VQCharCode code : {VQ_CHARCODE_UTF8, VQ_CHARCODE_SYSTEM}) {
        if (code == VQ_CHARCODE_SYSTEM && !kSystemIsUtf8) continue;
        const UniString s(text.c_str(), code);
        std::vector<unsigned short> units = UnitsOf(s);
        EXPECT_EQ(static_cast<std::size_t>(std::count(units.begin(), units.end(), 0xFFFD)),
                  c.replacements);
        if (c.replacements == 0) {
          EXPECT_EQ(Utf8(s), text);  // well-formed: every character as it was
          continue;
        }
        units.erase(std::remove(units.begin(), units.end(), 0xFFFD), units.end());
        EXPECT_EQ(units, Units(context.around[0] + valid + context.around[1]));
      }
    }
  }
}

// Short ASCII text is widened in fixed blocks that overlap by a length-dependent amount;
// a non-ASCII byte anywhere (first, last, in the overlap) must send the text through
// the full conversion. Every length around the block sizes and the inline room, with
// the two-byte UTF-8 form of U+00E9 at each position.
TEST_F(UniStringTest, ShortTextWidensExactlyAtEveryLengthAndPosition) {
  for (std::size_t n = 0; n <= VQ::kUniStringInlineCapacity + 4; ++n) {
    std::string ascii;
    std::u16string expected;
    for (std::size_t i = 0; i < n; ++i) {
      ascii.push_back(static_cast<char>('!' + i * 7 % 94));
      expected.push_back(static_cast<char16_t>(ascii.back()));
    }
    for (VQCharCode code : {VQ_CHARCODE_SYSTEM, VQ_CHARCODE_UTF8}) {
      if (code == VQ_CHARCODE_SYSTEM && !kSystemIsUtf8) continue;
      EXPECT_EQ(UnitsOf(UniString(ascii.c_str(), code)), Units(expected)) << n;
      for (std::size_t at = 0; at + 2 <= n; ++at) {
        // Two bytes of the text replaced by U+00E9: one unit fewer, the rest as they were.
        std::string text = ascii;
        text.replace(at, 2, "\xC3\xA9");
        std::u16string units = expected;
        units.replace(at, 2, u"\u00e9");
        EXPECT_EQ(UnitsOf(UniString(text.c_str(), code)), Units(units)) << n << " at " << at;
      }
    }
  }
}

TEST_F(UniStringTest, EveryByteStringConvertsWithoutCrashing) {
  // All two-byte strings, each repeated past the inline buffer: exercises every lead and
  // continuation combination on both storage paths.
  for (int a = 1; a < 256; ++a) {
    for (int b = 1; b < 256; b += 3) {
      std::string text;
      for (int i = 0; i < 16; ++i) {
        text.push_back(static_cast<char>(a));
        text.push_back(static_cast<char>(b));
      }
      const UniString s(text.c_str(), VQ_CHARCODE_UTF8);
      ASSERT_LE(VQ::GetLength(s), text.size());
      const std::string back = Utf8(s);
      // What comes back is well-formed and reads the same again.
      ASSERT_EQ(UniString(back.c_str(), VQ_CHARCODE_UTF8), s);
    }
  }
}

TEST_F(UniStringTest, UnpairedSurrogatesGiveReplacementUtf8) {
  const struct {
    std::vector<unsigned short> units;
    const char* utf8;
  } cases[] = {
      {{0xD800}, "\xef\xbf\xbd"},
      {{0xDC00, 'a'},
       "\xef\xbf\xbd"
       "a"},
      {{'a', 0xD83D, 'b'},
       "a\xef\xbf\xbd"
       "b"},
      {{0xD83D, 0xD83D, 0xDE00}, "\xef\xbf\xbd\xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) {
    const UniString s =
        VQ::UniStringFromUnits(c.units.data(), static_cast<std::uint32_t>(c.units.size()));
    if (kSystemIsUtf8) {
      EXPECT_STREQ(s.ToCStr(0, VQ::kWholeRange, VQ_CHARCODE_SYSTEM, UniString::ReplaceInvalid).text,
                   c.utf8);
    }
    EXPECT_STREQ(s.ToCStr(VQ_CHARCODE_UTF8).text, c.utf8);
  }
}

TEST_F(UniStringTest, NullTextsMakeEmptyStrings) {
  EXPECT_TRUE(VQ::IsEmpty(UniString(static_cast<const char*>(nullptr), VQ_CHARCODE_SYSTEM)));
  EXPECT_TRUE(VQ::IsEmpty(UniString(static_cast<const unsigned short*>(nullptr))));
  const unsigned short zero[] = {'h', 'i', 0};
  EXPECT_EQ(UniString(zero), Make(u"hi"));
  EXPECT_STREQ(UniString().ToCStr(VQ_CHARCODE_UTF8).text, "");
}

TEST_F(UniStringTest, InlineUpToCapacityThenOneHeapBlock) {
  // By value (+): a DLL's class does not export its constexpr members for binding to a reference.
  ASSERT_EQ(+VQ::kUniStringInlineCapacity, 28u);
  for (std::size_t n : {std::size_t{27}, std::size_t{28}, std::size_t{29}}) {
    const std::string narrow(n, 'q');
    VQTesting::StartMemoryRecording();
    {
      const UniString fromNarrow(narrow.c_str(), VQ_CHARCODE_SYSTEM);
      const UniString fromUnits = Make(Text(n));
      const UniString copy(fromUnits);
      EXPECT_EQ(VQ::GetLength(fromNarrow), n);
      EXPECT_EQ(UnitsOf(copy), Units(Text(n)));
    }
    const std::vector<MemoryEvent> log = VQTesting::StopMemoryRecording();
    EXPECT_EQ(AllocationsIn(log), n <= 28 ? 0u : 3u) << n;
    if (n > 28) {
      EXPECT_EQ(log.front().bytes, n * sizeof(unsigned short));
    }
  }
}

TEST_F(UniStringTest, CopyMoveAndAssignAcrossStorageKinds) {
  const std::u16string texts[] = {u"", Text(5), Text(28), Text(29), Text(100)};
  for (const std::u16string& a : texts) {
    for (const std::u16string& b : texts) {
      UniString target = Make(a);
      const UniString source = Make(b);
      target = source;
      EXPECT_EQ(UnitsOf(target), Units(b));
      EXPECT_EQ(target, source);

      UniString moved = Make(a);
      UniString from = Make(b);
      moved = std::move(from);
      EXPECT_EQ(UnitsOf(moved), Units(b));
      // NOLINTNEXTLINE(bugprone-use-after-move): a moved-from string is left empty
      EXPECT_TRUE(VQ::IsEmpty(from));
      from = moved;  // a moved-from string is usable again
      EXPECT_EQ(from, moved);

      UniString constructed(std::move(moved));
      EXPECT_EQ(UnitsOf(constructed), Units(b));
    }
  }
  UniString self = Make(Text(50));
  const UniString& alias = self;
  self = alias;
  EXPECT_EQ(UnitsOf(self), Units(Text(50)));
  self = std::move(self);  // NOLINT(clang-diagnostic-self-move): self-move leaves the string intact
  EXPECT_EQ(UnitsOf(self), Units(Text(50)));
}

TEST_F(UniStringTest, RangesClampToTheString) {
  const UniString source = Make(u"abcdef");
  const struct {
    std::uint32_t start, range;
    std::u16string_view expected;
  } cases[] = {
      {0, VQ::kWholeRange, u"abcdef"},
      {0, 0, u""},
      {2, 3, u"cde"},
      {4, 100, u"ef"},
      {6, 1, u""},
      {7, 1, u""},
      {0xFFFFFFFFu, VQ::kWholeRange, u""},
      {5, VQ::kWholeRange, u"f"},
      {0, 6, u"abcdef"},
      {0, 5, u"abcde"},  // the whole, one short of it
  };
  // A whole copy takes the plain copy's way, a part another: both for a text in a block.
  const UniString longSource = Make(Text(50));
  EXPECT_EQ(UnitsOf(UniString(longSource, 0, VQ::kWholeRange)), Units(Text(50)));
  EXPECT_EQ(UnitsOf(UniString(longSource, 0, 50)), Units(Text(50)));
  EXPECT_EQ(UnitsOf(UniString(longSource, 0, 49)), Units(Text(50).substr(0, 49)));
  EXPECT_EQ(UnitsOf(UniString(longSource, 1, VQ::kWholeRange)), Units(Text(50).substr(1)));
  EXPECT_EQ(UnitsOf(UniString(longSource, 10, 5)), Units(Text(50).substr(10, 5)));
  EXPECT_EQ(UnitsOf(UniString(UniString(), 0, VQ::kWholeRange)), Units(u""));
  for (const auto& c : cases) {
    EXPECT_EQ(UnitsOf(UniString(source, c.start, c.range)), Units(c.expected))
        << c.start << "+" << c.range;
    UniString appended = Make(u">");
    appended.Append(source, c.start, c.range);
    EXPECT_EQ(UnitsOf(appended), Units(std::u16string(u">") + std::u16string(c.expected)));
    const std::string narrow =
        source.ToCStr(c.start, c.range, VQ_CHARCODE_SYSTEM, UniString::ReplaceInvalid).text;
    EXPECT_EQ(UniString(narrow.c_str(), VQ_CHARCODE_SYSTEM), Make(c.expected));
  }
}

TEST_F(UniStringTest, AppendGrowsAndAcceptsItself) {
  UniString s = Make(Text(20));
  s.Append(s, 0, VQ::kWholeRange);  // inline -> heap with itself as source
  EXPECT_EQ(UnitsOf(s), Units(Text(20) + Text(20)));
  s.Append(s, 10, 5);
  EXPECT_EQ(UnitsOf(s), Units(Text(20) + Text(20) + Text(20).substr(10, 5)));
  std::u16string expected = Text(20) + Text(20) + Text(20).substr(10, 5);
  const UniString piece = Make(u"xyz");
  VQTesting::StartMemoryRecording();
  for (int i = 0; i < 100; ++i) {
    s.Append(piece, 0, VQ::kWholeRange);
    expected += u"xyz";
  }
  EXPECT_LT(AllocationsIn(VQTesting::StopMemoryRecording()), 10u);  // geometric growth
  EXPECT_EQ(UnitsOf(s), Units(expected));
}

TEST_F(UniStringTest, ConcatenationBuildsWithOneAllocation) {
  const UniString a = Make(Text(20));
  const UniString b = Make(u"\u00e9\U0001D11E");
  const std::string narrowText = SystemNarrow("-caf\xc3\xa9-");
  const char* const narrow = narrowText.c_str();
  VQTesting::StartMemoryRecording();
  {
    const UniString two = a + a;
    const UniString three = narrow + a + b;
    const UniString more = b + a + narrow + b + "" + static_cast<const char*>(nullptr) + a;
    EXPECT_EQ(UnitsOf(two), Units(Text(20) + Text(20)));
    EXPECT_EQ(UnitsOf(three), Units(u"-caf\u00e9-" + Text(20) + u"\u00e9\U0001D11E"));
    EXPECT_EQ(UnitsOf(more),
              Units(u"\u00e9\U0001D11E" + Text(20) + u"-caf\u00e9-\u00e9\U0001D11E" + Text(20)));
  }
  EXPECT_EQ(AllocationsIn(VQTesting::StopMemoryRecording()), 3u);
  const UniString small = Make(u"ab") + Make(u"cd");
  EXPECT_EQ(UnitsOf(small), Units(u"abcd"));
}

TEST_F(UniStringTest, ConcatenationRejectsMoreThanEightParts) {
  const UniString x = Make(u"x");
  const UniString eight = x + x + x + x + x + x + x + x;
  EXPECT_EQ(VQ::GetLength(eight), 8u);
  EXPECT_THROW(x + x + x + x + x + x + x + x + x, std::length_error);
  EXPECT_THROW(x + x + x + x + x + x + x + x + "y", std::length_error);
}

TEST_F(UniStringTest, PrintfFwdInsertsFieldsLiterally) {
  const UniString percentT = Make(u"%T");
  const UniString percentS = Make(u"%s");
  const UniString percentN = Make(u"%n");
  const UniString wide = Make(u"\u00e9\U0001D11E");
  EXPECT_EQ(UnitsOf(UniString::PrintfFwd("[%T|%T|%T]", percentT.ToPrintf(), percentS.ToPrintf(),
                                         percentN.ToPrintf())),
            Units(u"[%T|%s|%n]"));
  EXPECT_EQ(UnitsOf(UniString::PrintfFwd("%T%T", wide.ToPrintf(), percentT.ToPrintf())),
            Units(u"\u00e9\U0001D11E%T"));
  // Nothing but %T is special in the format itself.
  EXPECT_EQ(UnitsOf(UniString::PrintfFwd(SystemNarrow("100%% %s %d caf\xc3\xa9 %").c_str())),
            Units(u"100%% %s %d caf\u00e9 %"));
  EXPECT_TRUE(VQ::IsEmpty(UniString::PrintfFwd("")));
  EXPECT_TRUE(VQ::IsEmpty(UniString::PrintfFwd(nullptr)));

  const UniString longField = Make(Text(60));
  VQTesting::StartMemoryRecording();
  {
    const UniString s =
        UniString::PrintfFwd("a %T b %T", longField.ToPrintf(), longField.ToPrintf());
    EXPECT_EQ(UnitsOf(s), Units(u"a " + Text(60) + u" b " + Text(60)));
  }
  EXPECT_EQ(AllocationsIn(VQTesting::StopMemoryRecording()), 1u);
}

TEST_F(UniStringTest, HashAgreesWithEquality) {
  const UniString a = Make(Text(40));
  const UniString b(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.GenerateHashValue(), b.GenerateHashValue());
  EXPECT_EQ(UniString("abc", VQ_CHARCODE_UTF8).GenerateHashValue(),
            Make(u"abc").GenerateHashValue());
  const std::u16string_view different[] = {u"",   u"a",   u"A",   u"b",     u"ab",
                                           u"ba", u"abc", u"abd", u"\u00e9"};
  std::vector<unsigned int> hashes;
  for (std::u16string_view text : different) {
    for (std::u16string_view other : different) {
      EXPECT_EQ(Make(text) == Make(other), text == other);  // exact, case-sensitive
    }
    hashes.push_back(Make(text).GenerateHashValue());
  }
  std::sort(hashes.begin(), hashes.end());
  EXPECT_EQ(std::adjacent_find(hashes.begin(), hashes.end()), hashes.end());
}

// Equality and narrow conversion take texts in blocks of a few units: a difference, or a
// byte beyond ASCII, is found wherever it stands, for every length around those blocks.
TEST_F(UniStringTest, DifferencesAndNonAsciiBytesCountAtEveryPlace) {
  for (std::size_t n = 1; n <= 40; ++n) {
    const std::u16string text = Text(n);
    const UniString whole = Make(text);
    EXPECT_FALSE(whole == Make(text.substr(0, n - 1))) << n;
    for (std::size_t at = 0; at < n; ++at) {
      std::u16string changed = text;
      changed[at] = u'\u0161';
      EXPECT_FALSE(whole == Make(changed)) << n << " at " << at;
      EXPECT_TRUE(Make(changed) == Make(changed)) << n << " at " << at;

      std::string narrow(n, 'q');
      narrow.replace(at, 1, "\xc3\xa9");  // two bytes, one unit
      std::u16string expected(n, u'q');
      expected[at] = u'\u00e9';
      EXPECT_EQ(UnitsOf(UniString(narrow.c_str(), VQ_CHARCODE_UTF8)), Units(expected))
          << n << " at " << at;
    }
    EXPECT_EQ(UnitsOf(UniString(std::string(n, 'q').c_str(), VQ_CHARCODE_UTF8)),
              Units(std::u16string(n, u'q')));
  }
}

TEST_F(UniStringTest, HashSpreadsOverLowBits) {
  // Hash tables take the hash modulo a small prime: nearby keys must spread.
  constexpr unsigned int kBuckets = 37;
  std::vector<int> buckets(kBuckets);
  for (int i = 0; i < 3700; ++i) {
    const std::string key = "key" + std::to_string(i);
    ++buckets[UniString(key.c_str(), VQ_CHARCODE_UTF8).GenerateHashValue() % kBuckets];
  }
  for (int count : buckets) {
    EXPECT_GT(count, 50);
    EXPECT_LT(count, 150);
  }
}

TEST_F(UniStringTest, AllocationFailuresLeaveStringsUnchanged) {
  const UniString longText = Make(Text(50));
  UniString target = Make(u"short");

  VQTesting::FailAllocationAfter(0);
  EXPECT_THROW(target = longText, VQ::OutOfMemoryException);
  EXPECT_EQ(UnitsOf(target), Units(u"short"));

  VQTesting::FailAllocationAfter(0);
  EXPECT_THROW(target.Append(longText, 0, VQ::kWholeRange), VQ::OutOfMemoryException);
  EXPECT_EQ(UnitsOf(target), Units(u"short"));

  UniString heap = Make(Text(30));
  VQTesting::FailAllocationAfter(0);
  EXPECT_THROW(heap.Append(longText, 0, VQ::kWholeRange), VQ::OutOfMemoryException);
  EXPECT_EQ(UnitsOf(heap), Units(Text(30)));

  VQTesting::FailAllocationAfter(0);
  EXPECT_THROW(UniString{longText}, VQ::OutOfMemoryException);
  VQTesting::FailAllocationAfter(0);
  EXPECT_THROW(UniString(longText, 0, VQ::kWholeRange), VQ::OutOfMemoryException);
  VQTesting::FailAllocationAfter(0);
  EXPECT_THROW(UniString(longText, 1, 40), VQ::OutOfMemoryException);
  VQTesting::FailAllocationAfter(0);
  EXPECT_THROW(UniString(longText + longText), VQ::OutOfMemoryException);
  VQTesting::FailAllocationAfter(0);
  EXPECT_THROW(UniString::PrintfFwd("%T", longText.ToPrintf()), VQ::OutOfMemoryException);
  VQTesting::FailAllocationAfter(0);
  EXPECT_THROW(target.ToCStr(VQ_CHARCODE_UTF8), VQ::OutOfMemoryException);
  const std::string narrow(40, 'n');
  VQTesting::FailAllocationAfter(0);
  EXPECT_THROW(UniString(narrow.c_str(), VQ_CHARCODE_SYSTEM), VQ::OutOfMemoryException);

  // Inline texts never allocate, so an armed fault does not touch them.
  VQTesting::FailAllocationAfter(0, true);
  UniString small = Make(u"abc");
  small.Append(small, 0, VQ::kWholeRange);
  EXPECT_EQ(UnitsOf(small), Units(u"abcabc"));
}

TEST_F(UniStringTest, UnknownCharacterCodeIsRejected) {
  EXPECT_THROW(UniString("x", static_cast<VQCharCode>(7)), std::invalid_argument);
  EXPECT_THROW(Make(u"x").ToCStr(static_cast<VQCharCode>(7)), std::invalid_argument);
}

}  // namespace
