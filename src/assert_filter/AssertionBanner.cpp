/*
 * Writes one assertion to debug output by exactly one of two routes, keeping no state between
 * calls.
 */
#include "assert_filter/AssertionBanner.hpp"
#include "host/VQRoot.hpp"

namespace OAH {

void PrintAssertionBanner(const char* expression, const char* sourcePath, int line) {
  DBPrintf("\n######### ODA ASSERTION FAILED #########\n");
  DBPrintf("\n");
  // A null pointer for %s is undefined in printf formatting, hence the substitute text.
  DBPrintf("File: %s\n", sourcePath != nullptr ? sourcePath : "(null)");
  DBPrintf("Line: %d\n", line);
  DBPrintf("\n");
  DBPrintf("Expression: %s\n", expression != nullptr ? expression : "(null)");
  DBPrintf("\n");
  DBPrintf("\n###########################################\n");
}

void ReportAssertion(bool debugBreak, const char* expression, const char* sourcePath, int line) {
  if (debugBreak) {
    // Null texts pass through unchanged here; only the banner replaces them.
    DBBreak(sourcePath, static_cast<unsigned int>(line), nullptr, expression, nullptr, nullptr);
  } else {
    PrintAssertionBanner(expression, sourcePath, line);
  }
}

}  // namespace OAH
