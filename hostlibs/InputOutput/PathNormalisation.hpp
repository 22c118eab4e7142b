// Turns path text into a location's normalised form (see IO::Location's members).
#pragma once

#include <cstdint>

#include "LocationAccess.hpp"

namespace IO {

// The separator inside a location's text, whatever the platform.
constexpr unsigned short kInternalSeparator = '/';

// The normalised form can be this many units longer than its source (a server root
// gains the separator behind it).
constexpr std::uint32_t kNormalisedSlack = 2;

// Writes the normalised form of `length` units of path text to out, which has room for
// length + kNormalisedSlack units; returns the number written and puts the root's into
// *rootLength. Empty and "." components are dropped, ".." is kept.
std::uint32_t NormalisePath(const unsigned short* units, std::uint32_t length, unsigned short* out,
                            std::uint32_t* rootLength, PathRules rules) noexcept;
// The same, by the callers' rules, for narrow text that is ASCII, each byte one unit
// (ASCII is the same units in every narrow encoding the host knows: UTF-8 and the ANSI
// code pages), so that no conversion is needed first; kNotAscii (out and *rootLength then
// of no use) for any other text.
constexpr std::uint32_t kNotAscii = 0xFFFFFFFFu;
std::uint32_t NormaliseNarrowPath(const char* text, std::uint32_t length, unsigned short* out,
                                  std::uint32_t* rootLength) noexcept;

// The index just behind the last internal separator in units[from, end), or from when
// there is none: where the last component of a normalised text starts.
std::uint32_t ComponentStartBefore(const unsigned short* units, std::uint32_t from,
                                   std::uint32_t end) noexcept;

// Whether any '/'-separated part of a normalised text, root included, is "..".
bool HasParentReference(const unsigned short* units, std::uint32_t length) noexcept;

}  // namespace IO
