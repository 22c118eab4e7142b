/*
 * Checks a boolean preference record that reads its value from a store at the first Get and
 * answers from its own copy afterwards. A test first arranges the store through the VQTesting
 * controls, then calls Get, then compares the value with the recorded counts of opened and closed
 * roots and the recorded reads. Those controls are shared by the whole program, so the fixture
 * resets them around each test. The last tests make reads and allocations fail, to show that a
 * record whose Get threw stays unloaded and tries again.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "LeakCheckedTest.hpp"
#include "VQRootTesting.hpp"
#include "assert_filter/BoolPreference.hpp"
#include "host/VQRoot.hpp"
#include "hostlibs/AllocationSweep.hpp"

namespace {

using VQTesting::ReadBoolFault;

const VQ::UniString kSection("RevitInOut", VQ_CHARCODE_SYSTEM);
const VQ::UniString kValueName("ShowODAAsserts", VQ_CHARCODE_SYSTEM);

// The returned temporary is built straight in the caller's variable, so this needs no copy or move
// of the record.
OAH::BoolPreference MakeRecord(bool defaultValue) {
  return OAH::BoolPreference(VQPref::UserDomain, kSection, kValueName, defaultValue, 1);
}

class BoolPreferenceTest : public Tests::LeakCheckedTest {
protected:
  // The controls are reset ahead of the base class here and in TearDown, so both of its steps run
  // with the controls in their reset state.
  void SetUp() override {
    VQTesting::ResetPreferenceControl();
    LeakCheckedTest::SetUp();
  }
  void TearDown() override {
    // Covers a test whose Get throws before the test itself switches Latin-1 off again.
    VQTesting::UseLatin1AsSystemText(false);
    VQTesting::ResetPreferenceControl();
    LeakCheckedTest::TearDown();
  }
};

TEST_F(BoolPreferenceTest, SecondGetAnswersFromTheCacheAfterTheStoreChanged) {
  VQTesting::UseFixedPreferenceStore(0, true);
  // The default is the opposite of the stored value, so a true result can come from nowhere but
  // the store.
  OAH::BoolPreference record = MakeRecord(false);
  EXPECT_TRUE(record.Get());
  VQTesting::UseFixedPreferenceStore(0, false);
  EXPECT_TRUE(record.Get());
  EXPECT_EQ(VQTesting::OpenRootKeyCount(), 1u);
  EXPECT_EQ(VQTesting::CloseRootKeyCount(), 1u);
  EXPECT_EQ(VQTesting::ReadBoolCalls().size(), 1u);
}

TEST_F(BoolPreferenceTest, WithoutAStoreTheDefaultStaysAndNothingIsClosedOrOpenedAgain) {
  VQTesting::UseMissingPreferenceStore();
  for (const bool defaultValue : {false, true}) {
    OAH::BoolPreference record = MakeRecord(defaultValue);
    // The counter runs on across both rounds, so each record is measured from its own start. The
    // second Get must add no open: a failed open is remembered as well.
    const std::size_t opensBefore = VQTesting::OpenRootKeyCount();
    EXPECT_EQ(record.Get(), defaultValue);
    EXPECT_EQ(record.Get(), defaultValue);
    EXPECT_EQ(VQTesting::OpenRootKeyCount(), opensBefore + 1);
  }
  EXPECT_EQ(VQTesting::CloseRootKeyCount(), 0u);
  EXPECT_TRUE(VQTesting::ReadBoolCalls().empty());
}

// A missing value leaves the store's default in place: what the record handed over.
TEST_F(BoolPreferenceTest, ReadReceivesTheConstructorsDefaultAndTheRecordsOwnValue) {
  for (const bool defaultValue : {false, true}) {
    // Clears the calls of the round before, so that exactly one read is expected below.
    VQTesting::ResetPreferenceControl();
    const VQ::UniString section("Some Section/Inner", VQ_CHARCODE_SYSTEM);
    const VQ::UniString valueName("A value name longer than the inline text", VQ_CHARCODE_SYSTEM);
    OAH::BoolPreference record(VQPref::UserDomain, section, valueName, defaultValue, 7);
    // Kept as a reference, because the address matters: Get returns the record's own bool, and the
    // store is handed that same bool to write into.
    const bool& value = record.Get();
    EXPECT_EQ(value, defaultValue);
    EXPECT_EQ(&record.Get(), &value);

    const std::vector<VQTesting::ReadBoolCall> reads = VQTesting::ReadBoolCalls();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].section, "Some Section/Inner");
    EXPECT_EQ(reads[0].valueName, "A value name longer than the inline text");
    EXPECT_EQ(reads[0].defaultValue, defaultValue);
    EXPECT_EQ(reads[0].value, &value);
    // Differs from the 1 that MakeRecord passes, so an option fixed inside the record would show
    // up here.
    EXPECT_EQ(reads[0].option, 7);
  }
}

// The store takes both names in the system's narrow text (code 0). Under ISO-8859-1 a
// name outside ASCII tells that from UTF-8 (code 99), which would give other bytes.
TEST_F(BoolPreferenceTest, NamesReachTheStoreInTheSystemsNarrowText) {
  const VQ::UniString section("R\xC3\xA9glages", VQ_CHARCODE_UTF8);  // "Réglages"
  // The literal is split because a hex escape takes in every hex digit that follows, and "e" is
  // one.
  const VQ::UniString valueName(
      "Gr\xC3\xB6\xC3\x9F"
      "e",
      VQ_CHARCODE_UTF8);  // "Größe"
  OAH::BoolPreference record(VQPref::UserDomain, section, valueName, false, 1);
  VQTesting::UseFixedPreferenceStore(0, true);
  // Switched on after the record is built, so the single bytes expected below, such as E9 for C3
  // A9, show that the names are converted during Get and not in the constructor.
  VQTesting::UseLatin1AsSystemText(true);
  EXPECT_TRUE(record.Get());
  VQTesting::UseLatin1AsSystemText(false);

  const std::vector<VQTesting::ReadBoolCall> reads = VQTesting::ReadBoolCalls();
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].section, "R\xE9glages");
  EXPECT_EQ(reads[0].valueName,
            "Gr\xF6\xDF"
            "e");
}

TEST_F(BoolPreferenceTest, WhateverTheResultCodeTheValueLeftIsKept) {
  const int results[] = {0, 1, -1, 42};
  for (const int result : results) {
    for (const bool stored : {false, true}) {
      VQTesting::UseFixedPreferenceStore(result, stored);
      // The default opposes the stored value, and the store is flipped before the second Get. So
      // the value must have been read, and a nonzero result must still count as loaded.
      OAH::BoolPreference record = MakeRecord(!stored);
      EXPECT_EQ(record.Get(), stored) << "result " << result;
      VQTesting::UseFixedPreferenceStore(result, !stored);
      EXPECT_EQ(record.Get(), stored) << "result " << result;
    }
  }
}

TEST_F(BoolPreferenceTest, AFailedReadClosesTheRootAndTheNextGetReadsAgain) {
  VQTesting::UseFixedPreferenceStore(0, true);
  OAH::BoolPreference record = MakeRecord(false);

  // The fault lasts for one read: the third Get below succeeds although nothing cleared it.
  VQTesting::FailReadBool(ReadBoolFault::RuntimeError);
  EXPECT_THROW(record.Get(), std::runtime_error);
  EXPECT_EQ(VQTesting::OpenRootKeyCount(), 1u);
  EXPECT_EQ(VQTesting::CloseRootKeyCount(), 1u);

  VQTesting::FailReadBool(ReadBoolFault::OutOfMemory);
  EXPECT_THROW(record.Get(), VQ::OutOfMemoryException);
  EXPECT_EQ(VQTesting::OpenRootKeyCount(), 2u);
  EXPECT_EQ(VQTesting::CloseRootKeyCount(), 2u);

  EXPECT_TRUE(record.Get());
  EXPECT_TRUE(record.Get());
  EXPECT_EQ(VQTesting::OpenRootKeyCount(), 3u);
  EXPECT_EQ(VQTesting::CloseRootKeyCount(), 3u);
}

// Strings beyond the inline capacity, so that the copies and the narrow texts allocate.
TEST_F(BoolPreferenceTest, AnyFailedAllocationLeavesNothingBehindAndTheRecordUnloaded) {
  VQTesting::UseFixedPreferenceStore(0, true);
  const VQ::UniString section("A section name past the inline capacity", VQ_CHARCODE_SYSTEM);
  const VQ::UniString valueName("A value name past the inline capacity", VQ_CHARCODE_SYSTEM);

  const std::size_t failures = HostTests::SweepAllocationFailures(false, [&] {
    // Built inside the swept body, so that the constructor's copies of the names are made to fail
    // too.
    OAH::BoolPreference record(VQPref::UserDomain, section, valueName, false, 1);
    EXPECT_TRUE(record.Get());
  });
  // Two copies, the root, two narrow texts.
  EXPECT_GE(failures, 5u);

  // Built outside the loop, so the failures hit Get alone and one record goes through them all.
  OAH::BoolPreference record(VQPref::UserDomain, section, valueName, false, 1);
  for (std::size_t k = 0;; ++k) {
    VQTesting::FailAllocationAfter(k);
    bool failed = false;
    try {
      static_cast<void>(record.Get());
    } catch (const VQ::OutOfMemoryException&) {
      failed = true;
    }
    VQTesting::NeverFailAllocations();
    if (!failed) break;
    // Ends the loop if Get were to fail for every k.
    ASSERT_LT(k, 10u);
  }
  // Every failed Get left the record unloaded: the last one read the store.
  EXPECT_TRUE(record.Get());
  // The Get that ended the loop loaded the record, so a further one must leave this count
  // unchanged.
  const std::size_t opens = VQTesting::OpenRootKeyCount();
  EXPECT_TRUE(record.Get());
  EXPECT_EQ(VQTesting::OpenRootKeyCount(), opens);
}

}  // namespace
