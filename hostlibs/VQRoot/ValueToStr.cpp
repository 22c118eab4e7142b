// VQ::valuetostr: decimal text of an int as UTF-16 units.
#include <charconv>

#include "VQRootHooks.hpp"
#include "host/VQRoot.hpp"

namespace VQ {

bool valuetostr(int value, unsigned short* buffer, int count) {
  if (buffer == nullptr || count <= 0) return false;
  if (Hooks::ValueToStrFails()) return false;
  // The longest int text has 11 characters, so to_chars always fits; it writes no terminator.
  char digits[12];  // "-2147483648"
  const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const int length = static_cast<int>(end - digits);
  // Checked before any write: -15 needs count 4, and with 3 the buffer stays untouched.
  if (length + 1 > count) return false;
  for (int i = 0; i < length; ++i) buffer[i] = static_cast<unsigned short>(digits[i]);
  buffer[length] = 0;
  return true;
}

}  // namespace VQ
