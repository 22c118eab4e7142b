#include <utility>

#include "LocationAccess.hpp"
#include "host/InputOutput.hpp"

namespace IO {

Name::Name() noexcept : text() {}

Name::Name(const char* utf8) : text() {
  if (utf8 != nullptr) text = VQ::UniString(utf8, VQ_CHARCODE_UTF8);
}

Name::Name(VQ::UniString&& moved) noexcept : text(std::move(moved)) {}

Name::Name(const Name& other) = default;
Name& Name::operator=(const Name& other) = default;
Name::~Name() = default;

namespace {

#if defined(_WIN32)
// Windows gives more characters a meaning in a path: ':' names a drive or a file's
// stream, the others are wildcards or reserved, and a trailing '.' or ' ' is dropped, so
// the component would name another file than its text says.
bool IsWindowsSpecial(unsigned short unit) noexcept {
  return unit < 0x20 || unit == ':' || unit == '*' || unit == '?' || unit == '"' ||
         unit == '<' || unit == '>' || unit == '|';
}

bool EndsInDroppedCharacter(const unsigned short* units, std::uint32_t length) noexcept {
  return units[length - 1] == '.' || units[length - 1] == ' ';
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
#endif

}  // namespace

bool IsValidName(const Name& name) noexcept {
  const unsigned short* units = VQ::GetData(name.text);
  const std::uint32_t length = VQ::GetLength(name.text);
  if (length == 0) return false;
  if (units[0] == '.' && (length == 1 || (length == 2 && units[1] == '.'))) return false;
  for (std::uint32_t i = 0; i < length; ++i) {
    if (units[i] == '/' || units[i] == '\\' || units[i] == 0) return false;
#if defined(_WIN32)
    if (IsWindowsSpecial(units[i])) return false;
#endif
  }
#if defined(_WIN32)
  if (EndsInDroppedCharacter(units, length) || IsDeviceName(units, length)) return false;
#endif
  return true;
}

}  // namespace IO
