// What the preference store does alike on every platform, in the INI file on POSIX systems
// and in the registry on Windows.
#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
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

TEST_F(PreferencesTest, FakeStoresAndFaults) {
  VQTesting::UseMissingPreferenceStore();
  EXPECT_FALSE(ReadShowAsserts(false).opened);

  VQTesting::UseFixedPreferenceStore(0, true);
  Read read = ReadShowAsserts(false);
  EXPECT_EQ(read.result, 0);
  EXPECT_TRUE(read.value);
  VQTesting::UseFixedPreferenceStore(7, false);
  read = ReadShowAsserts(true);
  EXPECT_EQ(read.result, 7);
  EXPECT_FALSE(read.value);

  // A fault applies to the user's own roots as well as fixed ones; once, then gone, or for
  // good until disarmed.
  VQTesting::ResetPreferenceControl();
  StoreShowAsserts(true);
  VQTesting::FailReadBool(VQTesting::ReadBoolFault::OutOfMemory);
  VQPref::IRoot* root = VQPref::OpenRootKey(VQPref::UserDomain);
  ASSERT_NE(root, nullptr);
  bool value = false;
  EXPECT_THROW(root->ReadBool("RevitInOut", "ShowODAAsserts", &value, false, 1),
               VQ::OutOfMemoryException);
  EXPECT_FALSE(value);
  EXPECT_EQ(root->ReadBool("RevitInOut", "ShowODAAsserts", &value, false, 1), 0);
  EXPECT_TRUE(value);
  VQTesting::FailReadBool(VQTesting::ReadBoolFault::RuntimeError, true);
  EXPECT_THROW(root->ReadBool("RevitInOut", "ShowODAAsserts", &value, false, 1),
               std::runtime_error);
  EXPECT_THROW(root->ReadBool("RevitInOut", "ShowODAAsserts", &value, false, 1),
               std::runtime_error);
  VQTesting::FailReadBool(VQTesting::ReadBoolFault::None);
  VQPref::CloseRootKey(&root);

  // A root that cannot be allocated leaves nothing open behind it.
  VQTesting::FailAllocationAfter(0);
  EXPECT_THROW(VQPref::OpenRootKey(VQPref::UserDomain), VQ::OutOfMemoryException);
  EXPECT_TRUE(ReadShowAsserts(false).value);
  EXPECT_EQ(VQTesting::OpenRootKeyCount(), 3u);
  EXPECT_EQ(VQTesting::CloseRootKeyCount(), 2u);
}

}  // namespace
