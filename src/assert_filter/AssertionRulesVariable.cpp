#include "assert_filter/AssertionRulesVariable.hpp"

#include "assert_filter/AssertionRules.hpp"

#if defined(_WIN32)
#  include <windows.h>

#  include <cstddef>

#  include "host/VQRoot.hpp"
#else
#  include <cstdlib>
#endif

namespace OAH {

#if defined(_WIN32)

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
  value.push_back(WCHAR{0});
  const VQ::UniString text(reinterpret_cast<const unsigned short*>(value.data()));
  const VQ::UniString::CStr utf8 = text.ToCStr(VQ_CHARCODE_UTF8);
  return HostMemory::String(utf8.text);
}

#else

HostMemory::String ReadAssertionRulesVariable() {
  const char* const value = std::getenv(kAssertionRulesVariable);
  return value != nullptr ? HostMemory::String(value) : HostMemory::String();
}

#endif

}  // namespace OAH
