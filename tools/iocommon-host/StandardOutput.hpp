// The driver's results reach standard output through here, in one piece at the end of a
// command, so that a write that fails (a full disk, a closed descriptor, a reader that
// has gone, a file-size limit) is the command's failure and never a silent success. Its
// own lines on standard error go through here too, so that a file-size limit there cannot
// end the process either.
#pragma once

#include <string_view>

namespace Driver {

// On Windows, puts standard input, output and error in binary mode, so that every line
// the driver writes ends in LF, as the host libraries' debug output on standard error
// does, and `replay` reads its input's bytes as they are, as it reads a FILE (its own
// reading takes CR LF as a line end; a Ctrl+Z byte is no end). A console as standard
// input stays in text mode, where Ctrl+Z ends what is typed. Called first, before
// anything is read or written. Nothing elsewhere.
void UseBinaryStandardStreams() noexcept;

// Writes and flushes; throws std::runtime_error "cannot write standard output: REASON".
void WriteStandardOutput(std::string_view text);
// Writes one line of the driver's own on standard error; one that cannot be written is
// lost.
void WriteStandardError(std::string_view line) noexcept;

}  // namespace Driver
