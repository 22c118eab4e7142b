#include <windows.h>

#include "UniStringAccess.hpp"
#include "VersionFile.hpp"

namespace SU {
namespace {

static_assert(sizeof(wchar_t) == sizeof(unsigned short), "UTF-16 wchar_t");

class File {
public:
  explicit File(HANDLE handle) noexcept : handle_(handle) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HANDLE Get() const noexcept { return handle_; }

private:
  HANDLE handle_;
};

HANDLE OpenForReading(const VQ::UniString& path) {
  // The wide name keeps every character of the path, whatever the ANSI code page. Its
  // buffer comes from the memory manager, like every other block of the read.
  const std::uint32_t length = VQ::GetLength(path);
  FileBytes name;
  name.Grow((static_cast<std::size_t>(length) + 1) * sizeof(wchar_t));
  auto* const units = reinterpret_cast<wchar_t*>(name.Data());
  const unsigned short* const source = VQ::GetData(path);
  for (std::uint32_t i = 0; i < length; ++i) units[i] = static_cast<wchar_t>(source[i]);
  units[length] = L'\0';
  // Others may go on reading, writing and renaming the file meanwhile; a directory is
  // not opened at all (no backup semantics).
  return ::CreateFileW(units, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                       nullptr);
}

}  // namespace

FileRead ReadVersionFile(const VQ::UniString& path, FileBytes* bytes) {
  const File file(OpenForReading(path));
  if (file.Get() == INVALID_HANDLE_VALUE) return FileRead::NotOpened;

  // Only a file on a disk: a pipe, console or device in the file's place is refused.
  LARGE_INTEGER size{};
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK || !::GetFileSizeEx(file.Get(), &size) ||
      size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > kMaxVersionFileBytes) {
    return FileRead::Refused;
  }

  // The size is only a hint: the file may grow meanwhile. One byte beyond the limit tells
  // that there is too much.
  const std::size_t limit = kMaxVersionFileBytes + 1;
  bytes->Grow(static_cast<std::size_t>(size.QuadPart) + 1);
  for (;;) {
    if (bytes->Size() == bytes->Capacity()) {
      if (bytes->Capacity() >= limit) return FileRead::Refused;
      bytes->Grow(bytes->Capacity() * 2 < limit ? bytes->Capacity() * 2 : limit);
    }
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(bytes->Capacity() - bytes->Size());
    if (!::ReadFile(file.Get(), bytes->Data() + bytes->Size(), wanted, &got, nullptr)) {
      return FileRead::Refused;
    }
    if (got == 0) break;
    bytes->SetSize(bytes->Size() + got);
  }
  return bytes->Size() <= kMaxVersionFileBytes ? FileRead::Read : FileRead::Refused;
}

}  // namespace SU
