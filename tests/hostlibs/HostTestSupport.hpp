// Small helpers shared by the host library tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "host/VQRoot.hpp"

namespace HostTests {

// The code units of a UTF-8 text, as the library under test is expected to hold them.
inline VQ::UniString Utf16(const std::string& utf8) {
  return VQ::UniString(utf8.c_str(), VQ_CHARCODE_UTF8);
}

inline std::string Utf8(const VQ::UniString& text) {
  const VQ::UniString::CStr narrow = text.ToCStr(VQ_CHARCODE_UTF8);
  return narrow.text != nullptr ? std::string(narrow.text) : std::string();
}

// A '/'-separated path spelled with the platform's separator.
inline std::string Native(std::string path) {
#if defined(_WIN32)
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
#endif
  return path;
}

// A fresh, empty folder under the program's scratch folder, named after the running test.
inline std::filesystem::path ScratchFolder() {
  const char* base = std::getenv("IOCOMMON_TEST_TMP");
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const std::filesystem::path folder =
      std::filesystem::path(base != nullptr ? base : "test-tmp") / name;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace HostTests
