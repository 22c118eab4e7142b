/*
 * Holds a path component's text and judges whether it can serve as one. The constructors accept
 * any text, so validity is known only after IsValidName.
 */
#include <utility>

#include "LocationAccess.hpp"
#include "Platform.hpp"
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

bool IsValidName(const Name& name) noexcept {
  const unsigned short* units = VQ::GetData(name.text);
  const std::uint32_t length = VQ::GetLength(name.text);
  if (length == 0) return false;
  // Refuses "." and ".." alone; "..." and ".a" go on to the checks below.
  if (units[0] == '.' && (length == 1 || (length == 2 && units[1] == '.'))) return false;
  for (std::uint32_t i = 0; i < length; ++i) {
    // Both separators are refused on every platform.
    if (units[i] == '/' || units[i] == '\\' || units[i] == 0) return false;
  }
  return !Platform::IsReservedName(units, length);
}

}  // namespace IO
