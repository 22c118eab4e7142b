// The driver's results reach standard output through here, in one piece at the end of a
// command, so that a write that fails (a full disk, a closed descriptor, a reader that
// has gone, a file-size limit) is the command's failure and never a silent success. Its
// own lines on standard error go through here too, so that a file-size limit there cannot
// end the process either.
#pragma once

#include <string_view>

namespace Driver {

// Writes and flushes; throws std::runtime_error "cannot write standard output: REASON".
void WriteStandardOutput(std::string_view text);
// Writes one line of the driver's own on standard error; one that cannot be written is
// lost.
void WriteStandardError(std::string_view line) noexcept;

}  // namespace Driver
