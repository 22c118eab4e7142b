// The file-system seam on Windows. Paths reach the system as UTF-16 through the wide
// ("W") functions, so that no character is lost to the ANSI code page.
#include <atomic>
#include <cstdint>
#include <cwchar>

#include <windows.h>

#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include "ManagedArray.hpp"
#include "Platform.hpp"
#include "UniStringAccess.hpp"

namespace IO {
namespace Platform {
namespace {

static_assert(sizeof(wchar_t) == sizeof(unsigned short), "UTF-16 wchar_t");

// A zero-terminated copy of a text for the wide functions.
class WideText {
public:
  explicit WideText(const VQ::UniString& text) : WideText(VQ::GetData(text), VQ::GetLength(text)) {}
  WideText(const unsigned short* units, std::uint32_t length)
      : units_(static_cast<std::size_t>(length) + 1), length_(length) {
    // Zero-filled: the terminator is in place.
    for (std::uint32_t i = 0; i < length; ++i) units_.Get()[i] = units[i];
  }
  const wchar_t* Get() const noexcept { return reinterpret_cast<const wchar_t*>(units_.Get()); }
  const unsigned short* Units() const noexcept { return units_.Get(); }
  std::uint32_t Length() const noexcept { return length_; }

private:
  ManagedArray<unsigned short> units_;
  std::uint32_t length_;
};

bool IsNotFound(DWORD error) noexcept {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// After ERROR_PATH_NOT_FOUND: Windows says the same whether a parent is missing or is a
// file. The nearest parent that exists tells which.
Entry ClassifyMissingParent(const WideText& path) {
  std::uint32_t end = path.Length();
  while (end > 0) {
    --end;
    if (path.Units()[end] != kSeparator) continue;
    if (end == 0) break;
    const WideText parent(path.Units(), end);
    const DWORD attributes = ::GetFileAttributesW(parent.Get());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Entry::Missing : Entry::Other;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED) return Entry::AccessDenied;
    if (!IsNotFound(error)) return Entry::Error;
  }
  return Entry::Missing;
}

// Frees what the security functions hand out with LocalAlloc.
class LocalBlock {
public:
  LocalBlock() noexcept = default;
  LocalBlock(const LocalBlock&) = delete;
  LocalBlock& operator=(const LocalBlock&) = delete;
  ~LocalBlock() {
    if (block_ != nullptr) ::LocalFree(block_);
  }
  void** Out() noexcept { return &block_; }
  void* Get() const noexcept { return block_; }

private:
  void* block_ = nullptr;
};

class Handle {
public:
  explicit Handle(HANDLE handle) noexcept : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HANDLE Get() const noexcept { return handle_; }

private:
  HANDLE handle_;
};

// The user the process acts as (the thread's token when it impersonates), as SDDL text.
bool CurrentUserSid(LocalBlock* sidText) {
  HANDLE raw = nullptr;
  if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &raw) &&
      !::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) {
    return false;
  }
  const Handle token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return false;
  ManagedArray<unsigned char> buffer(size);
  if (!::GetTokenInformation(token.Get(), TokenUser, buffer.Get(), size, &size)) return false;
  const auto* const user = reinterpret_cast<const TOKEN_USER*>(buffer.Get());
  return ::ConvertSidToStringSidW(user->User.Sid, reinterpret_cast<LPWSTR*>(sidText->Out())) !=
         FALSE;
}

// A protected DACL with one entry: full control for the current user, inherited by
// everything made inside. Nothing comes from the parent, so the folder is never wider
// than owner-only (the counterpart of mode 0700).
bool OwnerOnlyDescriptor(LocalBlock* descriptor) {
  LocalBlock sid;
  if (!CurrentUserSid(&sid)) return false;
  static const wchar_t kPrefix[] = L"D:P(A;OICI;FA;;;";
  const wchar_t* const sidText = static_cast<const wchar_t*>(sid.Get());
  const std::size_t prefixLength = sizeof kPrefix / sizeof kPrefix[0] - 1;
  const std::size_t sidLength = std::wcslen(sidText);
  ManagedArray<wchar_t> sddl(prefixLength + sidLength + 2);
  std::wmemcpy(sddl.Get(), kPrefix, prefixLength);
  std::wmemcpy(sddl.Get() + prefixLength, sidText, sidLength);
  sddl.Get()[prefixLength + sidLength] = L')';
  return ::ConvertStringSecurityDescriptorToSecurityDescriptorW(
             sddl.Get(), SDDL_REVISION_1, descriptor->Out(), nullptr) != FALSE;
}

VQ::UniString FromWide(const unsigned short* units, std::size_t length) {
  return VQ::UniStringFromUnits(units, static_cast<std::uint32_t>(length));
}

bool IsHighSurrogate(unsigned short unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned short unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Windows names may hold unpaired surrogates, which no narrow text can spell: the path
// handed on as UTF-8 (to the bug reporter) would name another place than the folder
// made from the units. Such a path is kept out, as POSIX keeps out undecodable bytes.
Source FromSystem(const unsigned short* units, std::size_t length, VQ::UniString* text) {
  for (std::size_t i = 0; i < length; ++i) {
    if (IsHighSurrogate(units[i]) && i + 1 < length && IsLowSurrogate(units[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i])) {
      return Source::Undecodable;
    }
  }
  *text = FromWide(units, length);
  return Source::Found;
}

bool IsSeparator(unsigned short unit) noexcept { return unit == '\\' || unit == '/'; }

// ':' names a drive or a file's stream, the others are wildcards or reserved.
bool HasMeaningInPath(unsigned short unit) noexcept {
  return unit < 0x20 || unit == ':' || unit == '*' || unit == '?' || unit == '"' ||
         unit == '<' || unit == '>' || unit == '|';
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, with or without an extension, name devices.
bool IsDeviceName(const unsigned short* units, std::uint32_t length) noexcept {
  std::uint32_t stem = 0;
  while (stem < length && units[stem] != '.') ++stem;
  auto upper = [&](std::uint32_t i) -> unsigned short {
    const unsigned short unit = units[i];
    return unit >= 'a' && unit <= 'z' ? static_cast<unsigned short>(unit - ('a' - 'A')) : unit;
  };
  auto is = [&](const char* word) {
    for (std::uint32_t i = 0; i < 3; ++i) {
      if (upper(i) != static_cast<unsigned short>(word[i])) return false;
    }
    return true;
  };
  if (stem == 3) return is("CON") || is("PRN") || is("AUX") || is("NUL");
  if (stem == 4 && units[3] >= '1' && units[3] <= '9') return is("COM") || is("LPT");
  return false;
}

}  // namespace

Entry Probe(const VQ::UniString& path) {
  const WideText wide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.Get());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Entry::Directory : Entry::Other;
  }
  switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND: return Entry::Missing;
    case ERROR_PATH_NOT_FOUND: return ClassifyMissingParent(wide);
    case ERROR_DIRECTORY: return Entry::Other;
    case ERROR_ACCESS_DENIED: return Entry::AccessDenied;
    default: return Entry::Error;
  }
}

Creation CreateFolder(const VQ::UniString& path) {
  const WideText wide(path);
  // Without the descriptor nothing is created: a folder must not silently get the
  // parent's wider permissions.
  LocalBlock descriptor;
  if (!OwnerOnlyDescriptor(&descriptor)) return Creation::Failed;
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  attributes.lpSecurityDescriptor = descriptor.Get();
  attributes.bInheritHandle = FALSE;
  if (::CreateDirectoryW(wide.Get(), &attributes)) return Creation::Created;
  return ::GetLastError() == ERROR_ALREADY_EXISTS ? Creation::AlreadyExists : Creation::Failed;
}

bool IsWritableFolder(const VQ::UniString& path) {
  // The access rules of a folder are more than its attributes tell (ACLs, read-only
  // media, shares): the one reliable answer is to create a file in it. The probe file is
  // deleted when its handle closes, and its name is unique to this process and call.
  static std::atomic<unsigned long> counter{0};
  for (int attempt = 0; attempt < 4; ++attempt) {
    wchar_t name[96];
    const int length = std::swprintf(
        name, sizeof name / sizeof name[0], L"\\.iocommon-write-check-%lu-%lu-%lu.tmp",
        static_cast<unsigned long>(::GetCurrentProcessId()),
        static_cast<unsigned long>(::GetCurrentThreadId()), counter.fetch_add(1) + 1);
    if (length <= 0) return false;
    const std::uint32_t folderLength = VQ::GetLength(path);
    ManagedArray<unsigned short> probe(static_cast<std::size_t>(folderLength) +
                                       static_cast<std::size_t>(length) + 1);
    const unsigned short* units = VQ::GetData(path);
    // A folder given with a trailing separator (a root) gets no second one.
    std::uint32_t at = folderLength;
    if (at > 0 && units[at - 1] == kSeparator) --at;
    for (std::uint32_t i = 0; i < at; ++i) probe.Get()[i] = units[i];
    for (int i = 0; i < length; ++i) {
      probe.Get()[at + static_cast<std::uint32_t>(i)] = static_cast<unsigned short>(name[i]);
    }
    const Handle file(::CreateFileW(reinterpret_cast<const wchar_t*>(probe.Get()), GENERIC_WRITE, 0,
                                    nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN |
                                        FILE_FLAG_DELETE_ON_CLOSE,
                                    nullptr));
    if (file.Get() != INVALID_HANDLE_VALUE) return true;
    if (::GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

Source ExecutablePath(VQ::UniString* path) {
  // GetModuleFileNameW truncates silently when the buffer is too small: grow until the
  // name fits with room to spare.
  for (DWORD capacity = MAX_PATH; capacity <= 0x10000u; capacity *= 2) {
    ManagedArray<unsigned short> buffer(capacity);
    const DWORD length =
        ::GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(buffer.Get()), capacity);
    if (length == 0) return Source::Missing;
    if (length < capacity) return FromSystem(buffer.Get(), length, path);
  }
  return Source::Missing;
}

Source UserDataFolder(VQ::UniString* path) {
  PWSTR folder = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
  if (FAILED(result) || folder == nullptr) {
    ::CoTaskMemFree(folder);
    return Source::Missing;
  }
  const std::size_t length = std::wcslen(folder);
  Source source = Source::Missing;
  try {
    ManagedArray<unsigned short> units(length);
    for (std::size_t i = 0; i < length; ++i) units.Get()[i] = static_cast<unsigned short>(folder[i]);
    source = FromSystem(units.Get(), length, path);
  } catch (...) {
    ::CoTaskMemFree(folder);
    throw;
  }
  ::CoTaskMemFree(folder);
  return source;
}

Source EnvironmentText(const char* name, VQ::UniString* value) {
  // The name is ASCII; the value is read as UTF-16, whatever the ANSI code page holds.
  wchar_t wideName[64];
  std::size_t length = 0;
  for (; name[length] != '\0'; ++length) {
    if (length + 1 >= sizeof wideName / sizeof wideName[0]) return Source::Missing;
    wideName[length] = static_cast<wchar_t>(static_cast<unsigned char>(name[length]));
  }
  wideName[length] = L'\0';
  DWORD capacity = 256;
  for (int attempt = 0; attempt < 4; ++attempt) {
    ManagedArray<unsigned short> buffer(capacity);
    const DWORD got =
        ::GetEnvironmentVariableW(wideName, reinterpret_cast<wchar_t*>(buffer.Get()), capacity);
    if (got == 0) return Source::Missing;  // unset, or set to the empty text
    if (got < capacity) return FromSystem(buffer.Get(), got, value);
    capacity = got;  // the size needed, terminator included; it may change meanwhile
  }
  return Source::Missing;
}

bool IsAbsolutePath(const VQ::UniString& path) noexcept {
  const unsigned short* units = VQ::GetData(path);
  const std::uint32_t length = VQ::GetLength(path);
  const bool letter = length >= 1 && ((units[0] >= 'A' && units[0] <= 'Z') ||
                                      (units[0] >= 'a' && units[0] <= 'z'));
  if (letter && length >= 3 && units[1] == ':' && IsSeparator(units[2])) return true;
  // Exactly two separators, then a server name (or "?" / "." of the device forms).
  return length >= 3 && IsSeparator(units[0]) && IsSeparator(units[1]) && !IsSeparator(units[2]);
}

// Each of these would make the component name another file than its text says.
bool IsReservedName(const unsigned short* units, std::uint32_t length) noexcept {
  for (std::uint32_t i = 0; i < length; ++i) {
    if (HasMeaningInPath(units[i])) return true;
  }
  return units[length - 1] == '.' || units[length - 1] == ' ' || IsDeviceName(units, length);
}

}  // namespace Platform
}  // namespace IO
