// How a reported assertion comes out on debug output: as a banner, or through DBBreak.
#pragma once

namespace OAH {

// Eight DBPrintf calls: a header, the whole source path, the line, the expression.
void PrintAssertionBanner(const char* expression, const char* sourcePath, int line);

// A reported assertion: through DBBreak when `debugBreak` is set (the show flag, or a
// `break` rule), else as the banner. The plain handler and the rules both report here.
void ReportAssertion(bool debugBreak, const char* expression, const char* sourcePath, int line);

}  // namespace OAH
