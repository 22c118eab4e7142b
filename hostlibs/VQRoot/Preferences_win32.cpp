// The user's preference store on Windows: the registry under
// HKEY_CURRENT_USER\Software\Brannoc. A section is the key path below it ("RevitInOut"
// is HKCU\Software\Brannoc\RevitInOut) and a boolean is a REG_DWORD, true when not 0.
// A missing key or value, or one of another type, reads as absent.
#include <string>

#include <windows.h>

#include "Platform.hpp"
#include "PreferenceRoots.hpp"
#include "TextConversion.hpp"

namespace VQ::Platform {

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

  int ReadBool(const char* section, const char* valueName, bool* value, bool defaultValue,
               int option) override {
    Detail::BeforeReadBool(section, valueName, value, defaultValue, option);
    DWORD stored = 0;
    const bool found = company_ != nullptr && section != nullptr && section[0] != '\0' &&
                       valueName != nullptr && ReadDword(section, valueName, &stored);
    if (value != nullptr) *value = found ? stored != 0 : defaultValue;
    return found ? 0 : 1;
  }

private:
  bool ReadDword(const char* section, const char* valueName, DWORD* stored) const {
    const std::wstring key = WideName(section);
    const std::wstring name = WideName(valueName);
    DWORD size = sizeof *stored;
    return ::RegGetValueW(company_, key.c_str(), name.c_str(), RRF_RT_REG_DWORD, nullptr, stored,
                          &size) == ERROR_SUCCESS;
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
