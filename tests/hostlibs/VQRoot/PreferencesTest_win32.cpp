// The registry store of the Windows build: value types, names, faults.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "PreferencesTestSupport.hpp"
#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

// Text in the ANSI code page, as the module passes section and value names; empty when
// the code page cannot hold all of it.
std::string Ansi(const std::wstring& wide) {
  BOOL lost = FALSE;
  const int bytes = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr,
                                          0, nullptr, &lost);
  if (bytes <= 1 || lost) return std::string();
  std::string text(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, &text[0], bytes, nullptr,
                        nullptr);
  text.resize(static_cast<std::size_t>(bytes - 1));
  return text;
}

// The fixture's store is the registry here; the suite keeps the name it has always had.
using RegistryPreferencesTest = PreferenceTests::PreferencesTest;

TEST_F(RegistryPreferencesTest, ReadsADwordUnderTheCompanyKey) {
  const DWORD one = 1;
  const unsigned long long wide = 1;
  const wchar_t text[] = L"true";
  // Ones in every byte, so that any part of them read as a DWORD would be true.
  const unsigned char ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  const struct {
    const char* what;
    DWORD type;  // REG_NONE: no value at all
    const void* data;
    DWORD size;
    bool defaultValue;
    int result;
    bool value;
  } cases[] = {
      {"1", REG_DWORD, &one, sizeof one, false, 0, true},
      {"text", REG_SZ, text, sizeof text, false, 1, false},
      {"64-bit", REG_QWORD, &wide, sizeof wide, true, 1, true},
      {"4 bytes", REG_BINARY, &one, sizeof one, false, 1, false},
      {"none", REG_NONE, nullptr, 0, true, 1, true},
      // A DWORD is exactly four bytes: a shorter or longer one is malformed, absent.
      {"DWORD of 0 bytes", REG_DWORD, ones, 0, false, 1, false},
      {"DWORD of 1 byte", REG_DWORD, ones, 1, false, 1, false},
      {"DWORD of 2 bytes", REG_DWORD, ones, 2, false, 1, false},
      {"DWORD of 3 bytes", REG_DWORD, ones, 3, true, 1, true},
      {"DWORD of 5 bytes", REG_DWORD, ones, 5, false, 1, false},
      {"DWORD of 8 bytes", REG_DWORD, ones, 8, true, 1, true},
      {"4 bytes big-endian", REG_DWORD_BIG_ENDIAN, ones, 4, false, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClearBrannoc();
    if (c.type != REG_NONE) SetValue(L"RevitInOut", L"ShowODAAsserts", c.type, c.data, c.size);
    const Read read = ReadShowAsserts(c.defaultValue);
    EXPECT_TRUE(read.opened);
    EXPECT_EQ(read.result, c.result);
    EXPECT_EQ(read.value, c.value);
  }
  ClearBrannoc();
  for (const DWORD stored : {0u, 2u, 0xFFFFFFFFu}) {
    SetDword(L"RevitInOut", L"ShowODAAsserts", stored);
    const Read read = ReadShowAsserts(stored == 0);
    EXPECT_EQ(read.result, 0) << stored;
    EXPECT_EQ(read.value, stored != 0) << stored;
  }
  // Registry names ignore case, like the section and key names of the INI store.
  EXPECT_EQ(ReadBool("revitinout", "SHOWODAASSERTS", false).result, 0);
  EXPECT_EQ(ReadBool("Other", "ShowODAAsserts", false).result, 1);
  EXPECT_EQ(ReadBool("", "ShowODAAsserts", false).result, 1);
  EXPECT_EQ(ReadBool(nullptr, nullptr, true).value, true);
}

TEST_F(RegistryPreferencesTest, WithoutTheCompanyKeyTheStoreIsEmpty) {
  const Read read = ReadShowAsserts(true);
  EXPECT_TRUE(read.opened);
  EXPECT_EQ(read.result, 1);
  EXPECT_TRUE(read.value);
  // A key made while a root is open is seen by the next opening.
  VQPref::IRoot* root = VQPref::OpenRootKey(VQPref::UserDomain);
  ASSERT_NE(root, nullptr);
  SetDword(L"RevitInOut", L"ShowODAAsserts", 1);
  EXPECT_EQ(ReadShowAsserts(false).result, 0);
  VQPref::CloseRootKey(&root);
}

TEST_F(RegistryPreferencesTest, NamesBeyondAsciiArriveInTheAnsiCodePage) {
  const std::wstring section = L"R\u00e9vit\u00e0";
  const std::wstring name = L"Zeig\u00e9";
  const std::string ansiSection = Ansi(section);
  const std::string ansiName = Ansi(name);
  if (ansiSection.empty() || ansiName.empty()) GTEST_SKIP() << "the ANSI code page lacks them";
  ASSERT_NE(ansiSection, "Revita");  // no best-fit look-alike stands in for them
  SetDword(section, name, 1);
  const Read read = ReadBool(ansiSection.c_str(), ansiName.c_str(), false);
  EXPECT_EQ(read.result, 0);
  EXPECT_TRUE(read.value);
  // The same words in UTF-8 are other names.
  EXPECT_EQ(ReadBool("R\xc3\xa9vit\xc3\xa0", "Zeig\xc3\xa9", false).result, 1);
}

}  // namespace
