// Small helpers shared by the host library tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#if defined(_WIN32)
#  include <windows.h>
#endif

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

// A UTF-8 text in the system's narrow encoding (character code 0), converted without the
// library under test: UTF-8 itself on POSIX systems, the ANSI code page on Windows (where a
// character it lacks becomes '?').
inline std::string SystemNarrow(const std::string& utf8) {
#if defined(_WIN32)
  if (utf8.empty()) return utf8;
  const int length = static_cast<int>(utf8.size());
  const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, &wide[0], units);
  const int bytes =
      ::WideCharToMultiByte(CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide.data(), units, &narrow[0], bytes, nullptr, nullptr);
  return narrow;
#else
  return utf8;
#endif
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
  const std::filesystem::path folder = std::filesystem::path(base != nullptr ? base : "test-tmp") /
                                       name;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder);
  return folder;
}

// Sets (or, with null, removes) an environment variable for the lifetime of the object.
class ScopedVariable {
public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* previous = std::getenv(name);
    if (previous != nullptr) previous_ = previous;
    Set(value);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable() { Set(previous_ ? previous_->c_str() : nullptr); }

private:
  void Set(const char* value) {
#if defined(_WIN32)
    _putenv_s(name_.c_str(), value != nullptr ? value : "");
#else
    if (value != nullptr) {
      ::setenv(name_.c_str(), value, 1);
    } else {
      ::unsetenv(name_.c_str());
    }
#endif
  }
  std::string name_;
  std::optional<std::string> previous_;
};

// Every entry below `root`, as paths relative to it ('/'-separated).
inline std::set<std::string> ListTree(const std::filesystem::path& root) {
  std::set<std::string> entries;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error)) {
    entries.insert(it->path().lexically_relative(root).generic_string());
  }
  return entries;
}

}  // namespace HostTests
