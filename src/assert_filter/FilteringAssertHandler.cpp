#include "assert_filter/FilteringAssertHandler.hpp"

#include "assert_filter/AssertionBanner.hpp"
#include "assert_filter/AssertionRuleSet.hpp"
#include "assert_filter/BoolPreference.hpp"
#include "assert_filter/HandlerState.hpp"
#include "assert_filter/IgnoreList.hpp"
#include "host/InputOutput.hpp"
#include "host/VQRoot.hpp"

namespace OAH {
namespace {

bool ReadShowFlag() {
  const VQ::UniString valueName("ShowODAAsserts", VQ_CHARCODE_SYSTEM);
  const VQ::UniString section("RevitInOut", VQ_CHARCODE_SYSTEM);
  const bool defaultValue = false;
  BoolPreference preference(VQPref::UserDomain, section, valueName, defaultValue, 1);
  return preference.Get();
}

bool IsIgnored(const IO::Location& location, IO::Name& name, const char* expression) {
  static_cast<void>(location.GetLastLocalName(&name));
  return IsOnIgnoreList(name, expression);
}

}  // namespace

void FilteringAssertHandler(const char* expression, const char* sourcePath, int line) {
  // A function-local static: one thread initialises it while first callers wait, and an
  // exception leaves it uninitialised for the next caller.
  static const bool showFlag = ReadShowFlag();
  // Read after the show flag and on its own, so that a failed read is tried again at the
  // next call without the preference being read again. Owned by the module's state, which
  // destroys it at unload after the handler is withdrawn.
  static AssertionRuleSet& rules = MakeHandlerRules();
  if (!rules.Empty()) {
    rules.Apply(showFlag, expression, sourcePath, line);
    return;
  }

  IO::Name name;
  const IO::Location location(sourcePath);
  if (IsIgnored(location, name, expression)) return;
  ReportAssertion(showFlag, expression, sourcePath, line);
}

}  // namespace OAH
