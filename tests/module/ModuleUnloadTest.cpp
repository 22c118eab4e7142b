// The module loaded and unloaded by file, as the add-on does it. Once the module has
// gone, the ODA runtime must not hold a callback into its unmapped code; a callback that
// a caller installed stays where it is, and is not even exchanged for a moment when the
// module never installed its handler; and the load's memory all goes back.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModuleFile.hpp"
#include "TD_RootTesting.hpp"
#include "VQRootTesting.hpp"
#include "assert_filter/AssertFilterTestSupport.hpp"
#include "host/TD_Root.hpp"
#include "host/VQRoot.hpp"

namespace {

using ModuleFile::FindFunction;
using ModuleFile::kOverrideSymbol;
using ModuleFile::LoadModule;
using ModuleFile::ModuleHandle;
using ModuleFile::ModuleIsLoaded;
using ModuleFile::ModulePath;
using ModuleFile::OverrideFn;
using ModuleFile::UnloadModule;

// Loads the module and resolves the installer; unloads it at the latest when destroyed.
class LoadedModule {
public:
  LoadedModule() : handle_(LoadModule()) {
    if (handle_ != nullptr) {
      override = reinterpret_cast<OverrideFn>(FindFunction(handle_, kOverrideSymbol));
    }
  }
  ~LoadedModule() { Unload(); }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  void Unload() {
    if (handle_ != nullptr) UnloadModule(handle_);
    handle_ = nullptr;
    override = nullptr;
  }

  OverrideFn override = nullptr;

private:
  ModuleHandle handle_;
};

int callerCalls = 0;
void CallerCallback(const char*, const char*, int) { ++callerCalls; }

struct UnloadCase {
  const char* name;
  void (*install)(OverrideFn override);  // runs while the module is loaded
  OdAssertFuncPtr expectedAfterUnload;   // null: the runtime's built-in callback
  std::uint64_t exchangesAtUnload;       // odSetAssertFunc calls the unload makes

  friend void PrintTo(const UnloadCase& row, std::ostream* out) { *out << row.name; }
};

class ModuleUnloadTest : public ::testing::TestWithParam<UnloadCase> {
protected:
  void SetUp() override {
    odSetAssertFunc(nullptr);
    callerCalls = 0;
  }
  // Also after a failed expectation: nothing may call into a module that has gone.
  void TearDown() override { odSetAssertFunc(nullptr); }
};

TEST_P(ModuleUnloadTest, LeavesNoCallbackIntoTheModule) {
  const UnloadCase& row = GetParam();
  std::uint64_t calls = 0;
  {
    LoadedModule module;
    ASSERT_NE(module.override, nullptr) << "cannot load " << ::testing::PrintToString(ModulePath());
    row.install(module.override);
    calls = ODATesting::SetAssertFuncCallCount();
  }
  ASSERT_FALSE(ModuleIsLoaded()) << "the module stayed in the process";
  ASSERT_EQ(ODATesting::InstalledAssertFunc(), row.expectedAfterUnload);
  EXPECT_EQ(ODATesting::SetAssertFuncCallCount() - calls, row.exchangesAtUnload);

  ::testing::internal::CaptureStderr();
  OdAssert("count > 0", "C:\\ODA\\Source\\Kernel.cpp", 77);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  if (row.expectedAfterUnload == nullptr) {
    EXPECT_EQ(printed, "ODA assertion: C:\\ODA\\Source\\Kernel.cpp:77: count > 0\n");
    EXPECT_EQ(callerCalls, 0);
  } else {
    EXPECT_EQ(printed, "");
    EXPECT_EQ(callerCalls, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleUnloadTest,
    ::testing::Values(
        // The module's handler found in place: one exchange takes it out.
        UnloadCase{"ModuleHandlerGivesWayToTheDefault", [](OverrideFn override) { override({}); },
                   nullptr, 1},
        // What the module's handler replaced was dropped when it was installed.
        UnloadCase{"ModuleHandlerOverACallerCallbackGivesWayToTheDefault",
                   [](OverrideFn override) {
                     odSetAssertFunc(&CallerCallback);
                     override({});
                   },
                   nullptr, 1},
        // Installed once, replaced since: the probe, then the caller's callback back.
        UnloadCase{"CallerCallbackOverTheModuleHandlerStays",
                   [](OverrideFn override) {
                     override({});
                     odSetAssertFunc(&CallerCallback);
                   },
                   &CallerCallback, 2},
        // The module never installed its handler: unload does not touch the runtime.
        UnloadCase{"CallerCallbackThroughTheModuleStays",
                   [](OverrideFn override) { override(&CallerCallback); }, &CallerCallback, 0},
        UnloadCase{"CallerCallbackWithoutTheModuleStays",
                   [](OverrideFn) { odSetAssertFunc(&CallerCallback); }, &CallerCallback, 0},
        UnloadCase{"DefaultThroughTheModuleStays",
                   [](OverrideFn override) { override(OdAssertFuncPtr{nullptr}); }, nullptr, 0}),
    [](const ::testing::TestParamInfo<UnloadCase>& param) {
      return std::string(param.param.name);
    });

// Each load builds the ignore list and each unload destroys it; a handler call in
// between initialises the show flag, whose record is gone by then too. With assertion
// rules, each load reads them anew, and its unload destroys them and what `once`
// remembered.
void ExpectEveryBlockBack(const std::optional<std::string>& rules) {
  odSetAssertFunc(nullptr);
  AssertTests::SetAssertionRules(rules);
  const std::size_t live = VQTesting::LiveBlockCount();
  VQTesting::StartMemoryRecording();
  for (int round = 0; round < 3; ++round) {
    LoadedModule module;
    ASSERT_NE(module.override, nullptr);
    module.override({});
    const AssertTests::Output output =
        AssertTests::Raise(AssertTests::kListedExpression, AssertTests::kListedPath, 12);
    EXPECT_TRUE(output.Empty()) << "round " << round;
    if (rules) {
      EXPECT_EQ(AssertTests::Raise("x", "C:\\ODA\\Repeat.cpp", 1).pieces.size(), 8u)
          << "round " << round;
      EXPECT_TRUE(AssertTests::Raise("x", "C:\\ODA\\Repeat.cpp", 1).Empty()) << "round " << round;
    }
    module.Unload();
    ASSERT_FALSE(ModuleIsLoaded()) << "round " << round;
  }
  const std::vector<VQTesting::MemoryEvent> events = VQTesting::StopMemoryRecording();
  odSetAssertFunc(nullptr);
  AssertTests::SetAssertionRules(std::nullopt);

  std::map<const void*, int> outstanding;
  std::size_t allocations = 0;
  for (const VQTesting::MemoryEvent& event : events) {
    if (event.kind == VQTesting::MemoryEvent::Allocate) {
      ++outstanding[event.block];
      ++allocations;
    } else {
      const auto found = outstanding.find(event.block);  // null and older blocks: not ours
      if (found != outstanding.end() && --found->second == 0) outstanding.erase(found);
    }
  }
  EXPECT_GE(allocations, 3u) << "no load built its ignore list";
  EXPECT_TRUE(outstanding.empty()) << outstanding.size() << " blocks never freed";
  EXPECT_EQ(VQTesting::LiveBlockCount(), live);
}

TEST(ModuleLoadUnloadTest, GivesBackEveryBlock) { ExpectEveryBlockBack(std::nullopt); }

TEST(ModuleLoadUnloadTest, GivesBackEveryBlockOfItsAssertionRules) {
  ExpectEveryBlockBack("ignore:Other.cpp;once:Repeat.cpp");
}

}  // namespace

namespace {

// The unload withdraws the handler, then prints what `count` counted, then gives back
// the table; a process that exits with the module loaded prints no summary.
TEST(ModuleLoadUnloadTest, PrintsTheCountSummaryAtUnload) {
  odSetAssertFunc(nullptr);
  AssertTests::SetAssertionRules("count:Counted.cpp");
  const std::size_t live = VQTesting::LiveBlockCount();
  {
    LoadedModule module;
    ASSERT_NE(module.override, nullptr);
    module.override({});
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(AssertTests::Raise("p", "C:\\ODA\\Counted.cpp", 7).Empty());
    }
    EXPECT_TRUE(AssertTests::Raise("q", "/oda/Counted.cpp", 8).Empty());
    EXPECT_EQ(AssertTests::Raise("x", "C:\\ODA\\Other.cpp", 1).pieces.size(), 8u);
    const AssertTests::Output unload = AssertTests::Observe([&] { module.Unload(); });
    EXPECT_EQ(unload.pieces, (std::vector<std::string>{
                                 "IOCommon: 4 assertions counted at 2 sites\n",
                                 "IOCommon:   3  Counted.cpp:7  p\n",
                                 "IOCommon:   1  Counted.cpp:8  q\n",
                             }));
    EXPECT_EQ(ODATesting::InstalledAssertFunc(), nullptr);
  }
  EXPECT_EQ(VQTesting::LiveBlockCount(), live);
  AssertTests::SetAssertionRules(std::nullopt);
}

}  // namespace
