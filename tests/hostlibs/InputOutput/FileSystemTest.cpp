#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#  include <dlfcn.h>
#  include <limits.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

#include "InputOutputTesting.hpp"
#include "VQRootTesting.hpp"
#include "host/InputOutput.hpp"
#include "hostlibs/AllocationSweep.hpp"
#include "hostlibs/HostTestSupport.hpp"

namespace {

using HostTests::Native;
using HostTests::Utf8;

using HostTests::ScopedVariable;

std::string Special(int id, int* result = nullptr) {
  IO::Location location("/previous/content");
  const int code =
      IO::fileSystem.GetSpecialLocation(static_cast<IO::FileSystem::SpecLocId>(id), &location);
  if (result != nullptr) *result = code;
  return code == 0 ? Utf8(IO::GetPathText(location))
                   : "(failed:" + Utf8(IO::GetPathText(location)) + ")";
}

namespace fs = std::filesystem;

using HostTests::ListTree;

// Paths from the system follow the system's rules, paths that callers give are read with
// both separators: on POSIX a '\\' from the system is part of its name (never a place
// beside the one meant) and a leading "//" is the root, while an ODA source path splits at
// either separator, with Windows roots, on every platform.
TEST(FileSystemTest, SystemPathsFollowTheSystemsRulesAndCallerPathsBothSeparators) {
  const fs::path scratch = fs::absolute(HostTests::ScratchFolder());
  const std::string base = scratch.string();
  struct Case {
    const char* name;
    int id;  // the special location, or 0 for a path that a caller gives
    std::vector<std::pair<const char*, std::optional<std::string>>> variables;
    const char* callerPath;
    std::optional<std::string> path;  // '/'-separated; none: unusable, result 4
    std::string lastName;
    const char* madeBelow;  // a folder made in it lands at scratch/madeBelow/Brannoc
  };
  const std::optional<std::string> unset;
  const std::vector<Case> cases = {
#if defined(_WIN32)
    {"SystemBothSeparators",
     17,
     {{"IO_SPECIAL_LOCATION_17", std::string("C:/opt/product\\bin//data")}},
     nullptr,
     "C:/opt/product/bin/data",
     "data",
     nullptr},
    {"SystemServerRoot",
     17,
     {{"IO_SPECIAL_LOCATION_17", std::string("\\\\srv\\share\\data")}},
     nullptr,
     "//srv/share/data",
     "data",
     nullptr},
    // Windows drops a '.' that ends a folder's name inside a path, and the dots and
    // spaces that end its last name: the location is the folder the system uses, and
    // what is made below it is reported where it is.
    {"SystemTrailingDot",
     17,
     {{"IO_SPECIAL_LOCATION_17", base + "\\dots."}},
     nullptr,
     base + "/dots",
     "dots",
     "dots"},
    {"SystemTrailingDotsAndSpaces",
     17,
     {{"IO_SPECIAL_LOCATION_17", base + "\\end. .  "}},
     nullptr,
     base + "/end",
     "end",
     "end"},
    {"SystemDotEndsANameInside",
     17,
     {{"IO_SPECIAL_LOCATION_17", base + "/inside./data"}},
     nullptr,
     base + "/inside/data",
     "data",
     nullptr},
    {"ExecutableInFolderEndingInADot",
     3,
     {{"IO_SPECIAL_LOCATION_3", base + "\\bin.\\host.exe"}},
     nullptr,
     base + "/bin/host.exe",
     "host.exe",
     nullptr},
#else
    {"BackslashInOverride",
     17,
     {{"IO_SPECIAL_LOCATION_17", base + "/we\\ird"}},
     nullptr,
     base + "/we\\ird",
     "we\\ird",
     "we\\ird"},
    {"BackslashInXdgDataHome",
     17,
     {{"IO_SPECIAL_LOCATION_17", unset}, {"XDG_DATA_HOME", base + "/x\\y"}},
     nullptr,
     base + "/x\\y",
     "x\\y",
     "x\\y"},
    {"BackslashInExecutable",
     3,
     {{"IO_SPECIAL_LOCATION_3", std::string("/opt/x\\y/bin\\host")}},
     nullptr,
     "/opt/x\\y/bin\\host",
     "bin\\host",
     nullptr},
    {"DoubleSlashIsTheRoot",
     17,
     {{"IO_SPECIAL_LOCATION_17", std::string("//home/u")}},
     nullptr,
     "/home/u",
     "u",
     nullptr},
    {"RunsOfSlashes",
     17,
     {{"IO_SPECIAL_LOCATION_17", std::string("///srv//data/")}},
     nullptr,
     "/srv/data",
     "data",
     nullptr},
    {"HomeIsTheRoot",
     17,
     {{"IO_SPECIAL_LOCATION_17", unset}, {"XDG_DATA_HOME", unset}, {"HOME", std::string("/")}},
     nullptr,
     "/.local/share",
     "share",
     nullptr},
    {"HomeBehindDoubleSlash",
     17,
     {{"IO_SPECIAL_LOCATION_17", unset},
      {"XDG_DATA_HOME", unset},
      {"HOME", std::string("//home/u")}},
     nullptr,
     "/home/u/.local/share",
     "share",
     nullptr},
    {"BackslashesAreNoRoot",
     17,
     {{"IO_SPECIAL_LOCATION_17", std::string("\\\\srv\\share")}},
     nullptr,
     unset,
     "",
     nullptr},
#endif
    {"CallerDrivePath", 0, {}, "C:\\ODA\\src\\X.cpp", "C:/ODA/src/X.cpp", "X.cpp", nullptr},
    {"CallerMixedSeparators", 0, {}, "/a\\b//X.cpp", "/a/b/X.cpp", "X.cpp", nullptr},
    {"CallerServerRoot", 0, {}, "\\\\srv\\share\\X.cpp", "//srv/share/X.cpp", "X.cpp", nullptr},
    {"CallerDoubleSlashServer", 0, {}, "//srv/share/X.cpp", "//srv/share/X.cpp", "X.cpp", nullptr},
  };
  const std::size_t live = VQTesting::LiveBlockCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::optional<ScopedVariable>> variables(c.variables.size());
    for (std::size_t i = 0; i < c.variables.size(); ++i) {
      const auto& [name, value] = c.variables[i];
      variables[i].emplace(name, value ? value->c_str() : nullptr);
    }
    IO::Location location;
    if (c.id == 0) {
      location = IO::Location(c.callerPath);
    } else {
      const int result = IO::fileSystem.GetSpecialLocation(
          static_cast<IO::FileSystem::SpecLocId>(c.id), &location);
      EXPECT_EQ(result, c.path ? IO::kSpecialFound : IO::kSpecialUnusablePath);
    }
    EXPECT_EQ(IO::IsUsable(location), c.path.has_value());
    EXPECT_EQ(Utf8(IO::GetPathText(location)), c.path ? Native(*c.path) : std::string());
    IO::Name last;
    location.GetLastLocalName(&last);
    EXPECT_EQ(Utf8(last.text), c.lastName);
    if (c.madeBelow != nullptr) {
      const std::set<std::string> before = ListTree(scratch);
      location.AppendToLocal(IO::Name("Brannoc"));
      EXPECT_EQ(IO::Folder(location, IO::Folder::Create).status, IO::kFolderUsable);
      std::set<std::string> made = ListTree(scratch);
      for (const std::string& entry : before) made.erase(entry);
      const std::string below = c.madeBelow;
      EXPECT_EQ(made, (std::set<std::string>{below, below + "/Brannoc"}));
    }
  }
  EXPECT_EQ(VQTesting::LiveBlockCount(), live);
}

// What a caller gets from a special location that names no single place: a failure, an
// unusable location, no path, and a folder on it that is never usable and never made.
struct UnusableOutcome {
  int result;
  int toPath;
  std::int32_t folderStatus;
};
UnusableOutcome UseSpecial(int id) {
  IO::Location location;
  UnusableOutcome outcome{};
  outcome.result =
      IO::fileSystem.GetSpecialLocation(static_cast<IO::FileSystem::SpecLocId>(id), &location);
  IO::CString<256> buffer;
  buffer.inlineBuffer[0] = '\0';
  buffer.heapBlock = nullptr;
  buffer.valid = 1;
  outcome.toPath = location.ToPath(&buffer, VQ_CHARCODE_UTF8);
  if (buffer.heapBlock != nullptr) BMKillPtr(&buffer.heapBlock);
  // Location 3 names a file: the folder made beside it is what a caller would use.
  if (id == 3) location.DeleteLastLocalName();
  location.AppendToLocal(IO::Name("Brannoc"));
  outcome.folderStatus = IO::Folder(location, IO::Folder::Create).status;
  return outcome;
}

// Sources of a special location that a path spelled from them would not name: relative
// (or drive-relative) ones, which would resolve against wherever the process runs, and
// ones whose bytes the system's narrow text cannot spell, which would land beside the
// folder meant. Each makes the location unusable; nothing is tried in its place.
TEST(FileSystemTest, SourcesThatNameNoSinglePlaceMakeTheLocationUnusable) {
  const fs::path scratch = HostTests::ScratchFolder();
  const std::string base = scratch.string();
  struct Case {
    const char* name;
    int id;
    std::vector<std::pair<const char*, std::optional<std::string>>> variables;
  };
  const std::optional<std::string> unset;
#if defined(_WIN32)
  // The scratch folder's own drive, whose working directory is the one below.
  const std::string drive = scratch.root_name().string();
  const std::vector<Case> cases = {
      {"DriveOnly", 17, {{"IO_SPECIAL_LOCATION_17", drive}}},
      {"DriveRelative", 17, {{"IO_SPECIAL_LOCATION_17", drive + "rel"}}},
      {"DriveC", 17, {{"IO_SPECIAL_LOCATION_17", std::string("C:")}}},
      {"DriveCRelative", 17, {{"IO_SPECIAL_LOCATION_17", std::string("C:rel")}}},
      {"CurrentDriveRooted", 17, {{"IO_SPECIAL_LOCATION_17", std::string("\\rel")}}},
      {"Relative", 17, {{"IO_SPECIAL_LOCATION_17", std::string("rel\\data")}}},
      {"ExecutableDriveRelative", 3, {{"IO_SPECIAL_LOCATION_3", drive + "bin\\host.exe"}}},
      // Names that Windows reads as something else than they spell, even resolved: a
      // space that ends a name inside the path (the folder "sp" would be made from the
      // text up to it, and then nothing inside "sp "), two dots ending one (only one is
      // dropped there), device names, a stream.
      {"SpaceEndsANameInside", 17, {{"IO_SPECIAL_LOCATION_17", base + "\\sp \\x"}}},
      {"DotsEndANameInside", 17, {{"IO_SPECIAL_LOCATION_17", base + "\\a..\\x"}}},
      {"DotAndSpaceEndANameInside", 17, {{"IO_SPECIAL_LOCATION_17", base + "\\a .\\x"}}},
      {"DeviceName", 17, {{"IO_SPECIAL_LOCATION_17", base + "\\nul"}}},
      {"DeviceNameEndingInADot", 17, {{"IO_SPECIAL_LOCATION_17", base + "\\CON."}}},
      {"Stream", 17, {{"IO_SPECIAL_LOCATION_17", base + "\\data:x"}}},
      {"ParentBesideATrailingDot", 17, {{"IO_SPECIAL_LOCATION_17", base + "\\x.\\..\\y"}}},
      {"ExecutableInFolderEndingInASpace",
       3,
       {{"IO_SPECIAL_LOCATION_3", base + "\\bin \\host.exe"}}},
  };
#else
  const std::string latin1 = base + "/caf\xE9";  // "café" in Latin-1: no UTF-8
  const std::vector<Case> cases = {
      {"Relative", 17, {{"IO_SPECIAL_LOCATION_17", std::string("relative/data")}}},
      {"DotRelative", 17, {{"IO_SPECIAL_LOCATION_17", std::string("./data")}}},
      {"DriveLetterOnPosix", 17, {{"IO_SPECIAL_LOCATION_17", std::string("C:/data")}}},
      {"ExecutableRelative", 3, {{"IO_SPECIAL_LOCATION_3", std::string("bin/host.exe")}}},
      {"RelativeHome",
       17,
       {{"IO_SPECIAL_LOCATION_17", unset},
        {"XDG_DATA_HOME", unset},
        {"HOME", std::string("relhome")}}},
      {"RelativeHomeBehindRelativeXdg",
       17,
       {{"IO_SPECIAL_LOCATION_17", unset},
        {"XDG_DATA_HOME", std::string("rel")},
        {"HOME", std::string("relhome")}}},
      {"NotUtf8Override", 17, {{"IO_SPECIAL_LOCATION_17", latin1 + "/data"}}},
      {"NotUtf8XdgDataHome",
       17,
       {{"IO_SPECIAL_LOCATION_17", unset}, {"XDG_DATA_HOME", latin1}, {"HOME", base}}},
      {"NotUtf8Home",
       17,
       {{"IO_SPECIAL_LOCATION_17", unset}, {"XDG_DATA_HOME", unset}, {"HOME", latin1}}},
      {"NotUtf8Executable", 3, {{"IO_SPECIAL_LOCATION_3", latin1 + "/host.exe"}}},
      {"OverlongUtf8", 17, {{"IO_SPECIAL_LOCATION_17", base + "/\xC0\xAF"}}},
  };
#endif
  const fs::path previous = fs::current_path();
  fs::create_directories(scratch / "cwd");
  fs::current_path(scratch / "cwd");
  const std::size_t live = VQTesting::LiveBlockCount();
  for (const Case& c : cases) {
    std::vector<std::optional<ScopedVariable>> variables(c.variables.size());
    for (std::size_t i = 0; i < c.variables.size(); ++i) {
      const auto& [name, value] = c.variables[i];
      variables[i].emplace(name, value ? value->c_str() : nullptr);
    }
    const std::set<std::string> before = ListTree(scratch);
    const UnusableOutcome outcome = UseSpecial(c.id);
    EXPECT_EQ(outcome.result, IO::kSpecialUnusablePath) << c.name;
    EXPECT_NE(outcome.toPath, 0) << c.name;
    EXPECT_NE(outcome.folderStatus, IO::kFolderUsable) << c.name;
    EXPECT_EQ(ListTree(scratch), before) << c.name;
  }
  fs::current_path(previous);
  EXPECT_EQ(VQTesting::LiveBlockCount(), live);
}

#if !defined(_WIN32)
// Started as the link that the test below makes: checks special location 3 as the
// running program finds it, and ends before any test runs.
[[maybe_unused]] const bool kCheckedAsLinkedProgram = [] {
  if (std::getenv("IOCOMMON_CHECK_EXECUTABLE_LOCATION") == nullptr) return false;
  const UnusableOutcome outcome = UseSpecial(3);
  std::_Exit((outcome.result == IO::kSpecialUnusablePath ? 0 : 1) | (outcome.toPath != 0 ? 0 : 2) |
             (outcome.folderStatus != IO::kFolderUsable ? 0 : 4));
}();

// The running program's own path holds bytes that are no UTF-8: a link to this test
// program in a folder named in Latin-1, started with no override.
TEST(FileSystemTest, AnExecutablePathThatIsNoUtf8IsUnusable) {
  const fs::path scratch = HostTests::ScratchFolder();
  const fs::path folder = scratch / "caf\xE9";
  fs::create_directories(folder);
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const fs::path linked = folder / "InputOutputTests";
  std::error_code error;
  fs::create_hard_link(self, linked, error);
  if (error) fs::copy_file(self, linked, error);
  ASSERT_FALSE(error) << error.message();

  // The link's RUNPATH is relative to its own folder: the libraries are named where this
  // process loaded them from.
  void* const library = ::dlopen("libInputOutput.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr) << ::dlerror();
  char libraryFolder[PATH_MAX] = {};
  const int found = ::dlinfo(library, RTLD_DI_ORIGIN, libraryFolder);
  ::dlclose(library);
  ASSERT_EQ(found, 0) << ::dlerror();

  const std::set<std::string> before = ListTree(scratch);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("LD_LIBRARY_PATH", libraryFolder, 1);
    ::setenv("IOCOMMON_CHECK_EXECUTABLE_LOCATION", "1", 1);
    ::unsetenv("IO_SPECIAL_LOCATION_3");
    const std::string path = linked.string();
    char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
    ::execv(path.c_str(), arguments);
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);  // 1: found, 2: a path was written, 4: a usable folder
  EXPECT_EQ(ListTree(scratch), before);
  fs::remove(linked, error);
}
#endif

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
  EXPECT_EQ(Utf8(IO::GetPathText(location)), std::filesystem::path(self).parent_path().string());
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
#if defined(_WIN32)
  const ScopedVariable data("IO_SPECIAL_LOCATION_17",
                            "C:/a/data/folder/whose/path/is/longer/than/the/inline/text");
#else
  const ScopedVariable data("IO_SPECIAL_LOCATION_17",
                            "/a/data/folder/whose/path/is/longer/than/the/inline/text");
#endif
  const IO::Location previous("/previous/content/also/longer/than/inline/text");
  for (const bool persistent : {false, true}) {
    const std::size_t failures = HostTests::SweepAllocationFailures(persistent, [&] {
      IO::Location location(previous);
      try {
        ASSERT_EQ(IO::fileSystem.GetSpecialLocation(IO::FileSystem::UserDataFolder, &location), 0);
      } catch (const VQ::OutOfMemoryException&) {
        EXPECT_EQ(Utf8(IO::GetPathText(location)), Utf8(IO::GetPathText(previous)));
        throw;
      }
      EXPECT_EQ(IO::GetComponentCount(location), 11u);
    });
    EXPECT_GT(failures, 0u);
  }
}

}  // namespace
