// iocommon-host: loads the IOCommon module and lets a person or a script use its two
// exports. Debug output goes to standard error, results to standard output.
#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Arguments.hpp"
#include "BuildStamps.hpp"
#include "CountSummary.hpp"
#include "DebugOutputProbe.hpp"
#include "JsonText.hpp"
#include "ModuleFile.hpp"
#include "ModuleLoader.hpp"
#include "ReplayInput.hpp"
#include "ReporterSettings.hpp"
#include "StandardOutput.hpp"
#include "TD_RootTesting.hpp"
#include "VQRootTesting.hpp"
#include "VersionFileReport.hpp"
#include "assert_filter/AssertionRules.hpp"
#include "assert_filter/AssertionRulesVariable.hpp"
#include "host/TD_Root.hpp"
#include "host/VQRoot.hpp"

#ifndef IOCOMMON_HOST_VERSION
#  define IOCOMMON_HOST_VERSION "0"
#endif

namespace {

// The exit status for a command line that cannot be used; other failures give kFailure.
constexpr int kUsageError = 2;
constexpr int kFailure = 1;
constexpr char kProgram[] = "iocommon-host";

// The README's driver section shows this text as it stands; a test compares the two.
const char kUsage[] =
    "usage: iocommon-host [OPTIONS] COMMAND [--json] [ARGS]\n"
    "  assert EXPRESSION PATH LINE   install the module's handler and raise one assertion\n"
    "  replay [FILE|-]               raise one assertion per line "
    "\"EXPRESSION<TAB>PATH<TAB>LINE\";\n"
    "                                at the end print \"N raised, N ignored, N reported\"\n"
    "  bugreport [LOCATION]          run the bug-report set-up and print the reporter's settings\n"
    "  rules [TEXT]                  print the assertion rules TEXT (or IOCOMMON_ODA_ASSERTS) "
    "gives\n"
    "  stamps [MODULE]               print the module file's build stamps\n"
    "options:\n"
    "  -m, --module=PATH   the module to load (default: the one beside the driver)\n"
    "  --json              print one JSON object on standard output instead of text\n"
    "  -h, --help          print this help and exit; COMMAND --help prints the command's\n"
    "  -V, --version       print the driver's version and exit\n"
    "  --                  end the options (they come before the command's arguments)\n";

// Thrown by the option parser, by Run and by the commands' own operand checks. It derives from
// std::runtime_error, so main must catch it before std::exception, or its exit status and its
// pointer to the help would be lost.
struct UsageError : std::runtime_error {
  explicit UsageError(const std::string& text, std::string whose = std::string())
      : std::runtime_error(text), command(std::move(whose)) {}
  std::string command;  // whose help to point at; empty for the driver's own
};

// What a command prints on standard output, and what went wrong after all, each one line
// on standard error after it, which makes the exit status 1 (a bad line of a replay,
// after the summary of the lines before it; a rule that cannot be read).
struct CommandResult {
  // NOLINTNEXTLINE(google-explicit-constructor): a command returns its text as its result
  CommandResult(std::string text) : output(std::move(text)) {}
  std::string output;
  std::vector<std::string> failures;
};

// What Run gathers from the command line for a command. The json flag may come from the driver's
// options or from the command's.
struct Invocation {
  std::string modulePath;  // as given; empty for the default
  bool json = false;
  std::vector<std::string> operands;
};

// ---- Commands -----------------------------------------------------------------------

// A LINE as the rules read it, by the module's own code; none: why not, as
// `LINE "TEXT" is not a number` or `... is out of range`.
std::optional<std::string> ReadLineArgument(std::string_view text, int* line) {
  HostMemory::String problem;
  if (OAH::ReadLineNumber(text, line, &problem)) return std::nullopt;
  return "LINE " + std::string(std::string_view(problem));
}

std::string ModulePath(const Invocation& invocation) {
  return invocation.modulePath.empty() ? Driver::DefaultModulePath() : invocation.modulePath;
}

// The check comes first because the loader maps the file: one cut short is then an error with a
// message instead of a fault inside the loader.
Driver::ModuleExports LoadCheckedModule(const Invocation& invocation) {
  const std::string path = ModulePath(invocation);
  Driver::CheckModuleFile(path);
  return Driver::LoadModule(path);
}

// Must run before a command raises its first assertion. The empty Optional means that the driver
// supplies no handler of its own.
void InstallFilteringHandler(const Driver::ModuleExports& module) {
  module.overrideODAAssertHandler(VQ::Optional<OdAssertFuncPtr>());
}

// Folds both kinds of output, the banner and the debug break, into "reported"; RunAssert tells
// them apart in its JSON.
const char* Outcome(Driver::DebugOutputSeen seen) {
  return seen == Driver::DebugOutputSeen::Nothing ? "ignored" : "reported";
}

// An assertion is raised with narrow text in the system's encoding. A text that encoding
// cannot hold would be raised as another one (each character it lacks a '?', which rules
// match as such), and the driver would show a text it never raised: it is refused.
std::optional<std::string> CodePageProblem(const char* what, const std::string& text) {
  if (Driver::SystemTextHolds(text)) return std::nullopt;
  return std::string(what) + " has characters that " + Driver::SystemEncodingName() +
         " cannot hold: " + text;
}

CommandResult RunAssert(const Invocation& invocation) {
  const std::vector<std::string>& args = invocation.operands;
  if (args.size() != 3) throw UsageError("assert takes EXPRESSION PATH LINE", "assert");
  int line = 0;
  if (const std::optional<std::string> problem = ReadLineArgument(args[2], &line)) {
    throw UsageError(*problem, "assert");
  }
  for (const auto& [what, text] :
       {std::pair{"EXPRESSION", &args[0]}, std::pair{"PATH", &args[1]}}) {
    if (const std::optional<std::string> problem = CodePageProblem(what, *text)) {
      throw UsageError(*problem, "assert");
    }
  }
  const Driver::ModuleExports module = LoadCheckedModule(invocation);
  InstallFilteringHandler(module);
  const std::string expression = Driver::SystemText(args[0]);
  const std::string path = Driver::SystemText(args[1]);
  Driver::DebugOutputProbe probe;
  OdAssert(expression.c_str(), path.c_str(), line);
  const Driver::DebugOutputSeen seen = probe.Finish();
  if (!invocation.json) return std::string();
  Driver::JsonObject result;
  result.Add("expression", args[0]).Add("path", args[1]).Add("line", std::int64_t{line});
  result.Add("outcome", Outcome(seen));
  if (seen == Driver::DebugOutputSeen::Banner) {
    result.Add("reported_as", "banner");
  } else if (seen == Driver::DebugOutputSeen::DebugBreak) {
    result.Add("reported_as", "debug_break");
  } else {
    result.AddNull("reported_as");
  }
  return result.Text() + "\n";
}

// A line of a replay's input that cannot be raised, or input that cannot be read.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A line longer than this, without its line end, is refused: an endless input (a device,
// a pipe that never sends a line end) must end in an error, not in all the memory there is.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

// Gives a prefix such as "list.txt:3: " for messages about one line of the input.
std::string LinePlace(const std::string& name, unsigned long number) {
  return name + ":" + std::to_string(number) + ": ";
}

// Reads one line without its line end (LF, CR LF, or a CR at the end of the input) into
// *text; false at the end of the input.
bool ReadLine(Driver::ReplayInput& in, std::string* text, unsigned long number) {
  text->clear();
  constexpr int kEnd = Driver::ReplayInput::kEnd;
  for (;;) {
    const int next = in.Take();
    if (next == kEnd) return !text->empty();
    if (next == '\n') return true;
    if (next == '\r') {
      const int after = in.Peek();
      if (after == kEnd || after == '\n') continue;  // the line end, or the end of the input
    }
    // A NUL would cut the text there, and another assertion would be raised.
    if (next == '\0') throw InputError(LinePlace(in.Name(), number) + "NUL byte in line");
    if (text->size() == kMaxLineBytes) {
      throw InputError(LinePlace(in.Name(), number) + "line longer than " +
                       std::to_string(kMaxLineBytes) + " bytes");
    }
    text->push_back(static_cast<char>(next));
  }
}

// Filled through a pointer while the replay runs, so the counts reached so far survive an
// InputError. The ignored ones are not counted but worked out as raised minus reported.
struct ReplayCounts {
  std::int64_t raised = 0;
  std::int64_t reported = 0;
};

std::string RaisedLineText(const std::string& text, const char* what, const std::string& name,
                           unsigned long number) {
  if (const std::optional<std::string> problem = CodePageProblem(what, text)) {
    throw InputError(LinePlace(name, number) + *problem);
  }
  return Driver::SystemText(text);
}

// Raises each line as it is read, so that only one line is held at a time, whatever the
// input's length. The lines before a bad one stay raised and counted.
void Replay(Driver::ReplayInput& in, ReplayCounts* counts) {
  const std::string& name = in.Name();
  std::string text;
  for (unsigned long number = 1; ReadLine(in, &text, number); ++number) {
    if (text.empty()) continue;
    const std::size_t first = text.find('\t');
    const std::size_t second = first == std::string::npos ? first : text.find('\t', first + 1);
    if (second == std::string::npos || text.find('\t', second + 1) != std::string::npos) {
      throw InputError(LinePlace(name, number) + "expected EXPRESSION<TAB>PATH<TAB>LINE");
    }
    int line = 0;
    if (const std::optional<std::string> problem =
            ReadLineArgument(std::string_view(text).substr(second + 1), &line)) {
      throw InputError(LinePlace(name, number) + *problem);
    }
    const std::string expression =
        RaisedLineText(text.substr(0, first), "EXPRESSION", name, number);
    const std::string path =
        RaisedLineText(text.substr(first + 1, second - first - 1), "PATH", name, number);
    Driver::DebugOutputProbe probe;
    OdAssert(expression.c_str(), path.c_str(), line);
    ++counts->raised;
    if (probe.Finish() != Driver::DebugOutputSeen::Nothing) ++counts->reported;
  }
}

// Runs the replay; what stops it after raising began (a bad line, a read error, running
// out of memory) is returned, so that the summary of the lines raised before still comes.
std::optional<std::string> ReplayToEnd(Driver::ReplayInput& in, ReplayCounts* counts) {
  try {
    Replay(in, counts);
  } catch (const std::bad_alloc&) {
    return std::string("out of memory");
  } catch (const std::exception& failure) {
    return std::string(failure.what());
  }
  return std::nullopt;
}

// A module that main unloads once the command's output and failures are written.
std::optional<Driver::ModuleExports> moduleToUnload;

void UnloadAtTheEnd(const Driver::ModuleExports& module) { moduleToUnload = module; }

void UnloadTheModuleLeft() {
  if (moduleToUnload) Driver::UnloadModule(&*moduleToUnload);
  moduleToUnload.reset();
}

// Unloads the module, which prints its summary of counted assertions then (still to
// standard error), and reads that summary.
std::optional<Driver::CountSummary> UnloadAndReadCountSummary(Driver::ModuleExports module) {
  VQTesting::StartDebugCapture(true);
  Driver::UnloadModule(&module);
  return Driver::ReadCountSummary(VQTesting::StopDebugCapture());
}

void AddCountedSites(Driver::JsonObject* json, const std::optional<Driver::CountSummary>& summary) {
  if (summary) {
    json->Add("counted", Driver::CountSummaryJson(*summary));
  } else {
    json->AddNull("counted");
  }
}

CommandResult RunReplay(const Invocation& invocation) {
  const std::vector<std::string>& args = invocation.operands;
  if (args.size() > 1) throw UsageError("replay takes at most one FILE", "replay");
  const Driver::ModuleExports module = LoadCheckedModule(invocation);
  const bool standardInput = args.empty() || args[0] == "-";
  std::optional<Driver::ReplayInput> input;
  if (standardInput) {
    input.emplace();
  } else {
    input.emplace(args[0]);
    // A folder may open, and then fails to read or reads as empty.
    std::error_code ignored;
    if (std::filesystem::is_directory(std::filesystem::u8path(args[0]), ignored)) {
      throw std::runtime_error("cannot read " + args[0] + ": it is a folder");
    }
  }

  InstallFilteringHandler(module);
  ReplayCounts counts;
  const std::optional<std::string> error = ReplayToEnd(*input, &counts);
  const std::int64_t ignored = counts.raised - counts.reported;
  std::string output;
  if (invocation.json) {
    Driver::JsonObject json;
    json.Add("raised", counts.raised)
        .Add("ignored", ignored)
        .Add("reported", counts.reported)
        .Add("error", error);
    AddCountedSites(&json, UnloadAndReadCountSummary(module));
    output = json.Text() + "\n";
  } else {
    output = std::to_string(counts.raised) + " raised, " + std::to_string(ignored) + " ignored, " +
             std::to_string(counts.reported) + " reported\n";
    // The module's summary of what `count` counted comes at its unload, after the driver's.
    UnloadAtTheEnd(module);
  }
  CommandResult result(std::move(output));
  if (error) result.failures.push_back(*error);
  return result;
}

CommandResult RunBugReport(const Invocation& invocation) {
  const std::vector<std::string>& args = invocation.operands;
  if (args.size() > 1) throw UsageError("bugreport takes at most one LOCATION", "bugreport");
  const Driver::ModuleExports module = LoadCheckedModule(invocation);
  const VQ::UniString location(args.empty() ? "" : args[0].c_str(), VQ_CHARCODE_UTF8);
  const Driver::VersionFileWatch watch;
  module.setupVQBugReport(location);
  const Driver::VersionFileReport versionFile = watch.Finish();
  Driver::WriteStandardError(std::string(kProgram) + ": " +
                             Driver::DescribeVersionFile(versionFile) + "\n");

  const Driver::ReporterSettings settings = Driver::ReadReporterSettings();
  // The reporter holds the location in the system's narrow encoding.
  std::optional<std::string> reportLocation;
  if (settings.reportLocation) {
    reportLocation = Driver::ShownSystemText(*settings.reportLocation, args.empty() ? "" : args[0]);
  }
  if (invocation.json) {
    Driver::JsonObject file;
    file.Add("path", versionFile.path)
        .Add("found", versionFile.found)
        .Add("read", versionFile.read)
        .Add("reason", versionFile.reason);
    return Driver::JsonObject()
               .Add("package_version", settings.packageVersion)
               .Add("report_location", reportLocation)
               .Add("report_file_location", settings.reportFileLocation)
               .Add("version_file", file)
               .Text() +
           "\n";
  }
  return "package version: " + settings.packageVersion.value_or("(not set)") + "\n" +
         "report location: " + reportLocation.value_or("(not set)") + "\n" +
         "report file location: " + settings.reportFileLocation.value_or("(not set)") + "\n";
}

Driver::JsonObject RuleObject(const OAH::AssertionRule& rule) {
  Driver::JsonObject object;
  object.Add("built_in", rule.number == 0);
  if (rule.number == 0) {
    object.AddNull("number");
  } else {
    object.Add("number", std::int64_t{rule.number});
  }
  object.Add("action", OAH::ActionName(rule.action)).Add("file", rule.file);
  if (rule.line) {
    object.Add("line", std::int64_t{*rule.line});
  } else {
    object.AddNull("line");
  }
  if (!rule.expression) return object.AddNull("expression");
  return object.Add("expression", std::string_view(*rule.expression));
}

// Parsed by the module's own code, compiled into the driver as well.
CommandResult RunRules(const Invocation& invocation) {
  const std::vector<std::string>& args = invocation.operands;
  if (args.size() > 1) throw UsageError("rules takes at most one TEXT", "rules");
  const OAH::RuleList list = args.empty()
                                 ? OAH::ParseAssertionRules(OAH::ReadAssertionRulesVariable())
                                 : OAH::ParseAssertionRules(args[0]);
  std::vector<OAH::AssertionRule> rules = OAH::BuiltInRules();
  rules.insert(rules.end(), list.rules.begin(), list.rules.end());

  std::string output;
  if (invocation.json) {
    std::vector<Driver::JsonObject> ruleObjects;
    for (const OAH::AssertionRule& rule : rules) ruleObjects.push_back(RuleObject(rule));
    std::vector<Driver::JsonObject> skippedObjects;
    for (const OAH::SkippedRule& skipped : list.skipped) {
      skippedObjects.push_back(Driver::JsonObject()
                                   .Add("number", std::int64_t{skipped.number})
                                   .Add("text", skipped.text)
                                   .Add("reason", skipped.reason));
    }
    output = Driver::JsonObject().Add("rules", ruleObjects).Add("skipped", skippedObjects).Text() +
             "\n";
  } else {
    for (const OAH::AssertionRule& rule : rules) {
      output += std::string_view(OAH::NormalForm(rule));
      output += '\n';
    }
  }
  CommandResult result(output);
  for (const OAH::SkippedRule& skipped : list.skipped) {
    result.failures.emplace_back(std::string_view(OAH::SkippedRuleMessage(skipped)));
  }
  return result;
}

CommandResult RunStamps(const Invocation& invocation) {
  const std::vector<std::string>& args = invocation.operands;
  if (args.size() > 1) throw UsageError("stamps takes at most one MODULE", "stamps");
  // An operand comes before --module, which comes before the default path.
  const std::string path = args.empty() ? ModulePath(invocation) : args[0];
  // The stamp reader opens the file without the loader, so the check is needed here as well; it
  // turns a folder, a FIFO or a shortened file into a plain error.
  Driver::CheckModuleFile(path);
  const Driver::BuildStamps stamps = Driver::ReadBuildStamps(path);
  if (invocation.json) {
    return Driver::JsonObject()
               .Add("module", path)
               .Add("build_number", std::int64_t{stamps.buildNumber})
               .Add("strings",
                    std::vector<std::string>(stamps.strings.begin(), stamps.strings.end()))
               .Text() +
           "\n";
  }
  return "build number: " + std::to_string(stamps.buildNumber) + "\n" +
         "strings: " + stamps.strings[0] + " | " + stamps.strings[1] + " | " + stamps.strings[2] +
         " | " + stamps.strings[3] + "\n";
}

// One row of the command table: Run finds it by name, prints help for --help and otherwise calls
// run with the finished Invocation.
struct Command {
  const char* name;
  CommandResult (*run)(const Invocation&);
  const char* help;  // printed by COMMAND --help
};

const Command kCommands[] = {
    {"assert", RunAssert,
     "usage: iocommon-host [OPTIONS] assert [--json] EXPRESSION PATH LINE\n"
     "Installs the module's assertion handler and raises one assertion. The banner or the\n"
     "DBBreak line of a reported assertion goes to standard error; standard output stays\n"
     "empty, or holds with --json whether the assertion was ignored or reported.\n"},
    {"replay", RunReplay,
     "usage: iocommon-host [OPTIONS] replay [--json] [FILE|-]\n"
     "Installs the module's handler, then reads one assertion per line\n"
     "\"EXPRESSION<TAB>PATH<TAB>LINE\" from FILE (standard input for - or none; blank lines\n"
     "are skipped; at most 1048576 bytes a line, its line end aside; no NUL byte) and raises\n"
     "each as it is read. Prints \"N raised, N ignored, N reported\" at the end, or at the\n"
     "first bad line or failed read, which standard error names (exit status 1).\n"},
    {"bugreport", RunBugReport,
     "usage: iocommon-host [OPTIONS] bugreport [--json] [LOCATION]\n"
     "Runs the module's bug-report set-up with LOCATION (empty when left out) and prints\n"
     "the three settings the bug reporter got, \"(not set)\" for one not made. Standard\n"
     "error names the product version file looked for, whether it was found and read,\n"
     "and why a file found was not read.\n"},
    {"rules", RunRules,
     "usage: iocommon-host [OPTIONS] rules [--json] [TEXT]\n"
     "Prints the assertion rules that TEXT gives (without TEXT, the variable\n"
     "IOCOMMON_ODA_ASSERTS, read as the module reads it), one a line as\n"
     "ACTION:FILE:LINE:EXPRESSION with * for any, the built-in ones first. Each rule that\n"
     "cannot be read is named on standard error with the reason; then the exit status is 1.\n"
     "Loads no module.\n"},
    {"stamps", RunStamps,
     "usage: iocommon-host [OPTIONS] stamps [--json] [MODULE]\n"
     "Prints the build stamps of MODULE (default: the module --module names, or the one\n"
     "beside the driver) without loading it: \"build number: N\" and\n"
     "\"strings: EDITION | VERSION | RELEASE | VERSION\".\n"},
};

// ---- Command line -------------------------------------------------------------------

enum OptionId { kHelp = 'h', kVersion = 'V', kModule = 'm', kJson = 256 };

// getopt_long over `args` (args[0] names the program or the command). With a leading
// '+' it stops at the first operand, so that an operand such as the LINE -4 is never
// taken for an option; "--" ends the options. Returns the index of the first operand.
template <class OnOption>
std::size_t ParseOptions(std::vector<std::string>& args, const char* shortOptions,
                         const option* longOptions, const std::string& command, OnOption onOption) {
  // getopt_long wants writable char pointers. They point into the strings of args, so args must
  // not be changed or resized until the loop is done.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  const int argc = static_cast<int>(args.size());
  // Silences getopt's own messages; errors leave here as UsageError, worded alike on all
  // platforms.
  opterr = 0;
  optind = 0;  // a full restart, on glibc and on MinGW-w64 alike
  for (;;) {
    // Remembers which argument is about to be read, since getopt may move optind past it. Before
    // the first call optind is 0 while reading starts at args[1], hence the 1. For a leading
    // "--bogus" this is 1, and the error can quote "--bogus" in full.
    const auto before = static_cast<std::size_t>(optind == 0 ? 1 : optind);
    const int id = getopt_long(argc, argv.data(), shortOptions, longOptions, nullptr);
    if (id == -1) break;
    // A long option is always one argument of its own; a short one may share it.
    const std::string given = before < args.size() && args[before].rfind("--", 0) == 0
                                  ? args[before]
                                  : std::string("-") + static_cast<char>(optopt);
    // MinGW-w64 also answers ':' for an argument given to an option that takes none.
    if (id == '?' || (id == ':' && given.find('=') != std::string::npos)) {
      throw UsageError("invalid option " + given, command);
    }
    // The ':' at the start of the short options makes getopt answer ':' for a missing argument
    // instead of '?'. A lone -m gives "option -m needs an argument".
    if (id == ':') throw UsageError("option " + given + " needs an argument", command);
    onOption(id, optarg != nullptr ? std::string(optarg) : std::string());
  }
  // getopt has stepped over a "--", so the index names the first operand, or equals args.size()
  // when there is none.
  return static_cast<std::size_t>(optind);
}

CommandResult Run(int argc, char** argv) {
  // Built from the program's name on: inserting it in front trips GCC 12's null-dereference
  // analysis in some builds.
  std::vector<std::string> args{std::string(kProgram)};
  const std::vector<std::string> given = Driver::ProgramArguments(argc, argv);
  args.insert(args.end(), given.begin(), given.end());

  Invocation invocation;
  bool help = false;
  bool version = false;
  static const option kDriverOptions[] = {{"module", required_argument, nullptr, kModule},
                                          {"json", no_argument, nullptr, kJson},
                                          {"help", no_argument, nullptr, kHelp},
                                          {"version", no_argument, nullptr, kVersion},
                                          {nullptr, 0, nullptr, 0}};
  std::size_t at = ParseOptions(args, "+:hVm:", kDriverOptions, std::string(),
                                [&](int id, const std::string& value) {
                                  if (id == kHelp) help = true;
                                  if (id == kVersion) version = true;
                                  if (id == kJson) invocation.json = true;
                                  if (id == kModule) {
                                    if (value.empty()) throw UsageError("--module needs a PATH");
                                    invocation.modulePath = value;
                                  }
                                });
  if (help) return std::string(kUsage);
  if (version) return std::string(kProgram) + " " + IOCOMMON_HOST_VERSION + "\n";
  if (at >= args.size()) throw UsageError("no command given");

  const Command* command = nullptr;
  for (const Command& candidate : kCommands) {
    if (args[at] == candidate.name) command = &candidate;
  }
  if (command == nullptr) throw UsageError("unknown command " + args[at]);

  std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(at), args.end());
  static const option kCommandOptions[] = {{"json", no_argument, nullptr, kJson},
                                           {"help", no_argument, nullptr, kHelp},
                                           {nullptr, 0, nullptr, 0}};
  bool commandHelp = false;
  at = ParseOptions(rest, "+:h", kCommandOptions, command->name, [&](int id, const std::string&) {
    if (id == kHelp) commandHelp = true;
    if (id == kJson) invocation.json = true;
  });
  if (commandHelp) return std::string(command->help);
  invocation.operands.assign(rest.begin() + static_cast<std::ptrdiff_t>(at), rest.end());
  return command->run(invocation);
}

}  // namespace

int main(int argc, char** argv) {
  Driver::UseBinaryStandardStreams();
  try {
    const CommandResult result = Run(argc, argv);
    std::optional<std::string> writeError;
    try {
      Driver::WriteStandardOutput(result.output);
    } catch (const std::exception& error) {
      writeError = error.what();
    }
    for (const std::string& failure : result.failures) {
      Driver::WriteStandardError(std::string(kProgram) + ": " + failure + "\n");
    }
    if (writeError) Driver::WriteStandardError(std::string(kProgram) + ": " + *writeError + "\n");
    UnloadTheModuleLeft();
    return writeError || !result.failures.empty() ? kFailure : 0;
  } catch (const UsageError& error) {
    const std::string help = std::string(kProgram) +
                             (error.command.empty() ? "" : " " + error.command) + " --help";
    Driver::WriteStandardError(std::string(kProgram) + ": " + error.what() + " (see " + help +
                               ")\n");
    return kUsageError;
  } catch (const std::bad_alloc&) {
    Driver::WriteStandardError(std::string(kProgram) + ": out of memory\n");
    return kFailure;
  } catch (const std::exception& error) {
    Driver::WriteStandardError(std::string(kProgram) + ": " + error.what() + "\n");
    return kFailure;
  }
}
