// Debug output inside VQRoot: formatting, the test capture, and the hand-off to the
// platform writer.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace VQ::Detail {

// Formats one piece and emits it as a unit (captured and/or written).
void EmitDebugOutputV(const char* format, std::va_list arguments) noexcept
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 0)))
#endif
    ;
void EmitDebugOutput(const char* format, ...) noexcept
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace VQ::Detail
