// The file-system seam on Windows. Paths reach the system as UTF-16 through the wide
// ("W") functions, so that no character is lost to the ANSI code page.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <utility>

#include <windows.h>

#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include "ManagedArray.hpp"
#include "Platform.hpp"
#include "UniStringAccess.hpp"

namespace IO::Platform {
namespace {

static_assert(sizeof(wchar_t) == sizeof(unsigned short), "UTF-16 wchar_t");

// A zero-terminated copy of a text for the wide functions.
class WideText {
public:
  explicit WideText(const VQ::UniString& text) : units_(std::size_t{VQ::GetLength(text)} + 1) {
    // Zero-filled: the terminator is in place.
    std::copy_n(VQ::GetData(text), VQ::GetLength(text), units_.Get());
  }
  wchar_t* Get() noexcept { return reinterpret_cast<wchar_t*>(units_.Get()); }

private:
  ManagedArray<unsigned short> units_;
};

// After ERROR_PATH_NOT_FOUND: Windows says the same whether a parent is missing or is a
// file. The nearest parent that exists tells which. Each parent is the path cut short
// at one of its separators, in place.
Entry ClassifyMissingParent(wchar_t* path, std::uint32_t length) {
  std::uint32_t end = length;
  while (end > 0) {
    --end;
    if (path[end] != kSeparator) continue;
    if (end == 0) break;
    path[end] = L'\0';
    const DWORD attributes = ::GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Entry::Missing : Entry::Other;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED) return Entry::AccessDenied;
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return Entry::Error;
  }
  return Entry::Missing;
}

// What the security functions hand out with LocalAlloc.
using LocalBlock = std::unique_ptr<void, decltype(&::LocalFree)>;

// The user the process acts as (the thread's token when it impersonates), as SDDL text.
LocalBlock CurrentUserSid() {
  HANDLE raw = nullptr;
  if (!::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &raw) &&
      !::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) {
    return LocalBlock(nullptr, &::LocalFree);
  }
  const std::unique_ptr<void, decltype(&::CloseHandle)> token(raw, &::CloseHandle);
  DWORD size = 0;
  ::GetTokenInformation(raw, TokenUser, nullptr, 0, &size);
  wchar_t* sidText = nullptr;
  if (size != 0) {
    ManagedArray<unsigned char> buffer(size);
    const auto* const user = reinterpret_cast<const TOKEN_USER*>(buffer.Get());
    if (!::GetTokenInformation(raw, TokenUser, buffer.Get(), size, &size) ||
        !::ConvertSidToStringSidW(user->User.Sid, &sidText)) {
      sidText = nullptr;
    }
  }
  return LocalBlock(sidText, &::LocalFree);
}

// A protected DACL with one entry: full control for the current user, inherited by
// everything made inside. Nothing comes from the parent, so the folder is never wider
// than owner-only (the counterpart of mode 0700).
LocalBlock OwnerOnlyDescriptor() {
  void* descriptor = nullptr;
  const LocalBlock sid = CurrentUserSid();
  if (sid != nullptr) {
    const wchar_t* const sidText = static_cast<const wchar_t*>(sid.get());
    const std::size_t size = std::wcslen(sidText) + 32;
    ManagedArray<wchar_t> sddl(size);
    if (std::swprintf(sddl.Get(), size, L"D:P(A;OICI;FA;;;%ls)", sidText) <= 0 ||
        !::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.Get(), SDDL_REVISION_1,
                                                                &descriptor, nullptr)) {
      descriptor = nullptr;
    }
  }
  return LocalBlock(descriptor, &::LocalFree);
}

// Windows names may hold unpaired surrogates, which no narrow text can spell: the path
// handed on as UTF-8 (to the bug reporter) would name another place than the folder
// made from the units. Such a path is kept out, as POSIX keeps out undecodable bytes.
Source FromSystem(const unsigned short* units, std::size_t length, VQ::UniString* text) {
  // 0xD800-0xDBFF comes first in a pair, 0xDC00-0xDFFF second.
  for (std::size_t i = 0; i < length; ++i) {
    if ((units[i] & 0xFC00) == 0xD800 && i + 1 < length && (units[i + 1] & 0xFC00) == 0xDC00) {
      ++i;
    } else if ((units[i] & 0xF800) == 0xD800) {
      return Source::Undecodable;
    }
  }
  *text = VQ::UniStringFromUnits(units, static_cast<std::uint32_t>(length));
  return Source::Found;
}

bool IsSeparator(unsigned short unit) noexcept { return unit == '\\' || unit == '/'; }

// ':' names a drive or a file's stream, the others are wildcards or reserved.
bool HasMeaningInPath(unsigned short unit) noexcept {
  return unit < 0x20 || unit == ':' || unit == '*' || unit == '?' || unit == '"' || unit == '<' ||
         unit == '>' || unit == '|';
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

// How the components of a path read to the system.
struct PathReading {
  bool trimmed = false;   // a name loses the dots and spaces at its end
  bool dotNames = false;  // a component is "." or ".."
  bool other = false;     // a name reads as something else even so
};

PathReading ReadingOf(const unsigned short* units, std::uint32_t length) noexcept {
  PathReading reading;
  // A drive's letter and colon are no name.
  std::uint32_t at = length >= 2 && units[1] == ':' ? 2 : 0;
  while (at < length) {
    if (IsSeparator(units[at])) {
      ++at;
      continue;
    }
    std::uint32_t end = at;
    while (end < length && !IsSeparator(units[end])) ++end;
    const std::uint32_t count = end - at;
    if (units[at] == '.' && (count == 1 || (count == 2 && units[at + 1] == '.'))) {
      reading.dotNames = true;
    } else if (IsReservedName(units + at, count)) {
      std::uint32_t kept = count;
      while (kept > 0 && (units[at + kept - 1] == '.' || units[at + kept - 1] == ' ')) --kept;
      if (kept > 0 && !IsReservedName(units + at, kept)) {
        reading.trimmed = true;
      } else {
        reading.other = true;
      }
    }
    at = end;
  }
  return reading;
}

}  // namespace

Entry Probe(const VQ::UniString& path) {
  WideText wide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.Get());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Entry::Directory : Entry::Other;
  }
  switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND: return Entry::Missing;
    case ERROR_PATH_NOT_FOUND: return ClassifyMissingParent(wide.Get(), VQ::GetLength(path));
    case ERROR_DIRECTORY: return Entry::Other;
    case ERROR_ACCESS_DENIED: return Entry::AccessDenied;
    default: return Entry::Error;
  }
}

Creation CreateFolder(const VQ::UniString& path) {
  WideText wide(path);
  // Without the descriptor nothing is created: a folder must not silently get the
  // parent's wider permissions.
  const LocalBlock descriptor = OwnerOnlyDescriptor();
  if (descriptor == nullptr) return Creation::Failed;
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor.get(), FALSE};
  if (::CreateDirectoryW(wide.Get(), &attributes)) return Creation::Created;
  return ::GetLastError() == ERROR_ALREADY_EXISTS ? Creation::AlreadyExists : Creation::Failed;
}

void RemoveEmptyFolder(const VQ::UniString& path) {
  WideText wide(path);
  ::RemoveDirectoryW(wide.Get());
}

bool IsWritableFolder(const VQ::UniString& path) {
  // The access rules of a folder are more than its attributes tell (ACLs, read-only
  // media, shares): the one reliable answer is to create a file in it. The probe file is
  // deleted when its handle closes, and its name is unique to this process and call.
  static std::atomic<unsigned long> counter{0};
  // A folder given with a trailing separator (a root) gets no second one.
  std::uint32_t at = VQ::GetLength(path);
  if (at > 0 && VQ::GetData(path)[at - 1] == kSeparator) --at;
  constexpr std::size_t kNameRoom = 96;
  ManagedArray<wchar_t> probe(std::size_t{at} + kNameRoom);
  std::copy_n(VQ::GetData(path), at, probe.Get());
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (std::swprintf(probe.Get() + at, kNameRoom, L"\\.iocommon-write-check-%lu-%lu-%lu.tmp",
                      static_cast<unsigned long>(::GetCurrentProcessId()),
                      static_cast<unsigned long>(::GetCurrentThreadId()),
                      counter.fetch_add(1) + 1) <= 0) {
      return false;
    }
    const HANDLE file = ::CreateFileW(
        probe.Get(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
      return true;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

OwnFolders OpenOwnFolders(const VQ::UniString& base, const VQ::UniString& names, bool create) {
  // The rules of any folder: those made get the owner-only descriptor of CreateFolder.
  const std::uint32_t baseLength = VQ::GetLength(base);
  const bool joined = baseLength > 0 && VQ::GetData(base)[baseLength - 1] != kSeparator;
  const std::uint32_t namesStart = baseLength + (joined ? 1 : 0);
  const std::uint32_t length = namesStart + VQ::GetLength(names);
  ManagedArray<unsigned short> units(length);
  std::copy_n(VQ::GetData(base), baseLength, units.Get());
  if (joined) units.Get()[baseLength] = kSeparator;
  std::copy_n(VQ::GetData(names), VQ::GetLength(names), units.Get() + namesStart);
  const VQ::UniString path = VQ::UniStringFromUnits(units.Get(), length);
  // Where the first and the last folder this call made end: those from one to the other
  // lie each inside the one before.
  std::uint32_t firstMade = 0;
  std::uint32_t lastMade = 0;
  OwnFolders result = OwnFolders::Usable;
  for (std::uint32_t end = namesStart + 1; end <= length && result == OwnFolders::Usable; ++end) {
    if (end != length && units.Get()[end] != kSeparator) continue;
    const VQ::UniString prefix(path, 0, end);
    Entry entry = Probe(prefix);
    if (entry == Entry::Missing) {
      if (!create) {
        result = OwnFolders::Missing;
        break;
      }
      const Creation creation = CreateFolder(prefix);
      if (creation == Creation::Failed) {
        result = OwnFolders::CreateFailed;
        break;
      }
      if (creation == Creation::Created) {
        if (firstMade == 0) firstMade = end;
        lastMade = end;
      }
      entry = creation == Creation::Created ? Entry::Directory : Probe(prefix);
    }
    switch (entry) {
      case Entry::Directory: break;
      case Entry::Missing: result = OwnFolders::Missing; break;
      case Entry::Other: result = OwnFolders::NotADirectory; break;
      case Entry::AccessDenied: result = OwnFolders::AccessDenied; break;
      case Entry::Error: result = OwnFolders::Error; break;
    }
  }
  if (result == OwnFolders::Usable && !IsWritableFolder(path)) result = OwnFolders::NotWritable;
  // A failed step leaves none of the folders made on the way, deepest first.
  if (result != OwnFolders::Usable && firstMade != 0) {
    for (std::uint32_t end = lastMade; end >= firstMade; --end) {
      if (end == lastMade || units.Get()[end] == kSeparator) {
        RemoveEmptyFolder(VQ::UniString(path, 0, end));
      }
    }
  }
  return result;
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
  PWSTR raw = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &raw);
  // Given back however the call went, and also when the copy throws.
  const std::unique_ptr<wchar_t, decltype(&::CoTaskMemFree)> folder(raw, &::CoTaskMemFree);
  if (FAILED(result) || raw == nullptr) return Source::Missing;
  return FromSystem(reinterpret_cast<const unsigned short*>(raw), std::wcslen(raw), path);
}

Source EnvironmentText(const char* name, VQ::UniString* value) {
  // The name is ASCII; the value is read as UTF-16, whatever the ANSI code page holds.
  wchar_t wideName[64] = {};
  const std::size_t length = std::strlen(name);
  if (length >= sizeof wideName / sizeof wideName[0]) return Source::Missing;
  std::copy_n(name, length, wideName);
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

Source ResolveSystemPath(VQ::UniString* path) {
  const unsigned short* const units = VQ::GetData(*path);
  const std::uint32_t length = VQ::GetLength(*path);
  if (length >= 4 && IsSeparator(units[0]) && IsSeparator(units[1]) &&
      (units[2] == '?' || units[2] == '.') && IsSeparator(units[3])) {
    return Source::Found;
  }
  const PathReading reading = ReadingOf(units, length);
  if (reading.other) return Source::Undecodable;
  if (!reading.trimmed) return Source::Found;
  // Resolving would also take ".." away with the folder before it, a step that nothing
  // takes for a location's own text.
  if (reading.dotNames) return Source::Undecodable;
  WideText wide(*path);
  DWORD capacity = length + 1;
  for (int attempt = 0; attempt < 4; ++attempt) {
    ManagedArray<unsigned short> buffer(capacity);
    const DWORD got =
        ::GetFullPathNameW(wide.Get(), capacity, reinterpret_cast<wchar_t*>(buffer.Get()), nullptr);
    if (got == 0) return Source::Undecodable;
    if (got < capacity) {
      // In the form resolved, every name must read as it stands, so that each folder on
      // the way is the one its own text names.
      const PathReading resolved = ReadingOf(buffer.Get(), got);
      if (resolved.trimmed || resolved.dotNames || resolved.other) return Source::Undecodable;
      VQ::UniString text;
      if (FromSystem(buffer.Get(), got, &text) != Source::Found) return Source::Undecodable;
      if (!IsAbsolutePath(text)) return Source::Undecodable;
      *path = std::move(text);
      return Source::Found;
    }
    capacity = got;  // the room needed, terminator included
  }
  return Source::Undecodable;
}

bool IsAbsolutePath(const VQ::UniString& path) noexcept {
  const unsigned short* units = VQ::GetData(path);
  const std::uint32_t length = VQ::GetLength(path);
  const bool letter =
      length >= 1 && ((units[0] >= 'A' && units[0] <= 'Z') || (units[0] >= 'a' && units[0] <= 'z'));
  if (letter && length >= 3 && units[1] == ':' && IsSeparator(units[2])) return true;
  // Exactly two separators, then a server name (or "?" / "." of the device forms).
  return length >= 3 && IsSeparator(units[0]) && IsSeparator(units[1]) && !IsSeparator(units[2]);
}

bool IsReservedName(const unsigned short* units, std::uint32_t length) noexcept {
  return std::any_of(units, units + length, HasMeaningInPath) || units[length - 1] == '.' ||
         units[length - 1] == ' ' || IsDeviceName(units, length);
}

}  // namespace IO::Platform
