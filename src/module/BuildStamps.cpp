// The host product's build stamps, in the byte layout of the Windows resources "MNUM"
// and "STRS": a little-endian 32-bit byte count, then that many bytes. On ELF targets
// they sit in sections of the same names; on Windows the resource script carries them.
// The module's code never reads them.
#include <cstdint>

#if !defined(_WIN32)
namespace {

#define IOCOMMON_STAMP_STRINGS                                                          \
  IOCOMMON_STAMP_EDITION "\0" IOCOMMON_STAMP_VERSION "\0" IOCOMMON_STAMP_RELEASE "\0" \
      IOCOMMON_STAMP_VERSION

struct NumberStamp {
  std::uint32_t size;
  std::uint32_t buildNumber;
};

struct StringsStamp {
  std::uint32_t size;
  char strings[sizeof(IOCOMMON_STAMP_STRINGS)];  // four zero-terminated strings
};

static_assert(sizeof(NumberStamp) == 8, "no padding in the number stamp");

__attribute__((section("MNUM"), used)) const NumberStamp kNumberStamp = {
    4u, static_cast<std::uint32_t>(IOCOMMON_BUILD_NUMBER)};

__attribute__((section("STRS"), used)) const StringsStamp kStringsStamp = {
    static_cast<std::uint32_t>(sizeof(IOCOMMON_STAMP_STRINGS)), IOCOMMON_STAMP_STRINGS};

}  // namespace
#endif
