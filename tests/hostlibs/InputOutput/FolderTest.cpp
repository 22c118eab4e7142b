#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#  include <grp.h>
#  include <sys/stat.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

#include "InputOutputTesting.hpp"
#include "VQRootTesting.hpp"
#include "host/InputOutput.hpp"
#include "hostlibs/AllocationSweep.hpp"
#include "hostlibs/HostTestSupport.hpp"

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

// A creation that fails at a later step takes back the folders it made on the way, the
// missing parents of the place given and the caller's own folders below it alike; a
// folder that was there before stays. A name longer than any file system allows makes the
// last step fail.
TEST(FolderTest, AFailedCreationLeavesNoFolderItMade) {
  const fs::path scratch = HostTests::ScratchFolder();
  fs::create_directories(scratch / "kept");
  const std::string tooLong(300, 'n');
  const struct {
    const char* what;
    fs::path base;                   // the place given, as a path
    std::vector<std::string> names;  // the caller's own folders appended to it
  } cases[] = {
    {"parents, then a name too long", scratch / "a" / "b" / tooLong, {}},
    {"parents, then an own name too long", scratch / "a" / "b", {"own", tooLong}},
    {"own folders alone", scratch / "kept", {"own", "deeper", tooLong}},
    {"below a folder that was there", scratch / "kept" / "new", {tooLong}},
#if defined(_WIN32)
    // A space that ends a name inside the path: the text up to it names the folder
    // "sp", which is made, and then nothing can be made inside "sp ".
    {"a name inside ending in a space", scratch / "sp " / "x", {}},
#endif
  };
  const std::size_t live = VQTesting::LiveBlockCount();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::set<std::string> before = HostTests::ListTree(scratch);
    IO::Location location = LocationOf(c.base);
    for (const std::string& name : c.names) {
      ASSERT_EQ(location.AppendToLocal(IO::Name(name.c_str())), 0);
    }
    EXPECT_NE(IO::Folder(location, IO::Folder::Create).status, IO::kFolderUsable);
    EXPECT_EQ(HostTests::ListTree(scratch), before);
  }
  EXPECT_EQ(VQTesting::LiveBlockCount(), live);
}

TEST(FolderTest, AnEmptyLocationIsNotUsable) {
  EXPECT_EQ(IO::Folder(IO::Location(), IO::Folder::Create).status, IO::kFolderUnusableLocation);
  EXPECT_EQ(IO::Folder(IO::Location("./"), IO::Folder::Create).status, IO::kFolderUnusableLocation);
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

  // A folder of the caller's own (appended, so opened by its handle) that its owner, the
  // user the check runs as, may not write in.
  fs::create_directory(scratch / "own");
  ASSERT_EQ(::chmod((scratch / "own").c_str(), 0500), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((scratch / "own").c_str(), 65534, 65534), 0);
  }

  const int result = RunWithoutPrivileges(scratch, [] {
    const int existing = IO::Folder(IO::Location("readonly"), IO::Folder::Create).status;
    const int below = IO::Folder(IO::Location("readonly/new/deeper"), IO::Folder::Create).status;
    IO::Location own;
    own.AppendToLocal(IO::Name("own"));
    const int ownStatus = IO::Folder(own, IO::Folder::Create).status;
    // An exit code holds 8 bits: one for each status that is not the expected one.
    return (existing == IO::kFolderNotWritable ? 0 : 1) |
           (below == IO::kFolderCreateFailed ? 0 : 2) |
           (ownStatus == IO::kFolderNotWritable ? 0 : 4);
  });
  fs::permissions(scratch / "readonly", fs::perms::owner_all);
  if (result == -1) GTEST_SKIP() << "cannot drop root privileges here";
  EXPECT_EQ(result, 0);  // 1: the existing folder, 2: the one below, 4: the own one
  EXPECT_FALSE(fs::exists(scratch / "readonly" / "new"));
}
#endif

#if !defined(_WIN32)
// A folder with exactly this mode, whatever the umask.
void MakeFolder(const fs::path& path, mode_t mode) {
  fs::create_directories(path);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Hands the folder to a user who is not root (only root may).
void GiveAway(const fs::path& path) {
  const uid_t other = 4242;
  ASSERT_EQ(::chown(path.c_str(), other, other), 0) << path;
}

// The folders a caller appends below a place the system gives (Brannoc and
// BugReporting-27.0 below the data folder) are its own: whether they are there already or
// made now, each must be a directory of the effective user that neither group nor others
// may write, and no link, not even to a folder of the user's; otherwise the folder is not
// usable and nothing is made inside. The data folder above keeps the ordinary rules: a
// link, or a place others may write, is used as it is. Another user's folder comes from
// chown, which only root may call: the tests run as root in CI, where those rows also show
// that root, with every right, still owns only the folders of owner 0.
TEST(FolderTest, OwnFoldersMustBeTheEffectiveUsersAndWritableByNoOneElse) {
  const fs::path scratch = fs::absolute(HostTests::ScratchFolder());
  const bool root = ::geteuid() == 0;
  using Prepare = void (*)(const fs::path& data, const fs::path& aside);
  const struct Case {
    const char* name;
    Prepare prepare;  // data: the data folder; aside: beside it, for link targets
    std::int32_t status;
    bool needsChown;
  } cases[] = {
      {"Fresh", [](const fs::path&, const fs::path&) {}, IO::kFolderUsable, false},
      {"ExistingOwnReadableByAll",
       [](const fs::path& data, const fs::path&) {
         MakeFolder(data / "Brannoc", 0755);
         MakeFolder(data / "Brannoc" / "BugReporting-27.0", 0755);
       },
       IO::kFolderUsable, false},
      {"DataFolderIsALink",
       [](const fs::path& data, const fs::path& aside) {
         MakeFolder(aside / "real", 0700);
         fs::create_directory_symlink(aside / "real", data);
       },
       IO::kFolderUsable, false},
      {"DataFolderSharedAndSticky",
       [](const fs::path& data, const fs::path&) { MakeFolder(data, 01777); }, IO::kFolderUsable,
       false},
      {"BrannocWritableByAll",
       [](const fs::path& data, const fs::path&) { MakeFolder(data / "Brannoc", 0777); },
       IO::kFolderNotOwn, false},
      {"BrannocWritableByGroup",
       [](const fs::path& data, const fs::path&) { MakeFolder(data / "Brannoc", 0770); },
       IO::kFolderNotOwn, false},
      {"ReportFolderWritableByAll",
       [](const fs::path& data, const fs::path&) {
         MakeFolder(data / "Brannoc", 0700);
         MakeFolder(data / "Brannoc" / "BugReporting-27.0", 0777);
       },
       IO::kFolderNotOwn, false},
      {"BrannocLinkToOwnFolder",
       [](const fs::path& data, const fs::path& aside) {
         MakeFolder(aside / "mine", 0700);
         MakeFolder(data, 0700);
         fs::create_directory_symlink(aside / "mine", data / "Brannoc");
       },
       IO::kFolderNotOwn, false},
      {"BrannocLinkToNowhere",
       [](const fs::path& data, const fs::path& aside) {
         MakeFolder(data, 0700);
         fs::create_directory_symlink(aside / "nowhere", data / "Brannoc");
       },
       IO::kFolderNotOwn, false},
      {"BrannocIsAFile",
       [](const fs::path& data, const fs::path&) {
         MakeFolder(data, 0700);
         WriteFile(data / "Brannoc");
       },
       IO::kFolderNotADirectory, false},
      {"BrannocLinkToAnotherUsersFolder",
       [](const fs::path& data, const fs::path& aside) {
         MakeFolder(aside / "theirs", 0755);
         GiveAway(aside / "theirs");
         MakeFolder(data, 0700);
         fs::create_directory_symlink(aside / "theirs", data / "Brannoc");
       },
       IO::kFolderNotOwn, true},
      {"BrannocOfAnotherUser",
       [](const fs::path& data, const fs::path&) {
         MakeFolder(data / "Brannoc", 0700);
         GiveAway(data / "Brannoc");
       },
       IO::kFolderNotOwn, true},
      {"ReportFolderOfAnotherUser",
       [](const fs::path& data, const fs::path&) {
         MakeFolder(data / "Brannoc" / "BugReporting-27.0", 0700);
         GiveAway(data / "Brannoc" / "BugReporting-27.0");
       },
       IO::kFolderNotOwn, true},
  };
  const std::size_t live = VQTesting::LiveBlockCount();
  for (const Case& c : cases) {
    if (c.needsChown && !root) continue;  // no way to make another user's folder
    SCOPED_TRACE(c.name);
    const fs::path aside = scratch / c.name;
    const fs::path data = aside / "data";
    fs::create_directories(aside);
    c.prepare(data, aside);
    const std::set<std::string> before = HostTests::ListTree(scratch);

    const HostTests::ScopedVariable override("IO_SPECIAL_LOCATION_17", data.c_str());
    IO::Location location;
    ASSERT_EQ(IO::fileSystem.GetSpecialLocation(IO::FileSystem::UserDataFolder, &location), 0);
    location.AppendToLocal(IO::Name("Brannoc"));
    location.AppendToLocal(IO::Name("BugReporting-27.0"));
    EXPECT_EQ(IO::Folder(location, IO::Folder::Create).status, c.status);
    if (c.status != IO::kFolderUsable) {
      EXPECT_EQ(HostTests::ListTree(scratch), before);
      continue;
    }
    for (const fs::path& own : {data / "Brannoc", data / "Brannoc" / "BugReporting-27.0"}) {
      struct stat info;
      ASSERT_EQ(::lstat(own.c_str(), &info), 0) << own;
      EXPECT_TRUE(S_ISDIR(info.st_mode));
      EXPECT_EQ(info.st_uid, ::geteuid());
      EXPECT_EQ(info.st_mode & 022, 0u);
    }
  }
  EXPECT_EQ(VQTesting::LiveBlockCount(), live);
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
  const fs::path target = scratch / "a-component-longer-than-inline" / "and-another-one" / "own";
  // The last folder appended: the caller's own, which takes the other way through.
  IO::Location location = LocationOf(target.parent_path());
  location.AppendToLocal(IO::Name("own"));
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
