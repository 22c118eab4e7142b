/*
 * Prints a failed assertion as a framed block through DBPrintf and then returns; a null path or
 * expression appears as "(null)" instead of reaching %s.
 */
#include "assert_filter/AssertionBanner.hpp"
#include "host/VQRoot.hpp"

namespace OAH {

void PrintAssertionBanner(const char* expression, const char* sourcePath, int line) {
  DBPrintf("\n######### ODA ASSERTION FAILED #########\n");
  DBPrintf("\n");
  DBPrintf("File: %s\n", sourcePath != nullptr ? sourcePath : "(null)");
  DBPrintf("Line: %d\n", line);
  DBPrintf("\n");
  DBPrintf("Expression: %s\n", expression != nullptr ? expression : "(null)");
  DBPrintf("\n");
  DBPrintf("\n###########################################\n");
}

}  // namespace OAH
