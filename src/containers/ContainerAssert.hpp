// The containers' one invariant check. Debug builds test the condition and stop the
// process on a broken invariant (the container's memory can no longer be trusted);
// builds with NDEBUG compile the condition away without evaluating it.
#pragma once

#if !defined(NDEBUG)
#  include <cstdio>
#  include <cstdlib>

namespace VQ::Detail {

[[noreturn]] inline void ContainerAssertFailed(const char* path, int line,
                                               const char* condition) noexcept {
  std::fprintf(stderr, "%s:%d: container invariant broken: %s\n", path, line, condition);
  std::abort();
}

}  // namespace VQ::Detail

#  define VQ_CONTAINER_ASSERT(condition) \
    ((condition) ? static_cast<void>(0)  \
                 : ::VQ::Detail::ContainerAssertFailed(__FILE__, __LINE__, #condition))
#else
#  define VQ_CONTAINER_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif
