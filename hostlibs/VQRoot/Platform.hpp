// The narrow seam between VQRoot and the operating system. Everything else in the
// library is portable; each platform provides these in its own Platform_<os>.cpp.
#pragma once

#include <cstddef>

namespace VQPref {
class IRoot;
}

namespace VQ::Platform {

// Converts text in the system's narrow encoding (character code 0). With out null only
// measures; either way returns the number of UTF-16 units. Never fails: what the
// encoding cannot map becomes U+FFFD.
std::size_t NarrowSystemToUtf16(const char* text, std::size_t bytes, unsigned short* out);
// The reverse: returns the number of bytes (no terminator), measuring when out is null.
std::size_t Utf16ToNarrowSystem(const unsigned short* units, std::size_t length, char* out);

// Writes one piece of debug output as a single unit, so that pieces from several threads
// never interleave inside a piece, whatever its size. Never throws and never ends the
// process (a pipe without a reader included); output errors drop the piece.
void WriteDebugOutput(const char* text, std::size_t bytes) noexcept;
bool IsDebuggerAttached() noexcept;
void BreakIntoDebugger() noexcept;

// The user's preference store (domain -1), or null when the system has none.
VQPref::IRoot* OpenUserPreferences();

}  // namespace VQ::Platform
