// The driver's command line and the narrow text it hands on. Arguments are UTF-8 inside
// the driver on every platform; Windows delivers them as UTF-16 (the ANSI argv would
// lose what the code page cannot hold).
#pragma once

#include <string>
#include <vector>

namespace Driver {

// The arguments after the program name, as UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// UTF-8 text in the system's narrow encoding (character code 0): what the host's and
// the ODA runtime's narrow functions take. UTF-8 itself on Linux; the ANSI code page on
// Windows, where a character it lacks becomes its default character.
std::string SystemText(const std::string& utf8);

// Whether SystemText keeps every character of `utf8`: always on Linux; on Windows when the
// ANSI code page has each one (a look-alike does not count).
bool SystemTextHolds(const std::string& utf8);

// The system's narrow encoding, named for a message: "the code page 1252".
std::string SystemEncodingName();

// Text in the system's narrow encoding that came from `given` (UTF-8), as UTF-8 to show
// it: `given` itself where the encoding holds it, with U+FFFD for each character that it
// could not hold, when `system` is what SystemText makes of `given`; otherwise `system`
// converted as it stands. `system` itself on Linux.
std::string ShownSystemText(const std::string& system, const std::string& given);

}  // namespace Driver
