/*
 * Skips the program name, tolerating an argc of 0, and converts no text.
 */
#include "Arguments.hpp"

namespace Driver {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string SystemText(const std::string& utf8) { return utf8; }

}  // namespace Driver
