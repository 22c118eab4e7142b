#include <fstream>
#include <string>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#  include <sys/stat.h>
#  include <grp.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

#include "InputOutputTesting.hpp"
#include "VQRootTesting.hpp"
#include "hostlibs/AllocationSweep.hpp"
#include "hostlibs/HostTestSupport.hpp"
#include "host/InputOutput.hpp"

namespace {

namespace fs = std::filesystem;

IO::Location LocationOf(const fs::path& path) { return IO::Location(path.string().c_str()); }

void WriteFile(const fs::path& path) { std::ofstream(path) << "in the way"; }

TEST(FolderTest, CreatesTheFolderAndItsMissingParents) {
  const fs::path scratch = HostTests::ScratchFolder();
  const fs::path target = scratch / "a" / "b" / "c";
#if !defined(_WIN32)
  const mode_t previousMask = ::umask(022);
#endif
  const IO::Folder folder(LocationOf(target), IO::Folder::Create);
#if !defined(_WIN32)
  ::umask(previousMask);
#endif
  EXPECT_EQ(folder.status, IO::kFolderUsable);
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(HostTests::Utf8(IO::GetPathText(folder.GetLocation())), target.string());
#if !defined(_WIN32)
  for (const fs::path& created : {scratch / "a", scratch / "a" / "b", target}) {
    struct stat info;
    ASSERT_EQ(::stat(created.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << created;
  }
#endif
  // A folder that is there is used as it is, also without creation.
  EXPECT_EQ(IO::Folder(LocationOf(target), IO::Folder::Fail).status, IO::kFolderUsable);
  EXPECT_EQ(IO::Folder(LocationOf(target), IO::Folder::Create).status, IO::kFolderUsable);
}

TEST(FolderTest, WithoutCreationAMissingFolderIsNotFoundAndNothingIsMade) {
  const fs::path scratch = HostTests::ScratchFolder();
  EXPECT_EQ(IO::Folder(LocationOf(scratch / "x" / "y"), IO::Folder::Fail).status,
            IO::kFolderNotFound);
  EXPECT_TRUE(fs::is_empty(scratch));
}

TEST(FolderTest, AFileInTheWayIsNotADirectory) {
  const fs::path scratch = HostTests::ScratchFolder();
  WriteFile(scratch / "file");
  for (const IO::Folder::OnNotFound onNotFound : {IO::Folder::Fail, IO::Folder::Create}) {
    EXPECT_EQ(IO::Folder(LocationOf(scratch / "file"), onNotFound).status,
              IO::kFolderNotADirectory);
    EXPECT_EQ(IO::Folder(LocationOf(scratch / "file" / "sub" / "deeper"), onNotFound).status,
              IO::kFolderNotADirectory);
  }
  EXPECT_TRUE(fs::is_regular_file(scratch / "file"));
}

TEST(FolderTest, ParentReferencesAreRefusedBeforeAnythingIsCreated) {
  // Every place the references could reach lies inside the scratch folder.
  const fs::path scratch = HostTests::ScratchFolder();
  const fs::path base = scratch / "base";
  fs::create_directories(base / "inner");
  for (const char* tail : {"inner/../escaped", "new/../../escaped", "..", "inner/.."}) {
    SCOPED_TRACE(tail);
    const IO::Folder folder(LocationOf(base / tail), IO::Folder::Create);
    EXPECT_EQ(folder.status, IO::kFolderParentReference);
  }
  EXPECT_FALSE(fs::exists(base / "escaped"));
  EXPECT_FALSE(fs::exists(scratch / "escaped"));
  EXPECT_FALSE(fs::exists(base / "new"));
  EXPECT_EQ(IO::Folder(IO::Location("//srv/../x"), IO::Folder::Create).status,
            IO::kFolderParentReference);
}

TEST(FolderTest, AnEmptyLocationIsNotUsable) {
  EXPECT_EQ(IO::Folder(IO::Location(), IO::Folder::Create).status, IO::kFolderUnusableLocation);
  EXPECT_EQ(IO::Folder(IO::Location("./"), IO::Folder::Create).status,
            IO::kFolderUnusableLocation);
}

#if !defined(_WIN32)
// Runs `check` in a child process inside `folder`, without root's right to ignore
// permissions when the tests run as root; returns its exit code, or -1 when the
// privileges could not be dropped.
template <class Check>
int RunWithoutPrivileges(const fs::path& folder, Check check) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(100);
    if (::geteuid() == 0) {
      // Relative locations from here on: the child needs no right on the parents.
      const gid_t nobody = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
          ::setresuid(nobody, nobody, nobody) != 0) {
        ::_exit(101);
      }
    }
    ::_exit(check());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -2;
  return WEXITSTATUS(status) == 101 ? -1 : WEXITSTATUS(status);
}

TEST(FolderTest, FoldersWithoutWritePermissionAreNotUsable) {
  const fs::path scratch = HostTests::ScratchFolder();
  fs::create_directory(scratch / "readonly");
  fs::permissions(scratch, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(scratch / "readonly", fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);

  const int result = RunWithoutPrivileges(scratch, [] {
    const int existing = IO::Folder(IO::Location("readonly"), IO::Folder::Create).status;
    const int below = IO::Folder(IO::Location("readonly/new/deeper"), IO::Folder::Create).status;
    return existing * 16 + below;
  });
  fs::permissions(scratch / "readonly", fs::perms::owner_all);
  if (result == -1) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(result, IO::kFolderNotWritable * 16 + IO::kFolderCreateFailed);
  EXPECT_FALSE(fs::exists(scratch / "readonly" / "new"));
}
#endif

class ForcedFolderStatusTest : public ::testing::Test {
protected:
  void TearDown() override { IOTesting::ClearForcedFolderStatus(); }
};

TEST_F(ForcedFolderStatusTest, ForcedStatusReplacesTheLookUp) {
  const fs::path scratch = HostTests::ScratchFolder();
  IOTesting::ResetCounts();
  IOTesting::ForceFolderStatus(42);
  EXPECT_EQ(IO::Folder(LocationOf(scratch / "made"), IO::Folder::Create).status, 42);
  EXPECT_FALSE(fs::exists(scratch / "made"));
  EXPECT_EQ(IO::Folder(LocationOf(scratch), IO::Folder::Fail).status, IO::kFolderUsable);

  IOTesting::ForceFolderStatus(0, true);
  EXPECT_EQ(IO::Folder(IO::Location(), IO::Folder::Fail).status, 0);
  EXPECT_EQ(IO::Folder(IO::Location(), IO::Folder::Fail).status, 0);
  IOTesting::ClearForcedFolderStatus();
  EXPECT_EQ(IO::Folder(IO::Location(), IO::Folder::Fail).status, IO::kFolderUnusableLocation);
  EXPECT_EQ(IOTesting::FolderCount(), 5u);
}

TEST(FolderAllocationTest, FailedFoldersLeaveNothingBehind) {
  const fs::path scratch = HostTests::ScratchFolder();
  const fs::path target = scratch / "a-component-longer-than-inline" / "and-another-one";
  const IO::Location location = LocationOf(target);
  for (const bool persistent : {false, true}) {
    const std::size_t failures = HostTests::SweepAllocationFailures(persistent, [&] {
      const IO::Folder folder(location, IO::Folder::Create);
      EXPECT_EQ(folder.status, IO::kFolderUsable);
      const IO::Location copy = folder.GetLocation();
      EXPECT_EQ(HostTests::Utf8(IO::GetPathText(copy)), target.string());
    });
    EXPECT_GT(failures, 0u);
  }
  EXPECT_TRUE(fs::is_directory(target));
}

}  // namespace
