// iocommon-host: loads the IOCommon module and lets a person or a script use its two
// exports. Debug output goes to standard error, results to standard output.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Arguments.hpp"
#include "BuildStamps.hpp"
#include "DebugOutputProbe.hpp"
#include "ModuleLoader.hpp"
#include "ReporterSettings.hpp"
#include "host/TD_Root.hpp"
#include "host/VQRoot.hpp"

#ifndef IOCOMMON_HOST_VERSION
#define IOCOMMON_HOST_VERSION "0"
#endif

namespace {

constexpr int kUsageError = 2;
constexpr int kFailure = 1;

const char kUsage[] =
    "usage: iocommon-host [--module PATH] COMMAND [ARGS]\n"
    "  assert EXPRESSION PATH LINE   install the module's handler and raise one assertion\n"
    "  replay [FILE|-]               raise one assertion per line \"EXPRESSION<TAB>PATH<TAB>LINE\"\n"
    "                                and print \"N raised, N ignored, N reported\"\n"
    "  bugreport [LOCATION]          run the bug-report set-up and print the reporter's settings\n"
    "  stamps [MODULE]               print the module file's build stamps\n"
    "  --help, --version\n";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

bool ParseLine(const std::string& text, int* line) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0' || value < INT_MIN || value > INT_MAX) {
    return false;
  }
  *line = static_cast<int>(value);
  return true;
}

void InstallFilteringHandler(const Host::ModuleExports& module) {
  module.overrideODAAssertHandler(VQ::Optional<OdAssertFuncPtr>());
}

int RunAssert(const Host::ModuleExports& module, const std::vector<std::string>& args) {
  if (args.size() != 3) throw UsageError("assert takes EXPRESSION PATH LINE");
  int line = 0;
  if (!ParseLine(args[2], &line)) throw UsageError("LINE must be an integer: " + args[2]);
  InstallFilteringHandler(module);
  const std::string expression = Host::SystemText(args[0]);
  const std::string path = Host::SystemText(args[1]);
  OdAssert(expression.c_str(), path.c_str(), line);
  return 0;
}

struct Assertion {
  std::string expression;
  std::string path;
  int line;
};

std::vector<Assertion> ReadAssertions(std::istream& in, const std::string& name) {
  std::vector<Assertion> assertions;
  std::string text;
  for (unsigned long number = 1; std::getline(in, text); ++number) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) continue;
    const std::size_t first = text.find('\t');
    const std::size_t second = first == std::string::npos ? first : text.find('\t', first + 1);
    Assertion assertion{};
    if (second == std::string::npos || text.find('\t', second + 1) != std::string::npos ||
        !ParseLine(text.substr(second + 1), &assertion.line)) {
      throw std::runtime_error(name + ":" + std::to_string(number) +
                               ": expected EXPRESSION<TAB>PATH<TAB>LINE");
    }
    assertion.expression = Host::SystemText(text.substr(0, first));
    assertion.path = Host::SystemText(text.substr(first + 1, second - first - 1));
    assertions.push_back(std::move(assertion));
  }
  if (in.bad()) throw std::runtime_error("cannot read " + name);
  return assertions;
}

int RunReplay(const Host::ModuleExports& module, const std::vector<std::string>& args) {
  if (args.size() > 1) throw UsageError("replay takes at most one FILE");
  std::vector<Assertion> assertions;
  if (args.empty() || args[0] == "-") {
    assertions = ReadAssertions(std::cin, "standard input");
  } else {
    std::ifstream file(std::filesystem::u8path(args[0]), std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + args[0] + ": " + std::strerror(errno));
    assertions = ReadAssertions(file, args[0]);
  }

  // Every line is checked before the first assertion is raised: a bad file raises none.
  InstallFilteringHandler(module);
  unsigned long reported = 0;
  for (const Assertion& assertion : assertions) {
    Host::DebugOutputProbe probe;
    OdAssert(assertion.expression.c_str(), assertion.path.c_str(), assertion.line);
    if (probe.Finish()) ++reported;
  }
  std::cout << assertions.size() << " raised, " << assertions.size() - reported << " ignored, "
            << reported << " reported" << std::endl;
  return 0;
}

int RunBugReport(const Host::ModuleExports& module, const std::vector<std::string>& args) {
  if (args.size() > 1) throw UsageError("bugreport takes at most one LOCATION");
  const VQ::UniString location(args.empty() ? "" : args[0].c_str(), VQ_CHARCODE_UTF8);
  module.setupVQBugReport(location);
  const Host::ReporterSettings settings = Host::ReadReporterSettings();
  std::cout << "package version: " << settings.packageVersion.value_or("(not set)") << '\n'
            << "report location: " << settings.reportLocation.value_or("(not set)") << '\n'
            << "report file location: " << settings.reportFileLocation.value_or("(not set)")
            << std::endl;
  return 0;
}

int RunStamps(const std::string& modulePath, const std::vector<std::string>& args) {
  if (args.size() > 1) throw UsageError("stamps takes at most one MODULE");
  const Host::BuildStamps stamps = Host::ReadBuildStamps(args.empty() ? modulePath : args[0]);
  std::cout << "build number: " << stamps.buildNumber << '\n'
            << "strings: " << stamps.strings[0] << " | " << stamps.strings[1] << " | "
            << stamps.strings[2] << " | " << stamps.strings[3] << std::endl;
  return 0;
}

int Run(int argc, char** argv) {
  const std::vector<std::string> args = Host::ProgramArguments(argc, argv);
  std::string modulePath;
  std::size_t at = 0;
  while (at < args.size()) {
    if (args[at] == "--help" || args[at] == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (args[at] == "--version") {
      std::cout << "iocommon-host " << IOCOMMON_HOST_VERSION << std::endl;
      return 0;
    }
    if (args[at] == "--module") {
      if (at + 1 >= args.size()) throw UsageError("--module needs a PATH");
      modulePath = args[at + 1];
      at += 2;
      continue;
    }
    if (args[at].rfind("--", 0) == 0) throw UsageError("unknown option " + args[at]);
    break;
  }
  if (at >= args.size()) throw UsageError("no command given");
  const std::string command = args[at];
  const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                      args.end());
  if (modulePath.empty()) modulePath = Host::DefaultModulePath();

  if (command == "stamps") return RunStamps(modulePath, rest);
  if (command != "assert" && command != "replay" && command != "bugreport") {
    throw UsageError("unknown command " + command);
  }
  const Host::ModuleExports module = Host::LoadModule(modulePath);
  if (command == "assert") return RunAssert(module, rest);
  if (command == "replay") return RunReplay(module, rest);
  return RunBugReport(module, rest);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const UsageError& error) {
    std::cerr << "iocommon-host: " << error.what() << "\n" << kUsage;
    return kUsageError;
  } catch (const std::exception& error) {
    std::cerr << "iocommon-host: " << error.what() << std::endl;
    return kFailure;
  }
}
