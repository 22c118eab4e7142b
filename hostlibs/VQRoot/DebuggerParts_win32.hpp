// How debug output is cut into the parts OutputDebugStringA takes, on Windows.
#pragma once

#include <cstddef>

namespace VQ::Detail {

// The bytes the next part takes of `bytes` bytes of `text` in code page `codePage`: all of
// them when they fit in `room`, else at most `room`, ending where a character ends, so
// that a debugger never shows a character split over two parts (a lead byte of code page
// 932 at the end of one and its trail byte, perhaps a '\\', at the start of the next). In
// UTF-8 a part ends before a character's first byte; in a double-byte code page the
// characters are counted from the start of the text, since a byte that follows a lead
// byte can look like a lead byte itself. Text that is not well formed is cut at `room`
// where no character ends nearby. At least one byte when there are any and `room` is 1 or
// more.
std::size_t DebuggerPartLength(const char* text, std::size_t bytes, std::size_t room,
                               unsigned int codePage) noexcept;

}  // namespace VQ::Detail
