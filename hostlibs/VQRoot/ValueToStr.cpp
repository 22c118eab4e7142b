// VQ::valuetostr: decimal text of an int as UTF-16 units.
#include "VQRootHooks.hpp"
#include "host/VQRoot.hpp"

namespace VQ {

bool valuetostr(int value, unsigned short* buffer, int count) {
  if (buffer == nullptr || count <= 0) return false;
  if (Hooks::ValueToStrFails()) return false;
  // The magnitude as unsigned, so that INT_MIN needs no special case.
  unsigned int magnitude = value < 0 ? 0u - static_cast<unsigned int>(value)
                                     : static_cast<unsigned int>(value);
  unsigned short digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<unsigned short>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  const int needed = n + (value < 0 ? 1 : 0) + 1;
  if (needed > count) return false;
  int out = 0;
  if (value < 0) buffer[out++] = '-';
  while (n > 0) buffer[out++] = digits[--n];
  buffer[out] = 0;
  return true;
}

}  // namespace VQ
