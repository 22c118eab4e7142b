// Character codes as the library understands them: 0 is the system's narrow encoding
// (decided by the platform layer), 99 is UTF-8 everywhere.
#include <stdexcept>

#include "Platform.hpp"
#include "TextConversion.hpp"
#include "VQRootHooks.hpp"

namespace VQ::Detail {

// Returns the number of UTF-16 units. No capacity travels with out, so the caller has to size the
// buffer beforehand.
std::size_t NarrowToUtf16(VQCharCode code, const char* text, std::size_t bytes,
                          unsigned short* out) {
  switch (code) {
    case VQ_CHARCODE_SYSTEM: {
      std::size_t units = 0;
      // The hook goes first: when it returns true, its count in units is the result and the
      // platform conversion is skipped.
      if (Hooks::ConvertSystemText(text, bytes, out, &units)) return units;
      return Platform::NarrowSystemToUtf16(text, bytes, out);
    }
    case VQ_CHARCODE_UTF8:
      return Utf8ToUtf16(text, bytes, out);
  }
  // Reached only when code matches neither case, since both return; out is untouched by then.
  throw std::invalid_argument("VQ::UniString: unknown character code");
}

std::size_t Utf16ToNarrow(VQCharCode code, const unsigned short* units, std::size_t length,
                          char* out) {
  switch (code) {
    case VQ_CHARCODE_SYSTEM: {
      std::size_t bytes = 0;
      // Same precedence as in NarrowToUtf16, but the count is in bytes, not units.
      if (Hooks::ConvertToSystemText(units, length, out, &bytes)) return bytes;
      return Platform::Utf16ToNarrowSystem(units, length, out);
    }
    case VQ_CHARCODE_UTF8:
      return Utf16ToUtf8(units, length, out);
  }
  throw std::invalid_argument("VQ::UniString: unknown character code");
}

}  // namespace VQ::Detail
