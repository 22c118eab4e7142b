#include "Arguments.hpp"

namespace Driver {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string SystemText(const std::string& utf8) { return utf8; }

bool SystemTextHolds(const std::string&) { return true; }

std::string SystemEncodingName() { return "UTF-8"; }

std::string ShownSystemText(const std::string& system, const std::string&) { return system; }

}  // namespace Driver
