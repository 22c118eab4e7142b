/*
 * Decodes the two stamp payloads from raw bytes, independent of how a platform found them. Both
 * decoders first pass through the same length check, then read from offset 4, just after the byte
 * count.
 */
#include <stdexcept>

#include "BuildStamps.hpp"

namespace Driver {
namespace {

// The payload after the byte count, checked against the bytes available.
std::size_t PayloadSize(const unsigned char* bytes, std::size_t size, const char* name) {
  if (bytes == nullptr || size < 4) {
    throw std::runtime_error(std::string(name) + " stamp is shorter than its byte count");
  }
  const std::uint32_t count = static_cast<std::uint32_t>(bytes[0]) |
                              static_cast<std::uint32_t>(bytes[1]) << 8 |
                              static_cast<std::uint32_t>(bytes[2]) << 16 |
                              static_cast<std::uint32_t>(bytes[3]) << 24;
  // size is at least 4 here, so the subtraction cannot wrap, while count + 4 could in 32 bits.
  // Bytes beyond the count are accepted and ignored.
  if (count > size - 4) {
    throw std::runtime_error(std::string(name) + " stamp claims more bytes than it holds");
  }
  return count;
}

}  // namespace

std::uint32_t DecodeNumberStamp(const unsigned char* bytes, std::size_t size) {
  if (PayloadSize(bytes, size, "MNUM") != 4) {
    throw std::runtime_error("MNUM stamp does not hold one 32-bit number");
  }
  return static_cast<std::uint32_t>(bytes[4]) | static_cast<std::uint32_t>(bytes[5]) << 8 |
         static_cast<std::uint32_t>(bytes[6]) << 16 | static_cast<std::uint32_t>(bytes[7]) << 24;
}

std::array<std::string, 4> DecodeStringsStamp(const unsigned char* bytes, std::size_t size) {
  const std::size_t count = PayloadSize(bytes, size, "STRS");
  std::array<std::string, 4> strings;
  std::size_t at = 4;
  const std::size_t end = 4 + count;
  for (std::string& text : strings) {
    // A payload of a, 0, 0, b, 0, c, 0 gives "a", "", "b" and "c". Bytes after the fourth
    // terminator are not looked at.
    std::size_t stop = at;
    while (stop < end && bytes[stop] != 0) ++stop;
    if (stop == end) throw std::runtime_error("STRS stamp does not hold four terminated strings");
    text.assign(reinterpret_cast<const char*>(bytes + at), stop - at);
    at = stop + 1;
  }
  return strings;
}

}  // namespace Driver
