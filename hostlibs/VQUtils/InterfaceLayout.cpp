// The size of SU::ProductVersionInfo, which a module holds by value, as
// src/host/VQUtils.hpp gives it to every module compiled against it. A change here
// changes the host interface: modules built before it would no longer fit the library.
#include "host/VQUtils.hpp"

static_assert(sizeof(SU::ProductVersionInfo) == 336 && alignof(SU::ProductVersionInfo) == 8,
              "SU::ProductVersionInfo: 336 bytes, 8-byte aligned");
