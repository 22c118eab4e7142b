// The system's narrow encoding on POSIX systems is taken to be UTF-8, whatever the
// locale says: paths and messages the module handles are UTF-8 there.
#include "Platform.hpp"
#include "TextConversion.hpp"

namespace VQ::Platform {

std::size_t NarrowSystemToUtf16(const char* text, std::size_t bytes, unsigned short* out) {
  return Detail::Utf8ToUtf16(text, bytes, out);
}

std::size_t Utf16ToNarrowSystem(const unsigned short* units, std::size_t length, char* out) {
  return Detail::Utf16ToUtf8(units, length, out);
}

}  // namespace VQ::Platform
