// The driver's results reach standard output through here, in one piece at the end of a
// command, so that a write that fails (a full disk, a closed descriptor, a reader that
// has gone) is the command's failure and never a silent success.
#pragma once

#include <string_view>

namespace Driver {

// Writes and flushes; throws std::runtime_error "cannot write standard output: REASON".
void WriteStandardOutput(std::string_view text);

}  // namespace Driver
