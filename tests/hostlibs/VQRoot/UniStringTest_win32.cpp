// Character code 0 on Windows: the ANSI code page, through the system's own conversions.
// A character the code page lacks becomes its default character, never a look-alike.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "LeakCheckedTest.hpp"
#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

using VQ::UniString;

std::vector<unsigned short> UnitsOf(const UniString& s) {
  return std::vector<unsigned short>(VQ::GetData(s), VQ::GetData(s) + VQ::GetLength(s));
}

std::vector<unsigned short> UnitsOf(const std::wstring& s) {
  return std::vector<unsigned short>(s.begin(), s.end());
}

UniString Make(const std::wstring& text) {
  const std::vector<unsigned short> units = UnitsOf(text);
  return VQ::UniStringFromUnits(units.data(), static_cast<std::uint32_t>(units.size()));
}

// The ANSI form of a text by the system, or empty when the code page cannot hold all of it.
std::string Ansi(const std::wstring& wide) {
  BOOL lost = FALSE;
  const int length = static_cast<int>(wide.size());
  const int bytes = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                                          nullptr, 0, nullptr, &lost);
  if (bytes <= 0 || lost) return std::string();
  std::string text(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, &text[0], bytes, nullptr,
                        nullptr);
  return text;
}

class AnsiTextTest : public Tests::LeakCheckedTest {
protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    if (::GetACP() == CP_UTF8) GTEST_SKIP() << "the ANSI code page is UTF-8 here";
  }
};

TEST_F(AnsiTextTest, RoundTripsWhatTheCodePageHolds) {
  const std::wstring shortText = L"caf\u00e9 \u00fc\u00df";
  const std::wstring longText = std::wstring(40, L'x') + shortText + std::wstring(40, L'y');
  for (const std::wstring& wide : {shortText, longText}) {
    const std::string ansi = Ansi(wide);
    if (ansi.empty()) GTEST_SKIP() << "the ANSI code page lacks these letters";
    ASSERT_NE(ansi.find('\xe9'), std::string::npos) << "code page 1252 expected under Wine";
    const UniString fromAnsi(ansi.c_str(), VQ_CHARCODE_SYSTEM);
    EXPECT_EQ(UnitsOf(fromAnsi), UnitsOf(wide));
    EXPECT_EQ(std::string(fromAnsi.ToCStr(VQ_CHARCODE_SYSTEM).text), ansi);
    // Code 99 stays UTF-8: the same string's two narrow forms differ.
    EXPECT_NE(std::string(fromAnsi.ToCStr(VQ_CHARCODE_UTF8).text), ansi);
    EXPECT_EQ(UniString(fromAnsi.ToCStr(VQ_CHARCODE_UTF8).text, VQ_CHARCODE_UTF8), fromAnsi);
  }
}

TEST_F(AnsiTextTest, LookAlikesOfSeparatorsNeverBecomeSeparators) {
  // Fullwidth solidus and reverse solidus, division slash, set minus, fraction slash: a
  // best-fit mapping would turn each into '/' or '\'.
  const UniString text = Make(L"a\uff0fb\uff3cc\u2215d\u2216e\u2044f");
  const std::string narrow = text.ToCStr(VQ_CHARCODE_SYSTEM).text;
  EXPECT_EQ(narrow.find('/'), std::string::npos) << narrow;
  EXPECT_EQ(narrow.find('\\'), std::string::npos) << narrow;
  EXPECT_EQ(narrow.size(), 11u) << narrow;  // one default character each
  const std::string range =
      text.ToCStr(0, VQ::kWholeRange, VQ_CHARCODE_SYSTEM, UniString::ReplaceInvalid).text;
  EXPECT_EQ(range, narrow);
}

TEST_F(AnsiTextTest, WhatTheCodePageLacksBecomesOneDefaultCharacterEach) {
  const std::wstring wide = L"x\u65e5\U0001F4C1y";
  const std::string narrow = Make(wide).ToCStr(VQ_CHARCODE_SYSTEM).text;
  if (!Ansi(L"\u65e5").empty()) GTEST_SKIP() << "this code page holds CJK ideographs";
  EXPECT_EQ(narrow.front(), 'x');
  EXPECT_EQ(narrow.back(), 'y');
  EXPECT_LE(narrow.size(), 5u) << narrow;  // a surrogate pair is one or two of them
  // Unpaired surrogates too; their UTF-8 form is U+FFFD.
  const unsigned short lone[] = {'a', 0xD800, 'b'};
  const UniString unpaired = VQ::UniStringFromUnits(lone, 3);
  EXPECT_EQ(std::string(unpaired.ToCStr(VQ_CHARCODE_SYSTEM).text).size(), 3u);
  EXPECT_STREQ(unpaired.ToCStr(VQ_CHARCODE_UTF8).text,
               "a\xef\xbf\xbd"
               "b");
}

TEST_F(AnsiTextTest, ConcatenationAndPrintfTakeAnsiText) {
  const std::string ansi = Ansi(L"-caf\u00e9-");
  if (ansi.empty()) GTEST_SKIP() << "the ANSI code page lacks these letters";
  const UniString tail = Make(L"\u65e5");
  EXPECT_EQ(UnitsOf(UniString(ansi.c_str() + tail)), UnitsOf(std::wstring(L"-caf\u00e9-\u65e5")));
  EXPECT_EQ(UnitsOf(UniString::PrintfFwd((ansi + "%T").c_str(), tail.ToPrintf())),
            UnitsOf(std::wstring(L"-caf\u00e9-\u65e5")));
}

}  // namespace
