// The banner a reported assertion prints on debug output.
#pragma once

namespace OAH {

// Eight DBPrintf calls: a header, the whole source path, the line, the expression.
void PrintAssertionBanner(const char* expression, const char* sourcePath, int line);

}  // namespace OAH
