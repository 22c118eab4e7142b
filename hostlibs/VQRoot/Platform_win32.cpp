// VQRoot on Windows: what Platform.hpp declares.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include <windows.h>

#include "DebuggerParts_win32.hpp"
#include "Platform.hpp"
#include "PreferenceRoots.hpp"
#include "TextConversion.hpp"

namespace VQ::Platform {

// ---- Narrow text ----------------------------------------------------------------------
// The system's narrow encoding is the ANSI code page (character code 0). When that code
// page is UTF-8 (a system-wide option), the library's own UTF-8 conversion is used, so
// that ill-formed input becomes U+FFFD exactly as with code 99.

namespace {

bool AnsiIsUtf8() noexcept { return ::GetACP() == CP_UTF8; }

int CheckedLength(std::size_t length) {
  if (length > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw std::length_error("VQ::UniString: text too long for the ANSI code page conversion");
  }
  return static_cast<int>(length);
}

}  // namespace

std::size_t NarrowSystemToUtf16(const char* text, std::size_t bytes, unsigned short* out) {
  if (AnsiIsUtf8()) return Detail::Utf8ToUtf16(text, bytes, out);
  if (bytes == 0) return 0;
  const int length = CheckedLength(bytes);
  // Without MB_ERR_INVALID_CHARS, bytes the code page cannot map are substituted rather
  // than failing the call. The second call writes exactly what the first one measured.
  const int units = ::MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
  if (units <= 0 || out == nullptr) return units > 0 ? static_cast<std::size_t>(units) : 0;
  static_assert(sizeof(wchar_t) == sizeof(unsigned short), "UTF-16 wchar_t");
  const int written =
      ::MultiByteToWideChar(CP_ACP, 0, text, length, reinterpret_cast<wchar_t*>(out), units);
  return written > 0 ? static_cast<std::size_t>(written) : 0;
}

std::size_t Utf16ToNarrowSystem(const unsigned short* units, std::size_t length, char* out) {
  if (AnsiIsUtf8()) return Detail::Utf16ToUtf8(units, length, out);
  if (length == 0) return 0;
  const int count = CheckedLength(length);
  // No best-fit mapping: a character the code page lacks becomes the default character,
  // never a look-alike (a fullwidth solidus must not turn into a path separator).
  const auto* const wide = reinterpret_cast<const wchar_t*>(units);
  const int bytes = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, count, nullptr, 0,
                                          nullptr, nullptr);
  if (bytes <= 0 || out == nullptr) return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
  const int written = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, count, out, bytes,
                                            nullptr, nullptr);
  return written > 0 ? static_cast<std::size_t>(written) : 0;
}

// ---- Debug output and the debugger ----------------------------------------------------
// Each piece goes whole to standard error (the process's STD_ERROR_HANDLE, which the C
// runtime also sets when descriptor 2 is redirected) and, in parts that end with a
// character, to the debugger's output through OutputDebugStringA.

namespace {

void WriteToStandardError(const char* text, std::size_t bytes) noexcept {
  // None in a process without a console or redirection (a GUI host): nothing to write.
  const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  // One WriteFile per piece: a piece from another thread never lands inside this one.
  // Bytes go out unchanged, without the C runtime's text-mode newline translation.
  while (bytes > 0) {
    const DWORD chunk = bytes > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes);
    DWORD written = 0;
    if (!::WriteFile(handle, text, chunk, &written, nullptr) || written == 0) return;
    text += written;
    bytes -= written;
  }
}

void WriteToDebugger(const char* text, std::size_t bytes) noexcept {
  // OutputDebugStringA takes zero-terminated text; longer pieces go in parts, each ending
  // where a character of the ANSI code page (the pieces' encoding) ends.
  char part[1024];
  const UINT codePage = ::GetACP();
  while (bytes > 0) {
    const std::size_t size = Detail::DebuggerPartLength(text, bytes, sizeof part - 1, codePage);
    std::memcpy(part, text, size);
    part[size] = '\0';
    ::OutputDebugStringA(part);
    text += size;
    bytes -= size;
  }
}

// Windows promises no size up to which a write to a pipe or console stays whole, and a
// long piece reaches the debugger in parts: each piece holds the lock until both streams
// have all of it.
SRWLOCK gPieceLock = SRWLOCK_INIT;

}  // namespace

void WriteDebugOutput(const char* text, std::size_t bytes) noexcept {
  ::AcquireSRWLockExclusive(&gPieceLock);
  WriteToStandardError(text, bytes);
  WriteToDebugger(text, bytes);
  ::ReleaseSRWLockExclusive(&gPieceLock);
}

bool IsDebuggerAttached() noexcept { return ::IsDebuggerPresent() != FALSE; }

void BreakIntoDebugger() noexcept { ::DebugBreak(); }

// The exit status abort() gives, without the C runtime's message or error report.
void StopProcess() noexcept {
  ::TerminateProcess(::GetCurrentProcess(), 3);
  std::abort();
}

// ---- Preferences ------------------------------------------------------------------------
// The user's store is the registry under HKEY_CURRENT_USER\Software\Brannoc. A section is
// the key path below it ("RevitInOut" is HKCU\Software\Brannoc\RevitInOut) and a boolean
// is a REG_DWORD, true when not 0. A missing key or value, one of another type, or a
// REG_DWORD of another size than four bytes reads as absent.

namespace {

// Narrow names as the module passes them (character code 0), as registry names.
std::wstring WideName(const char* text) {
  const std::size_t bytes = std::char_traits<char>::length(text);
  const std::size_t units = Detail::NarrowToUtf16(VQ_CHARCODE_SYSTEM, text, bytes, nullptr);
  std::wstring wide(units, L'\0');
  static_assert(sizeof(wchar_t) == sizeof(unsigned short), "UTF-16 wchar_t");
  Detail::NarrowToUtf16(VQ_CHARCODE_SYSTEM, text, bytes,
                        reinterpret_cast<unsigned short*>(&wide[0]));
  return wide;
}

class RegistryRoot final : public VQ::Detail::PreferenceRoot {
public:
  // Null when the company key does not exist (yet): an empty store.
  explicit RegistryRoot(HKEY company) noexcept : company_(company) {}
  RegistryRoot(const RegistryRoot&) = delete;
  RegistryRoot& operator=(const RegistryRoot&) = delete;
  ~RegistryRoot() override {
    if (company_ != nullptr) ::RegCloseKey(company_);
  }

private:
  int Read(const char* section, const char* valueName, bool* value, bool defaultValue) override {
    DWORD stored = 0;
    const bool found = company_ != nullptr && section != nullptr && section[0] != '\0' &&
                       valueName != nullptr && ReadDword(section, valueName, &stored);
    if (value != nullptr) *value = found ? stored != 0 : defaultValue;
    return found ? 0 : 1;
  }

  // Only a value of type REG_DWORD with exactly four bytes counts. Read as any type into
  // a room larger than a DWORD, so that the size itself can be checked: asked for a
  // DWORD, the system fills a shorter value into part of it and refuses a longer one.
  bool ReadDword(const char* section, const char* valueName, DWORD* stored) const {
    const std::wstring key = WideName(section);
    const std::wstring name = WideName(valueName);
    unsigned char data[sizeof(DWORD) + 4] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof data;
    if (::RegGetValueW(company_, key.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, data,
                       &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(DWORD)) {
      return false;
    }
    std::memcpy(stored, data, sizeof(DWORD));
    return true;
  }

  HKEY company_;
};

}  // namespace

VQPref::IRoot* OpenUserPreferences() {
  HKEY company = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Brannoc", 0, KEY_READ, &company) !=
      ERROR_SUCCESS) {
    company = nullptr;
  }
  try {
    return Detail::NewRoot<RegistryRoot>(company);
  } catch (...) {
    if (company != nullptr) ::RegCloseKey(company);
    throw;
  }
}

}  // namespace VQ::Platform
