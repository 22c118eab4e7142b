// How the version file's texts are understood. XML white space (space, tab, CR, LF)
// around a value is layout, as a pretty-printed file has it, never part of the value.
#pragma once

#include "host/VQRoot.hpp"

namespace SU {

// The text without the XML white space around it; white space inside it stays.
VQ::UniString TrimXmlSpace(VQ::UniString text);

// A decimal 32-bit signed number, optionally signed, with whitespace around it; any
// other text, or a number out of range, is 0.
int ParseVersionNumber(const VQ::UniString& text) noexcept;

// "true" (any case) or "1", with whitespace around it; anything else is false.
bool ParseVersionFlag(const VQ::UniString& text) noexcept;

}  // namespace SU
