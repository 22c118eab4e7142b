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

}  // namespace Driver
