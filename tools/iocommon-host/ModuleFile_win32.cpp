/*
 * Opens a module file on Windows and serves reads at given offsets. OpenModuleFile turns the UTF-8
 * path into UTF-16, refuses folders and handles that are not disk files, and passes the handle
 * with its size to a WindowsFile, which closes it at the end.
 */
#include <stdexcept>

#include <windows.h>

#include "ModuleFile.hpp"
#include "WideText_win32.hpp"

namespace Driver {
namespace {

class WindowsFile : public ModuleFileBytes {
public:
  WindowsFile(HANDLE handle, std::uint64_t size) : handle_(handle), size_(size) {}
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;
  ~WindowsFile() override { ::CloseHandle(handle_); }

  std::uint64_t Size() const override { return size_; }

  bool Read(std::uint64_t offset, void* to, std::size_t count) const override {
    auto* bytes = static_cast<unsigned char*>(to);
    while (count > 0) {
      // A synchronous handle reads at the offset the OVERLAPPED names.
      OVERLAPPED at{};
      // The 64-bit offset travels in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      // ReadFile counts in 32 bits, so a long read goes in pieces of at most 256 MiB; 600 MiB
      // takes at least three.
      const DWORD wanted = count > 0x10000000u ? 0x10000000u : static_cast<DWORD>(count);
      DWORD got = 0;
      if (!::ReadFile(handle_, bytes, wanted, &got, &at) || got == 0) return false;
      bytes += got;
      offset += got;
      count -= got;
    }
    return true;
  }

private:
  HANDLE handle_;
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<ModuleFileBytes> OpenModuleFile(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  // CreateFileW without backup semantics fails on a folder with an access error, so a folder is
  // named here first. A path without attributes goes on, and CreateFileW gives the reason.
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw std::runtime_error("module " + path + " is not a regular file");
  }
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open module " + path + ": " +
                             SystemErrorText(::GetLastError()));
  }
  LARGE_INTEGER size{};
  if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileSizeEx(handle, &size) ||
      size.QuadPart < 0) {
    ::CloseHandle(handle);
    throw std::runtime_error("module " + path + " is not a regular file");
  }
  return std::make_unique<WindowsFile>(handle, static_cast<std::uint64_t>(size.QuadPart));
}

}  // namespace Driver
