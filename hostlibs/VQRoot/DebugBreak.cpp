// DBBreak: one line on the debug output, then a break only when a debugger is there to
// catch it (an unattended process must not die of SIGTRAP).
#include "Platform.hpp"
#include "VQRootHooks.hpp"
#include "host/VQRoot.hpp"

namespace {

const char* Shown(const char* text) noexcept { return text != nullptr ? text : "(null)"; }

}  // namespace

void DBBreak(const char* path, unsigned int line, const char* message, const char* expression,
             const char* extra1, const char* extra2) {
  VQ::Hooks::DBBreakCalled(path, line, message, expression, extra1, extra2);
  DBPrintf("DBBreak: %s:%u: %s\n", Shown(path), line, Shown(expression));
  if (VQ::Platform::IsDebuggerAttached()) VQ::Platform::BreakIntoDebugger();
}
