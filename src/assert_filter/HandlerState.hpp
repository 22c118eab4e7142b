// What the module's handler uses, owned in one place: the ignore list (built when the
// module loads), the assertion rules with their site table (read at the handler's first
// call), and their teardown when the module unloads (src/module/LoadEntry.cpp).
#pragma once

#include "assert_filter/AssertionRuleSet.hpp"

namespace OAH {

// Reads the rules into the module's one place for them; the handler calls it once, from
// the initialiser of a function-local static, so that one thread reads while the others
// wait and a read that throws is made again at the next call.
AssertionRuleSet& MakeHandlerRules();

// The rules once made, null before (and after the teardown).
const AssertionRuleSet* HandlerRulesIfMade() noexcept;

// The unload: withdraws the handler first, so that the runtime stops calling it; then
// prints the summary of what `count` counted, and destroys the rules, their site table
// and the ignore list. For the module's unload alone: never while the process is
// terminating, when other threads may still be inside the handler or may have been ended
// holding a lock that freeing takes.
void TearDownHandlerState() noexcept;

}  // namespace OAH
