// The sizes of the classes a module holds by value, as src/host/VQRoot.hpp gives them to
// every module compiled against it. A change here changes the host interface: modules
// built before it would no longer fit the library.
#include <cstddef>

#include "host/VQRoot.hpp"

static_assert(sizeof(VQ::UniString) == 64 && alignof(VQ::UniString) == 8,
              "VQ::UniString: 64 bytes, 8-byte aligned");
static_assert(sizeof(VQ::UniString::CStr) == sizeof(const char*) &&
                  offsetof(VQ::UniString::CStr, text) == 0,
              "VQ::UniString::CStr: its text pointer alone, first");
static_assert(sizeof(VQ::UniString::Concatenation) == 136 &&
                  alignof(VQ::UniString::Concatenation) == 8,
              "VQ::UniString::Concatenation: 136 bytes, 8-byte aligned");
static_assert(sizeof(VQ::Optional<void (*)()>) == 16, "VQ::Optional: a T, then a flag");
