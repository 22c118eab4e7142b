#include "assert_filter/AssertionRulesVariable.hpp"

#include "assert_filter/AssertionRules.hpp"

#if defined(_WIN32)
#  include <windows.h>

#  include <cstddef>
#  include <cstdint>
#else
#  include <cstdlib>
#endif

namespace OAH {

#if defined(_WIN32)

namespace {

// The UTF-8 form of UTF-16 text. An unpaired surrogate gets the three bytes its number
// would have in UTF-8, which no UTF-8 text holds: the rule it stands in is refused as not
// UTF-8, as the same rule in bytes that are not UTF-8 is on Linux, rather than being read
// as a rule for another file. Every other unit comes out as UTF-8 does it.
HostMemory::String Utf8OfUnits(const HostMemory::Vector<WCHAR>& units) {
  HostMemory::String text;
  text.reserve(units.size() * 3);
  const auto put = [&text](std::uint32_t byte) { text.push_back(static_cast<char>(byte)); };
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t code = units[i];
    if ((code & 0xFC00) == 0xD800 && i + 1 < units.size() && (units[i + 1] & 0xFC00) == 0xDC00) {
      code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
      ++i;
    }
    if (code < 0x80) {
      put(code);
    } else if (code < 0x800) {
      put(0xC0 | (code >> 6));
      put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      put(0xE0 | (code >> 12));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    } else {
      put(0xF0 | (code >> 18));
      put(0x80 | ((code >> 12) & 0x3F));
      put(0x80 | ((code >> 6) & 0x3F));
      put(0x80 | (code & 0x3F));
    }
  }
  return text;
}

}  // namespace

HostMemory::String ReadAssertionRulesVariable() {
  static_assert(sizeof(WCHAR) == sizeof(unsigned short), "UTF-16 units");
  WCHAR name[sizeof kAssertionRulesVariable];
  for (std::size_t i = 0; i < sizeof kAssertionRulesVariable; ++i) {
    name[i] = static_cast<WCHAR>(kAssertionRulesVariable[i]);
  }
  HostMemory::Vector<WCHAR> value;
  DWORD room = ::GetEnvironmentVariableW(name, nullptr, 0);
  // Another thread may lengthen the value between the calls: then the room asked for
  // again is the larger one.
  while (room > value.size()) {
    value.assign(room, WCHAR{0});  // room > 0: the loop's condition
    const DWORD length = ::GetEnvironmentVariableW(name, &value[0], room);
    if (length == 0) return HostMemory::String();
    if (length < room) {
      value.resize(length);
      break;
    }
    room = length;
  }
  if (value.empty() || value[0] == 0) return HostMemory::String();
  return Utf8OfUnits(value);
}

#else

HostMemory::String ReadAssertionRulesVariable() {
  const char* const value = std::getenv(kAssertionRulesVariable);
  return value != nullptr ? HostMemory::String(value) : HostMemory::String();
}

#endif

}  // namespace OAH
