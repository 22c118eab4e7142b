// The narrow seam between TD_Root and the operating system; every other file of the
// library is portable.
#pragma once

#include <cstddef>

namespace ODA::Platform {

// Writes the bytes to standard error at once, unbuffered. A standard error that cannot
// take them (a pipe whose reader has gone) loses them; it never ends the process.
void WriteStandardError(const char* text, std::size_t bytes) noexcept;

}  // namespace ODA::Platform
