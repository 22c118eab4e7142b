// The host product's build stamps, in the byte layout of the Windows resources "MNUM"
// and "STRS": a little-endian 32-bit byte count, then that many bytes. On ELF targets
// they sit in sections of the same names; on Windows the resource script carries them.
// The module's code never reads them.
#include <cstdint>

#if !defined(_WIN32)
// GCC's and clang's section attribute, behind a macro like every compiler-specific
// spelling of the module; "used" keeps the stamps that nothing refers to.
#  if defined(__GNUC__)
#    define IOCOMMON_STAMP_SECTION(name) __attribute__((section(name), used))
#  else
#    error "the ELF build stamps need a compiler with GCC's section attribute"
#  endif

namespace {

#  define IOCOMMON_STAMP_STRINGS                                                   \
    IOCOMMON_STAMP_EDITION "\0" IOCOMMON_STAMP_VERSION "\0" IOCOMMON_STAMP_RELEASE \
                           "\0" IOCOMMON_STAMP_VERSION

struct NumberStamp {
  std::uint32_t size;
  std::uint32_t buildNumber;
};

struct StringsStamp {
  std::uint32_t size;
  char strings[sizeof(IOCOMMON_STAMP_STRINGS)];  // four zero-terminated strings
};

static_assert(sizeof(NumberStamp) == 8, "no padding in the number stamp");

IOCOMMON_STAMP_SECTION("MNUM")
const NumberStamp kNumberStamp = {4u, static_cast<std::uint32_t>(IOCOMMON_BUILD_NUMBER)};

IOCOMMON_STAMP_SECTION("STRS")
const StringsStamp kStringsStamp = {static_cast<std::uint32_t>(sizeof(IOCOMMON_STAMP_STRINGS)),
                                    IOCOMMON_STAMP_STRINGS};

}  // namespace
#endif
