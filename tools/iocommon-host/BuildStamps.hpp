// The build stamps a module file carries ("MNUM" and "STRS"): as Windows resources of
// id 19000 and language 1033, or as ELF sections of the same names. Each is a
// little-endian 32-bit byte count followed by that many bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Driver {

struct BuildStamps {
  std::uint32_t buildNumber = 0;
  // Edition word, version, release, version again.
  std::array<std::string, 4> strings;
};

// Reads the stamps of the module file at path. Throws std::runtime_error saying what is
// missing or malformed.
BuildStamps ReadBuildStamps(const std::string& path);

// Decoders of the two payloads, shared by both platforms. They throw
// std::runtime_error for a payload that does not have the layout above.
std::uint32_t DecodeNumberStamp(const unsigned char* bytes, std::size_t size);
std::array<std::string, 4> DecodeStringsStamp(const unsigned char* bytes, std::size_t size);

}  // namespace Driver
