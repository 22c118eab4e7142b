// 32 threads make the process's first assertion at once. The flag is true, so a thread
// that went on before the initialisation completed (and read a zero flag) would print a
// banner instead of breaking.
#include <atomic>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "VQRootTesting.hpp"
#include "assert_filter/AssertFilterTestSupport.hpp"
#include "assert_filter/OverrideODAAssertHandler.hpp"
#include "assert_filter/ThreadTestSupport.hpp"
#include "host/TD_Root.hpp"

namespace {

using namespace AssertTests;

constexpr std::size_t kThreads = 32;

struct TrueInTheStore {
  static void Use() { VQTesting::UseFixedPreferenceStore(0, true); }
  static constexpr std::optional<Assertion> kFirstAssertion = std::nullopt;
};
using AssertHandlerFirstCallRaceTest = HandlerTest<TrueInTheStore>;

TEST_F(AssertHandlerFirstCallRaceTest, StoreOpenedOnceAndEveryThreadSeesTheSameFlag) {
  const Output output = Observe([] {
    RunTogether(kThreads, [](std::size_t i) {
      OdAssert("value != nullptr", "C:\\ODA\\BimRv\\BmThreaded.cpp", static_cast<int>(i));
    });
  });

  EXPECT_EQ(VQTesting::OpenRootKeyCount(), 1u);
  EXPECT_EQ(VQTesting::CloseRootKeyCount(), 1u);
  ASSERT_EQ(VQTesting::ReadBoolCalls().size(), 1u);
  ExpectShowFlagRead(VQTesting::ReadBoolCalls()[0]);

  ASSERT_EQ(output.breaks.size(), kThreads);
  std::set<unsigned int> lines;
  for (const VQTesting::DBBreakCall& call : output.breaks) {
    EXPECT_EQ(call.path, "C:\\ODA\\BimRv\\BmThreaded.cpp");
    EXPECT_EQ(call.expression, "value != nullptr");
    lines.insert(call.line);
  }
  EXPECT_EQ(lines.size(), kThreads);
  // Only DBBreak lines: no thread printed a banner.
  ASSERT_EQ(output.pieces.size(), kThreads);
  for (const std::string& piece : output.pieces)
    EXPECT_EQ(piece.rfind("DBBreak: ", 0), 0u) << piece;
}

}  // namespace
