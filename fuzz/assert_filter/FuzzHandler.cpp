// The module's assertion handler as the ODA runtime calls it, on arbitrary expression
// texts, source paths and lines.
//
// Input: EXPRESSION 0x00 PATH 0x00 LINE-BYTES. The two texts are NUL-terminated copies
// (so a NUL inside the last part ends the path there); up to four bytes after the second
// NUL give the line, little-endian.
//
// Checked per input: either the assertion is dropped (then the expression followed by
// the path's last component is a listed key) or exactly the eight banner pieces come out,
// with the path, line and expression as given; a listed expression from a path ending in
// its listed file is dropped; no VQ::MemoryManager block outlives the call.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.hpp"
#include "TD_RootTesting.hpp"
#include "VQRootTesting.hpp"
#include "assert_filter/IgnoredAssertions.hpp"
#include "assert_filter/OverrideODAAssertHandler.hpp"
#include "host/TD_Root.hpp"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The last component as a location sees it: a drive root "X:" is no part of it,
// separators are '/' and '\\', empty and "." components are dropped.
std::string LastComponent(const std::string& path) {
  std::string last;
  std::size_t i = 0;
  const char first = path.empty() ? '\0' : path[0];
  if (path.size() >= 2 && path[1] == ':' &&
      ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) {
    i = 2;
  }
  while (i < path.size()) {
    while (i < path.size() && IsSeparator(path[i])) ++i;
    const std::size_t start = i;
    while (i < path.size() && !IsSeparator(path[i])) ++i;
    const std::string component = path.substr(start, i - start);
    if (!component.empty() && component != ".") last = component;
  }
  return last;
}

// Whether a row of the ignore list is this expression and file name (IsListed), or has
// this joined key (IsListedKey).
bool IsListed(const std::string& expression, const std::string& fileName) {
  for (const OAH::IgnoredAssertion& row : OAH::kIgnoredAssertions) {
    if (expression == row.expression && fileName == row.fileName) return true;
  }
  return false;
}

bool IsListedKey(const std::string& key) {
  for (const OAH::IgnoredAssertion& row : OAH::kIgnoredAssertions) {
    if (key == std::string(row.expression) + row.fileName) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The show flag is read once per process; a missing store makes it false, so every
  // reported assertion is a banner.
  VQTesting::UseMissingPreferenceStore();
  VQTesting::DiscardDebugOutput(true);
  OAH::OverrideODAAssertHandler({});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = FuzzSupport::SplitOnNul(data, size, 3);
  const std::string expression(parts[0].c_str());  // c_str: the NUL-terminated copy
  const std::string path(parts[1].c_str());
  std::uint32_t lineBits = 0;
  std::memcpy(&lineBits, parts[2].data(), parts[2].size() < 4 ? parts[2].size() : 4);
  const int line = static_cast<int>(lineBits);

  const std::size_t liveBefore = VQTesting::LiveBlockCount();
  VQTesting::StartDebugCapture(false);
  OdAssert(expression.c_str(), path.c_str(), line);
  const std::vector<std::string> pieces = VQTesting::StopDebugCapture();
  FUZZ_CHECK(VQTesting::LiveBlockCount() == liveBefore);

  if (pieces.empty()) {
    // The key joins the two texts with no separator, so a listed key can also be split
    // elsewhere ("...size()B" from "mElemSetTrackingImpl.cpp").
    FUZZ_CHECK(IsListedKey(expression + LastComponent(path)));
    return 0;
  }
  FUZZ_CHECK(pieces.size() == 8);
  FUZZ_CHECK(pieces[0] == "\n######### ODA ASSERTION FAILED #########\n");
  FUZZ_CHECK(pieces[2] == "File: " + path + "\n");
  FUZZ_CHECK(pieces[3] == "Line: " + std::to_string(line) + "\n");
  FUZZ_CHECK(pieces[5] == "Expression: " + expression + "\n");
  FUZZ_CHECK(pieces[7] == "\n###########################################\n");
  // A listed expression from a path whose last component is its listed file is dropped
  // (two leading separators start a server root, whose first names are no components).
  const bool serverRoot = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
  FUZZ_CHECK(serverRoot || !IsListed(expression, LastComponent(path)));
  return 0;
}
