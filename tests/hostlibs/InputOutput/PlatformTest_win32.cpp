// The Windows side of the file-system library: paths reach the system through the wide
// functions, the two special locations come from the system, created folders grant only
// the current user, and the write check leaves nothing behind.
#include <windows.h>

#include <aclapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "InputOutputTesting.hpp"
#include "host/InputOutput.hpp"
#include "hostlibs/HostTestSupport.hpp"

namespace {

namespace fs = std::filesystem;
using HostTests::Utf8;

std::string Utf8Of(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                          nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &text[0], bytes,
                        nullptr, nullptr);
  return text;
}

// Sets (or, with null, removes) an environment variable as UTF-16 for one test.
class ScopedWideVariable {
public:
  ScopedWideVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
    std::vector<wchar_t> buffer(32768);
    const DWORD length = ::GetEnvironmentVariableW(name, buffer.data(), 32768);
    if (length > 0 && length < 32768) previous_ = std::wstring(buffer.data(), length);
    ::SetEnvironmentVariableW(name, value);
  }
  ScopedWideVariable(const ScopedWideVariable&) = delete;
  ScopedWideVariable& operator=(const ScopedWideVariable&) = delete;
  ~ScopedWideVariable() {
    ::SetEnvironmentVariableW(name_.c_str(), previous_ ? previous_->c_str() : nullptr);
  }

private:
  std::wstring name_;
  std::optional<std::wstring> previous_;
};

IO::Location Special(IO::FileSystem::SpecLocId id) {
  IO::Location location;
  EXPECT_EQ(IO::fileSystem.GetSpecialLocation(id, &location), 0);
  return location;
}

std::string PathOf(const IO::Location& location) {
  IO::CString<256> buffer;
  buffer.inlineBuffer[0] = '\0';
  buffer.heapBlock = nullptr;
  buffer.valid = 1;
  EXPECT_EQ(location.ToPath(&buffer, VQ_CHARCODE_UTF8), 0);
  const std::string text = buffer.GetText() != nullptr ? buffer.GetText() : "";
  if (buffer.heapBlock != nullptr) BMKillPtr(&buffer.heapBlock);
  return text;
}

// Characters beyond every ANSI code page: a Latin letter, two CJK ideographs and a
// character outside the Basic Multilingual Plane (a surrogate pair).
const wchar_t kWideName[] = L"Donn\u00e9es \u65e5\u672c \U0001F4C1";
const char kUtf8Name[] =
    "Donn\xc3\xa9"
    "es \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x81";

TEST(WindowsFileSystemTest, ExecutableFileIsTheRunningProgram) {
  const ScopedWideVariable unset(L"IO_SPECIAL_LOCATION_3", nullptr);
  std::vector<wchar_t> self(32768);
  const DWORD length = ::GetModuleFileNameW(nullptr, self.data(), 32768);
  ASSERT_GT(length, 0u);
  const IO::Location location = Special(IO::FileSystem::ExecutableFile);
  EXPECT_EQ(Utf8(IO::GetPathText(location)), Utf8Of(std::wstring(self.data(), length)));
  EXPECT_EQ(PathOf(location), Utf8Of(std::wstring(self.data(), length)));
}

TEST(WindowsFileSystemTest, UserDataFolderIsTheLocalAppDataKnownFolder) {
  const ScopedWideVariable unset(L"IO_SPECIAL_LOCATION_17", nullptr);
  // Not the variable of the same name: the known folder is what the system says.
  const ScopedWideVariable misleading(L"LOCALAPPDATA", L"C:\\elsewhere");
  PWSTR folder = nullptr;
  ASSERT_EQ(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder), S_OK);
  const std::wstring expected(folder);
  ::CoTaskMemFree(folder);
  EXPECT_EQ(Utf8(IO::GetPathText(Special(IO::FileSystem::UserDataFolder))), Utf8Of(expected));
}

TEST(WindowsFileSystemTest, OverridesAreReadAsUtf16) {
  const std::wstring program = std::wstring(L"C:\\") + kWideName + L"\\bin/host.exe";
  const std::wstring data = std::wstring(L"\\\\server\\share\\") + kWideName;
  const ScopedWideVariable exe(L"IO_SPECIAL_LOCATION_3", program.c_str());
  const ScopedWideVariable folder(L"IO_SPECIAL_LOCATION_17", data.c_str());
  const std::string name = kUtf8Name;
  EXPECT_EQ(PathOf(Special(IO::FileSystem::ExecutableFile)), "C:\\" + name + "\\bin\\host.exe");
  EXPECT_EQ(PathOf(Special(IO::FileSystem::UserDataFolder)), "\\\\server\\share\\" + name);
}

// A name with an unpaired surrogate is a valid Windows name, but no UTF-8 text spells it:
// the path handed on would name another folder than the one made. Such a source makes
// the location unusable, and nothing is made.
TEST(WindowsFileSystemTest, SourcesWithUnpairedSurrogatesAreUnusable) {
  const fs::path scratch = HostTests::ScratchFolder();
  for (const wchar_t* name : {L"caf\xD800", L"\xDC00x", L"x\xD83D"}) {
    const std::wstring data = scratch.wstring() + L"\\" + name;
    const ScopedWideVariable folder(L"IO_SPECIAL_LOCATION_17", data.c_str());
    const ScopedWideVariable exe(L"IO_SPECIAL_LOCATION_3", (data + L"\\host.exe").c_str());
    for (const IO::FileSystem::SpecLocId id :
         {IO::FileSystem::UserDataFolder, IO::FileSystem::ExecutableFile}) {
      IO::Location location;
      EXPECT_EQ(IO::fileSystem.GetSpecialLocation(id, &location), IO::kSpecialUnusablePath);
      if (id == IO::FileSystem::ExecutableFile) location.DeleteLastLocalName();
      EXPECT_NE(IO::Folder(location, IO::Folder::Create).status, 0);
    }
    EXPECT_TRUE(fs::is_empty(scratch));
  }
}

class WindowsFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    scratch_ = HostTests::ScratchFolder();
    data_.emplace(L"IO_SPECIAL_LOCATION_17", scratch_.wstring().c_str());
  }

  // The scratch folder with components appended: names given as UTF-8.
  static IO::Location Below(std::initializer_list<const char*> names) {
    IO::Location location = Special(IO::FileSystem::UserDataFolder);
    for (const char* name : names) EXPECT_EQ(location.AppendToLocal(IO::Name(name)), 0);
    return location;
  }

  fs::path scratch_;
  std::optional<ScopedWideVariable> data_;
};

TEST_F(WindowsFolderTest, NamesBeyondTheAnsiCodePageAreCreatedAsTheyStand) {
  const IO::Location location = Below({kUtf8Name, "\xc3\xbc"});
  const IO::Folder folder(location, IO::Folder::Create);
  EXPECT_EQ(folder.status, IO::kFolderUsable);
  const fs::path made = scratch_ / kWideName / L"\u00fc";
  EXPECT_TRUE(fs::is_directory(made));
  EXPECT_EQ(PathOf(folder.GetLocation()), Utf8Of(made.wstring()));
  // Found again without creating, as the same folder.
  EXPECT_EQ(IO::Folder(location, IO::Folder::Fail).status, IO::kFolderUsable);
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch_ / kWideName), fs::directory_iterator()),
            1);
}

TEST_F(WindowsFolderTest, TheWriteCheckLeavesNothingBehind) {
  fs::create_directories(scratch_ / "existing");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(IO::Folder(Below({"existing"}), IO::Folder::Fail).status, IO::kFolderUsable);
  }
  EXPECT_TRUE(fs::is_empty(scratch_ / "existing"));
  EXPECT_EQ(IO::Folder(Below({"made", "below"}), IO::Folder::Create).status, IO::kFolderUsable);
  EXPECT_TRUE(fs::is_empty(scratch_ / "made" / "below"));
}

// Wine keeps a file's security as Unix permissions and reports a descriptor made from
// them: the system account and the owner, never the one that was given.
bool UnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::vector<unsigned char> CurrentUser() {
  HANDLE token = nullptr;
  std::vector<unsigned char> user(256);
  DWORD size = 0;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    if (!::GetTokenInformation(token, TokenUser, user.data(), 256, &size)) user.clear();
    ::CloseHandle(token);
  }
  return user;
}

TEST_F(WindowsFolderTest, CreatedFoldersGrantOnlyTheCurrentUser) {
  ASSERT_EQ(IO::Folder(Below({"private", "deeper"}), IO::Folder::Create).status, IO::kFolderUsable);
  const std::vector<unsigned char> user = CurrentUser();
  ASSERT_FALSE(user.empty());
  const PSID userSid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
  SID_IDENTIFIER_AUTHORITY system = SECURITY_NT_AUTHORITY;
  PSID systemSid = nullptr;
  ASSERT_TRUE(::AllocateAndInitializeSid(&system, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0,
                                         &systemSid));

  for (const fs::path& folder : {scratch_ / "private", scratch_ / "private" / "deeper"}) {
    SCOPED_TRACE(folder.string());
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(
        ::GetNamedSecurityInfoW(folder.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, &dacl, nullptr, &descriptor),
        ERROR_SUCCESS);
    ASSERT_NE(dacl, nullptr);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
    if (!UnderWine()) {
      EXPECT_NE(control & SE_DACL_PROTECTED, 0) << "the parent's entries must not apply";
      EXPECT_EQ(dacl->AceCount, 1u);
    }
    bool userHasAll = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      void* entry = nullptr;
      ASSERT_TRUE(::GetAce(dacl, i, &entry));
      const auto* const ace = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
      const PSID sid = const_cast<DWORD*>(&ace->SidStart);
      if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
      if (::EqualSid(sid, userSid)) {
        userHasAll = (ace->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
        if (!UnderWine()) {
          EXPECT_EQ(ace->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
                    OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        }
      } else {
        // Under Wine the system account shows as well; nobody else may be let in.
        EXPECT_TRUE(UnderWine() && ::EqualSid(sid, systemSid))
            << "entry " << i << " lets someone else in";
      }
    }
    EXPECT_TRUE(userHasAll);
    ::LocalFree(descriptor);
  }
  ::FreeSid(systemSid);
}

}  // namespace
