// How the version file's number and flag texts are understood.
#pragma once

#include "host/VQRoot.hpp"

namespace SU {

// A decimal 32-bit signed number, optionally signed, with whitespace around it; any
// other text, or a number out of range, is 0.
int ParseVersionNumber(const VQ::UniString& text) noexcept;

// "true" (any case) or "1", with whitespace around it; anything else is false.
bool ParseVersionFlag(const VQ::UniString& text) noexcept;

}  // namespace SU
