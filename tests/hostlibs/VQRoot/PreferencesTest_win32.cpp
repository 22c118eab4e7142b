// The registry store of the Windows build. Each test gives the process a private key in
// place of HKEY_CURRENT_USER (RegOverridePredefKey), so that nothing reaches the user's
// own settings, and removes it afterwards.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

std::wstring Widen(const char* ascii) { return std::wstring(ascii, ascii + std::strlen(ascii)); }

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

class RegistryPreferencesTest : public ::testing::Test {
protected:
  void SetUp() override {
    VQTesting::ResetPreferenceControl();
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    userKeyName_ = L"Software\\IOCommon tests\\" + std::to_wstring(::GetCurrentProcessId()) + L"\\" +
                   Widen(test->name());
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, userKeyName_.c_str(), 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &user_, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegOverridePredefKey(HKEY_CURRENT_USER, user_), ERROR_SUCCESS);
    live_ = VQTesting::LiveBlockCount();
  }
  void TearDown() override {
    VQTesting::NeverFailAllocations();
    EXPECT_EQ(VQTesting::LiveBlockCount(), live_);
    VQTesting::ResetPreferenceControl();
    ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (user_ != nullptr) ::RegCloseKey(user_);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\IOCommon tests");
  }

  // Sets a value below the stand-in for HKCU\Software\Brannoc.
  void SetValue(const std::wstring& section, const std::wstring& name, DWORD type,
                const void* data, DWORD size) {
    HKEY key = nullptr;
    const std::wstring path = L"Software\\Brannoc\\" + section;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(::RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
  }
  void SetDword(const std::wstring& section, const std::wstring& name, DWORD value) {
    SetValue(section, name, REG_DWORD, &value, sizeof value);
  }
  void ClearBrannoc() { ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Brannoc"); }

  struct Read {
    bool opened;
    int result;
    bool value;
  };
  static Read ReadBool(const char* section, const char* name, bool defaultValue) {
    VQPref::IRoot* root = VQPref::OpenRootKey(VQPref::UserDomain);
    if (root == nullptr) return {false, -1, defaultValue};
    bool value = !defaultValue;
    const int result = root->ReadBool(section, name, &value, defaultValue, 1);
    VQPref::CloseRootKey(&root);
    EXPECT_EQ(root, nullptr);
    return {true, result, value};
  }
  static Read ReadShowAsserts(bool defaultValue) {
    return ReadBool("RevitInOut", "ShowODAAsserts", defaultValue);
  }

private:
  std::wstring userKeyName_;
  HKEY user_ = nullptr;
  std::size_t live_ = 0;
};

TEST_F(RegistryPreferencesTest, ReadsADwordUnderTheCompanyKey) {
  const DWORD one = 1;
  const unsigned long long wide = 1;
  const wchar_t text[] = L"true";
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

TEST_F(RegistryPreferencesTest, InjectedFaultsReachRegistryRoots) {
  SetDword(L"RevitInOut", L"ShowODAAsserts", 1);
  VQTesting::FailReadBool(VQTesting::ReadBoolFault::OutOfMemory);
  VQPref::IRoot* root = VQPref::OpenRootKey(VQPref::UserDomain);
  ASSERT_NE(root, nullptr);
  bool value = false;
  EXPECT_THROW(root->ReadBool("RevitInOut", "ShowODAAsserts", &value, false, 1),
               VQ::OutOfMemoryException);
  EXPECT_FALSE(value);
  EXPECT_EQ(root->ReadBool("RevitInOut", "ShowODAAsserts", &value, false, 1), 0);
  EXPECT_TRUE(value);
  VQPref::CloseRootKey(&root);

  // A root that cannot be allocated leaves nothing open behind it.
  VQTesting::FailAllocationAfter(0);
  EXPECT_THROW(VQPref::OpenRootKey(VQPref::UserDomain), VQ::OutOfMemoryException);
  EXPECT_TRUE(ReadShowAsserts(false).value);
  EXPECT_EQ(VQTesting::OpenRootKeyCount(), 3u);
  EXPECT_EQ(VQTesting::CloseRootKeyCount(), 2u);
}

TEST_F(RegistryPreferencesTest, ConcurrentOpenReadCloseIsSafe) {
  SetDword(L"RevitInOut", L"ShowODAAsserts", 1);
  constexpr int kThreads = 32;
  std::vector<std::thread> threads;
  std::vector<int> seen(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&seen, t] {
      VQPref::IRoot* root = VQPref::OpenRootKey(VQPref::UserDomain);
      bool value = false;
      if (root != nullptr) root->ReadBool("RevitInOut", "ShowODAAsserts", &value, false, 1);
      VQPref::CloseRootKey(&root);
      seen[static_cast<std::size_t>(t)] = value ? 1 : 0;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int s : seen) EXPECT_EQ(s, 1);
  EXPECT_EQ(VQTesting::ReadBoolCalls().size(), std::size_t{kThreads});
}

}  // namespace
