// What the preference store does alike on every platform, in the INI file on POSIX systems
// and in the registry on Windows.
#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

#include "PreferencesTestSupport.hpp"
#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

using PreferenceTests::PreferencesTest;

TEST_F(PreferencesTest, ConcurrentOpenReadCloseIsSafe) {
  StoreShowAsserts(true);
  constexpr int kThreads = 32;
  std::vector<std::thread> threads;
  std::vector<int> seen(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&seen, t] {
      VQPref::IRoot* root = VQPref::OpenRootKey(VQPref::UserDomain);
      bool value = false;
      if (root != nullptr) root->ReadBool("RevitInOut", "ShowODAAsserts", &value, false, 1);
      VQPref::CloseRootKey(&root);
      seen[static_cast<std::size_t>(t)] = value ? 1 : 0;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int s : seen) EXPECT_EQ(s, 1);
  EXPECT_EQ(VQTesting::OpenRootKeyCount(), std::size_t{kThreads});
  EXPECT_EQ(VQTesting::CloseRootKeyCount(), std::size_t{kThreads});
  EXPECT_EQ(VQTesting::ReadBoolCalls().size(), std::size_t{kThreads});
}

}  // namespace
