// The sizes of the classes a module holds by value, as src/host/InputOutput.hpp gives
// them to every module compiled against it. A change here changes the host interface:
// modules built before it would no longer fit the library.
#include <cstddef>

#include "host/InputOutput.hpp"

static_assert(sizeof(IO::Location) == 264 && alignof(IO::Location) == 8,
              "IO::Location: 264 bytes, 8-byte aligned");
static_assert(sizeof(IO::Name) == sizeof(VQ::UniString), "IO::Name: its text alone");
static_assert(sizeof(IO::Folder) == 272 && alignof(IO::Folder) == 8,
              "IO::Folder: its status first, 272 bytes, 8-byte aligned");
static_assert(offsetof(IO::CString<256>, inlineBuffer) == 0 &&
                  offsetof(IO::CString<256>, heapBlock) == 256 &&
                  offsetof(IO::CString<256>, valid) == 256 + sizeof(char*),
              "IO::CString<256>: inline buffer, heap block, flag, in this order");
