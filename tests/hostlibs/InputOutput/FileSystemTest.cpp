#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#  include <unistd.h>
#endif

#include "InputOutputTesting.hpp"
#include "VQRootTesting.hpp"
#include "hostlibs/AllocationSweep.hpp"
#include "hostlibs/HostTestSupport.hpp"
#include "host/InputOutput.hpp"

namespace {

using HostTests::Native;
using HostTests::Utf8;

using HostTests::ScopedVariable;

std::string Special(int id, int* result = nullptr) {
  IO::Location location("/previous/content");
  const int code =
      IO::fileSystem.GetSpecialLocation(static_cast<IO::FileSystem::SpecLocId>(id), &location);
  if (result != nullptr) *result = code;
  return code == 0 ? Utf8(location.GetPathText()) : "(failed:" + Utf8(location.GetPathText()) + ")";
}

TEST(FileSystemTest, OverridesNameBothSpecialLocations) {
  const ScopedVariable exe("IO_SPECIAL_LOCATION_3", "/opt/product\\bin//host.exe");
  const ScopedVariable data("IO_SPECIAL_LOCATION_17", "D:\\Users\\me\\AppData\\Local");
  EXPECT_EQ(Special(3), Native("/opt/product/bin/host.exe"));
  EXPECT_EQ(Special(17), Native("D:/Users/me/AppData/Local"));
}

TEST(FileSystemTest, UnknownIdsFailAndLeaveTheLocationEmpty) {
  for (const int id : {0, 4, 16, 18, -1}) {
    int result = 0;
    EXPECT_EQ(Special(id, &result), "(failed:)") << id;
    EXPECT_EQ(result, IO::kSpecialUnknownId);
  }
  EXPECT_NE(IO::fileSystem.GetSpecialLocation(IO::FileSystem::UserDataFolder, nullptr), 0);
}

#if !defined(_WIN32)
TEST(FileSystemTest, ExecutableFileIsTheRunningProgram) {
  const ScopedVariable unset("IO_SPECIAL_LOCATION_3", nullptr);
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  EXPECT_EQ(Special(3), self);

  IO::Location location;
  ASSERT_EQ(IO::fileSystem.GetSpecialLocation(IO::FileSystem::ExecutableFile, &location), 0);
  ASSERT_EQ(location.DeleteLastLocalName(), 0);
  EXPECT_EQ(Utf8(location.GetPathText()), std::filesystem::path(self).parent_path().string());
}

TEST(FileSystemTest, UserDataFolderFollowsTheXdgRules) {
  const ScopedVariable unset("IO_SPECIAL_LOCATION_17", nullptr);
  {
    const ScopedVariable dataHome("XDG_DATA_HOME", "/xdg/data");
    const ScopedVariable home("HOME", "/home/me");
    EXPECT_EQ(Special(17), "/xdg/data");
  }
  for (const char* ignored : {"", "relative/data"}) {
    const ScopedVariable dataHome("XDG_DATA_HOME", ignored);
    const ScopedVariable home("HOME", "/home/me");
    EXPECT_EQ(Special(17), "/home/me/.local/share") << ignored;
  }
  {
    const ScopedVariable dataHome("XDG_DATA_HOME", nullptr);
    const ScopedVariable home("HOME", nullptr);
    int result = 0;
    EXPECT_EQ(Special(17, &result), "(failed:)");
    EXPECT_EQ(result, IO::kSpecialUnavailable);
  }
}
#endif

TEST(FileSystemTest, AnEmptyOverrideCountsAsUnset) {
  const ScopedVariable empty("IO_SPECIAL_LOCATION_17", "");
  const ScopedVariable dataHome("XDG_DATA_HOME", "/xdg/data");
#if defined(_WIN32)
  EXPECT_NE(Special(17), "(failed:)");
#else
  EXPECT_EQ(Special(17), "/xdg/data");
#endif
}

TEST(FileSystemAllocationTest, FailedLookUpsLeaveTheOutputAsItWas) {
  const ScopedVariable data("IO_SPECIAL_LOCATION_17",
                            "/a/data/folder/whose/path/is/longer/than/the/inline/text");
  const IO::Location previous("/previous/content/also/longer/than/inline/text");
  for (const bool persistent : {false, true}) {
    const std::size_t failures = HostTests::SweepAllocationFailures(persistent, [&] {
      IO::Location location(previous);
      try {
        ASSERT_EQ(IO::fileSystem.GetSpecialLocation(IO::FileSystem::UserDataFolder, &location),
                  0);
      } catch (const VQ::OutOfMemoryException&) {
        EXPECT_EQ(Utf8(location.GetPathText()), Utf8(previous.GetPathText()));
        throw;
      }
      EXPECT_EQ(location.GetComponentCount(), 11u);
    });
    EXPECT_GT(failures, 0u);
  }
}

}  // namespace
