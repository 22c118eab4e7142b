// Debug output inside VQRoot: formatting, the test capture, and the hand-off to the
// platform writer.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace VQ::Detail {

// Pieces are formatted into a stack buffer of this size first.
constexpr std::size_t kStackPiece = 1024;

// After vsnprintf into the stack buffer: emits the piece as a unit (captured and/or
// written) when it fitted (or drops it when
// the format failed) and tells whether it is done with.
bool EmitIfComplete(const char* stack, int length) noexcept;
// A piece of `length` bytes that did not fit: formatted again, with its arguments started
// afresh, into a block of its size.
void EmitLongPiece(const char* stack, int length, const char* format,
                   std::va_list arguments) noexcept
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 0)))
#endif
    ;
// Formats one piece and emits it as a unit.
void EmitDebugOutput(const char* format, ...) noexcept
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace VQ::Detail
