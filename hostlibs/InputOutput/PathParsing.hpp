// Turns path text into a location's normalised form (see IO::Location's members).
#pragma once

#include <cstdint>

#include "host/VQRoot.hpp"

namespace IO {

// The separator inside a location's text, whatever the platform.
constexpr unsigned short kInternalSeparator = '/';

struct ParsedPath {
  VQ::UniString text;
  std::uint32_t rootLength = 0;
};

// Both '/' and '\\' separate; empty and "." components are dropped, ".." is kept.
ParsedPath ParsePath(const unsigned short* units, std::uint32_t length);

// Whether any '/'-separated part of a normalised text, root included, is "..".
bool HasParentReference(const VQ::UniString& text) noexcept;

}  // namespace IO
