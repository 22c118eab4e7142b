// The one seam between VQRoot and the operating system: Platform_posix.cpp or
// Platform_win32.cpp provides these (the latter with DebuggerParts_win32.cpp, a rule kept
// apart so that a test can give it any code page), and no other file of the library holds
// a platform rule. The portable side calls them with valid arguments only; the platform
// side keeps no state the portable side must know of, and knows nothing of the control
// surface.
#pragma once

#include <cstddef>

namespace VQPref {
class IRoot;
}

namespace VQ::Platform {

// Converts text in the system's narrow encoding (character code 0). With out null only
// measures; either way returns the number of UTF-16 units, never more than `bytes`, so a
// caller may convert a short text into a buffer of that size without measuring. Never
// fails: what the encoding cannot map becomes U+FFFD. May throw std::length_error for a
// text the system cannot convert in one call.
std::size_t NarrowSystemToUtf16(const char* text, std::size_t bytes, unsigned short* out);
// The reverse: returns the number of bytes (no terminator), measuring when out is null.
// What the encoding lacks becomes its default character, never a look-alike.
std::size_t Utf16ToNarrowSystem(const unsigned short* units, std::size_t length, char* out);

// Writes one piece of debug output as a single unit, so that pieces from several threads
// never interleave inside a piece, whatever its size. Safe from any thread and during
// exit; never throws, keeps errno, and never ends the process (a pipe without a reader
// and a file-size limit included): output errors drop the piece.
void WriteDebugOutput(const char* text, std::size_t bytes) noexcept;
// Whether a debugger could catch a break now; a break without one must not be tried.
bool IsDebuggerAttached() noexcept;
// Stops in the attached debugger; returns when it lets the process go on.
void BreakIntoDebugger() noexcept;
// Ends the process at once and abnormally, as the C heap does when it finds itself
// corrupted: no exit handlers, no destructors of statics, no message of its own.
[[noreturn]] void StopProcess() noexcept;

// The user's preference store (domain -1), or null when the system has none. The root
// comes from Detail::NewRoot (PreferenceRoots.hpp), so CloseRootKey can destroy it; an
// allocation failure throws VQ::OutOfMemoryException and leaves nothing open.
VQPref::IRoot* OpenUserPreferences();

}  // namespace VQ::Platform
