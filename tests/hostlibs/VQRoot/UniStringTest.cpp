#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#endif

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
  return static_cast<std::size_t>(std::count_if(
      log.begin(), log.end(), [](const MemoryEvent& e) { return e.kind == MemoryEvent::Allocate; }));
}

// A text of n units, all different from their neighbours.
std::u16string Text(std::size_t n) {
  std::u16string text;
  for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char16_t>(u'a' + i % 26));
  return text;
}

class UniStringTest : public ::testing::Test {
protected:
  void SetUp() override { liveAtStart_ = VQTesting::LiveBlockCount(); }
  void TearDown() override {
    VQTesting::NeverFailAllocations();
    EXPECT_EQ(VQTesting::LiveBlockCount(), liveAtStart_);
  }
  std::size_t liveAtStart_ = 0;
};

struct RoundTrip {
  const char* utf8;
  std::u16string_view utf16;
};

TEST_F(UniStringTest, ValidUtf8RoundTripsThroughUtf16) {
  const std::u16string longMixed = Text(40) + u"\u00e9\u20ac\U0001D11E";
  const RoundTrip cases[] = {
      {"", u""},
      {"plain ascii", u"plain ascii"},
      {"caf\xc3\xa9", u"caf\u00e9"},                       // 2-byte sequence
      {"\xe2\x82\xac 5", u"\u20ac 5"},                     // 3-byte sequence
      {"\xf0\x9d\x84\x9e", u"\U0001D11E"},                 // 4 bytes, a surrogate pair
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

TEST_F(UniStringTest, InvalidUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string_view utf16;
  } const cases[] = {
      {"\xff", u"\uFFFD"},
      {"a\xc3", u"a\uFFFD"},                  // truncated at the end
      {"\xe2\x82z", u"\uFFFDz"},              // incomplete sequence
      {"\xc0\xaf", u"\uFFFD"},                // overlong
      {"\xed\xa0\x80x", u"\uFFFDx"},          // an encoded surrogate
      {"\xf4\x90\x80\x80", u"\uFFFD"},        // above U+10FFFF
      {"\x80\x80" "ok", u"\uFFFD\uFFFDok"},   // stray continuation bytes
      {std::string(30, 'x') + "\xfe" + "\xc3\xa9", u"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\uFFFD\u00e9"},
  };
  for (const Case& c : cases) {
    const UniString s(c.utf8.c_str(), VQ_CHARCODE_UTF8);
    EXPECT_EQ(UnitsOf(s), Units(c.utf16)) << c.utf8;
    if (kSystemIsUtf8) {
      const UniString system(c.utf8.c_str(), VQ_CHARCODE_SYSTEM);
      EXPECT_EQ(system, s);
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
      {{0xDC00, 'a'}, "\xef\xbf\xbd" "a"},
      {{'a', 0xD83D, 'b'}, "a\xef\xbf\xbd" "b"},
      {{0xD83D, 0xD83D, 0xDE00}, "\xef\xbf\xbd\xf0\x9f\x98\x80"},
  };
  for (const auto& c : cases) {
    const UniString s = VQ::UniStringFromUnits(c.units.data(), static_cast<std::uint32_t>(c.units.size()));
    if (kSystemIsUtf8) {
      EXPECT_STREQ(
          s.ToCStr(0, VQ::kWholeRange, VQ_CHARCODE_SYSTEM, UniString::ReplaceInvalid).text,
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
      EXPECT_TRUE(VQ::IsEmpty(from));  // NOLINT: a moved-from string is left empty
      from = moved;                 // a moved-from string is usable again
      EXPECT_EQ(from, moved);

      UniString constructed(std::move(moved));
      EXPECT_EQ(UnitsOf(constructed), Units(b));
    }
  }
  UniString self = Make(Text(50));
  const UniString& alias = self;
  self = alias;
  EXPECT_EQ(UnitsOf(self), Units(Text(50)));
  self = std::move(self);  // NOLINT: self-move leaves the string intact
  EXPECT_EQ(UnitsOf(self), Units(Text(50)));
}

TEST_F(UniStringTest, RangesClampToTheString) {
  const UniString source = Make(u"abcdef");
  const struct {
    std::uint32_t start, range;
    std::u16string_view expected;
  } cases[] = {
      {0, VQ::kWholeRange, u"abcdef"}, {0, 0, u""},       {2, 3, u"cde"},
      {4, 100, u"ef"},                        {6, 1, u""},       {7, 1, u""},
      {0xFFFFFFFFu, VQ::kWholeRange, u""},     {5, VQ::kWholeRange, u"f"},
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
    EXPECT_EQ(UnitsOf(UniString(source, c.start, c.range)), Units(c.expected)) << c.start << "+" << c.range;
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
    EXPECT_EQ(UnitsOf(more), Units(u"\u00e9\U0001D11E" + Text(20) + u"-caf\u00e9-\u00e9\U0001D11E" + Text(20)));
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
    const UniString s = UniString::PrintfFwd("a %T b %T", longField.ToPrintf(), longField.ToPrintf());
    EXPECT_EQ(UnitsOf(s), Units(u"a " + Text(60) + u" b " + Text(60)));
  }
  EXPECT_EQ(AllocationsIn(VQTesting::StopMemoryRecording()), 1u);
}

TEST_F(UniStringTest, HashAgreesWithEquality) {
  const UniString a = Make(Text(40));
  const UniString b(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.GenerateHashValue(), b.GenerateHashValue());
  EXPECT_EQ(UniString("abc", VQ_CHARCODE_UTF8).GenerateHashValue(), Make(u"abc").GenerateHashValue());
  const std::u16string_view different[] = {u"", u"a", u"A", u"b", u"ab", u"ba", u"abc", u"abd", u"\u00e9"};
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
