// The module's own ODA assertion callback.
#pragma once

namespace OAH {

// Drops assertions whose key (expression text followed by the source file's name) is
// on the ignore list; reports the others as a banner on debug output, or through
// DBBreak when the user preference "ShowODAAsserts" is set.
void FilteringAssertHandler(const char* expression, const char* sourcePath, int line);

}  // namespace OAH
