// Lookup in INI text, with no I/O: the parser sees only the text it is given.
//
// Lines end in LF or CRLF; a UTF-8 byte-order mark at the start is skipped. Blank lines
// and lines starting with ';' or '#' are ignored. "[name]" opens a section, and may be
// followed by a comment; any other line starting with '[' is a malformed header, which
// closes the section above it and opens none. "key=value" lines belong to the section
// above them (none before the first header); a ';' or '#' after a space or a tab in the
// value starts a comment ("k=true ; note" is "true", "k=a;b" is "a;b"). Section and key
// names compare without regard to ASCII case; names and values are trimmed of spaces and
// tabs. The first matching key wins. Anything else on a line makes that line ignored.
#pragma once

#include <optional>
#include <string_view>

namespace VQ::Detail {

std::optional<std::string_view> FindIniValue(std::string_view text, std::string_view section,
                                             std::string_view key) noexcept;

// true/false/yes/no/1/0 in any ASCII case, surrounding spaces and tabs ignored.
std::optional<bool> ParseIniBool(std::string_view value) noexcept;

}  // namespace VQ::Detail
