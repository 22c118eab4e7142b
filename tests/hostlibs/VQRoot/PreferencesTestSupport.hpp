// The fixture of the preference tests: the user's store of this platform, kept away from
// the user's own. On POSIX systems XDG_CONFIG_HOME and HOME point into the program's
// scratch folder for the test, and the store is the INI file there; on Windows the process
// gets a private key in place of HKEY_CURRENT_USER (RegOverridePredefKey), removed
// afterwards, and the store is the registry below it.
#pragma once

#include <gtest/gtest.h>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <sys/stat.h>
#endif

#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "LeakCheckedTest.hpp"
#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"
#include "hostlibs/HostTestSupport.hpp"

namespace PreferenceTests {

class PreferencesTest : public Tests::LeakCheckedTest {
protected:
  void SetUp() override {
    VQTesting::ResetPreferenceControl();
#if defined(_WIN32)
    const char* const test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    userKeyName_ = L"Software\\IOCommon tests\\" + std::to_wstring(::GetCurrentProcessId()) +
                   L"\\" + std::wstring(test, test + std::strlen(test));
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, userKeyName_.c_str(), 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &user_, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegOverridePredefKey(HKEY_CURRENT_USER, user_), ERROR_SUCCESS);
#else
    scratch_ = HostTests::ScratchFolder().string();
    config_.emplace("XDG_CONFIG_HOME", (scratch_ + "/config").c_str());
    home_.emplace("HOME", (scratch_ + "/home").c_str());
#endif
    LeakCheckedTest::SetUp();
  }
  void TearDown() override {
    VQTesting::ResetPreferenceControl();
#if defined(_WIN32)
    ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (user_ != nullptr) ::RegCloseKey(user_);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\IOCommon tests");
#else
    home_.reset();
    config_.reset();
#endif
    LeakCheckedTest::TearDown();
  }

  // ShowODAAsserts in RevitInOut as the user keeps it in the store.
  void StoreShowAsserts(bool value) {
#if defined(_WIN32)
    SetDword(L"RevitInOut", L"ShowODAAsserts", value ? 1 : 0);
#else
    WriteStore(std::string("[RevitInOut]\nShowODAAsserts=") + (value ? "yes" : "no") + "\n");
#endif
  }

  // ReadBool through a freshly opened user root.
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

#if defined(_WIN32)
  // Sets a value below the stand-in for HKCU\Software\Brannoc.
  void SetValue(const std::wstring& section, const std::wstring& name, DWORD type, const void* data,
                DWORD size) {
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
#else
  // Writes the store file under `base` (the config folder unless given).
  void WriteStore(const std::string& text, const std::string& base = {}) {
    const std::string config = base.empty() ? scratch_ + "/config" : base;
    ::mkdir(config.c_str(), 0700);
    ::mkdir((config + "/Brannoc").c_str(), 0700);
    std::ofstream(config + "/Brannoc/Preferences.ini", std::ios::binary) << text;
  }

  std::string scratch_;
#endif

private:
#if defined(_WIN32)
  std::wstring userKeyName_;
  HKEY user_ = nullptr;
#else
  std::optional<HostTests::ScopedVariable> config_, home_;
#endif
};

}  // namespace PreferenceTests
