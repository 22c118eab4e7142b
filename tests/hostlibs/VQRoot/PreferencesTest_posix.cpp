// The INI store of POSIX systems: where it lies, what it holds, what stands in its place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "PreferencesTestSupport.hpp"
#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

using PreferenceTests::PreferencesTest;

TEST_F(PreferencesTest, ReadsTheUserFile) {
  const struct {
    const char* text;
    bool defaultValue;
    int result;
    bool value;
  } cases[] = {
      {"[RevitInOut]\nShowODAAsserts=true\n", false, 0, true},
      {"[RevitInOut]\nShowODAAsserts=no\n", true, 0, false},
      {"[revitinout]\nshowodaasserts = 1\n", false, 0, true},
      {"[RevitInOut]\nShowODAAsserts=maybe\n", true, 1, true},  // unusable: the default
      {"[Other]\nShowODAAsserts=true\n", false, 1, false},
      {"[RevitInOut]\n[Other] ; note\nShowODAAsserts=true\n", false, 1, false},
      {"[RevitInOut]\nShowODAAsserts=true ; show them\n", false, 0, true},
      {"", true, 1, true},
  };
  for (const auto& c : cases) {
    WriteStore(c.text);
    const Read read = ReadShowAsserts(c.defaultValue);
    EXPECT_TRUE(read.opened);
    EXPECT_EQ(read.result, c.result) << c.text;
    EXPECT_EQ(read.value, c.value) << c.text;
  }
}

TEST_F(PreferencesTest, MissingFileIsAnEmptyStore) {
  const Read read = ReadShowAsserts(true);
  EXPECT_TRUE(read.opened);
  EXPECT_EQ(read.result, 1);
  EXPECT_TRUE(read.value);
}

TEST_F(PreferencesTest, OversizedFileIsAnEmptyStore) {
  std::string text = "[RevitInOut]\nShowODAAsserts=true\n";
  text.append((1u << 20) - text.size(), '\n');
  WriteStore(text);
  EXPECT_EQ(ReadShowAsserts(false).result, 0);  // exactly at the cap: read
  WriteStore(text + "\n");
  const Read read = ReadShowAsserts(false);
  EXPECT_EQ(read.result, 1);
  EXPECT_FALSE(read.value);
}

// Which store XDG_CONFIG_HOME and HOME name. Only absolute folders count: a relative or
// empty XDG_CONFIG_HOME falls back to HOME, and a HOME that is missing, empty or relative
// gives no store, so that a store planted below the working directory is never read.
TEST_F(PreferencesTest, OnlyAbsoluteConfigAndHomeFoldersNameTheStore) {
  const std::string home = scratch_ + "/home";
  const std::string cwd = scratch_ + "/cwd";
  ::mkdir(home.c_str(), 0700);
  ::mkdir(cwd.c_str(), 0700);
  ::mkdir((cwd + "/rel").c_str(), 0700);
  WriteStore("[RevitInOut]\nShowODAAsserts=true\n");
  WriteStore("[RevitInOut]\nShowODAAsserts=no\n", home + "/.config");
  WriteStore("[RevitInOut]\nShowODAAsserts=yes\n", cwd + "/rel/.config");
  WriteStore("[RevitInOut]\nShowODAAsserts=yes\n", cwd + "/relconfig");
  const std::string config = scratch_ + "/config";
  enum Store { Config, Home, None };
  const struct {
    const char* config;  // null: unset
    const char* home;
    Store store;
  } cases[] = {
      {config.c_str(), home.c_str(), Config},
      {nullptr, home.c_str(), Home},
      {"relconfig", home.c_str(), Home},
      {"", home.c_str(), Home},
      {nullptr, nullptr, None},
      {nullptr, "", None},
      {nullptr, "rel", None},
      {"relconfig", "rel", None},
      {"", "rel", None},
      {config.c_str(), "rel", Config},  // XDG alone is enough
      {config.c_str(), nullptr, Config},
  };
  char previous[4096] = {};
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.config ? c.config : "(unset)") + ", " +
                 (c.home ? c.home : "(unset)"));
    c.config != nullptr ? ::setenv("XDG_CONFIG_HOME", c.config, 1) : ::unsetenv("XDG_CONFIG_HOME");
    c.home != nullptr ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    const Read read = ReadShowAsserts(false);
    EXPECT_EQ(read.opened, c.store != None);
    EXPECT_EQ(read.result, c.store == None ? -1 : 0);
    EXPECT_EQ(read.value, c.store == Config);
  }
  ASSERT_EQ(::chdir(previous), 0);
}

// Runs `read` in a child process that the alarm ends after a few seconds; returns its exit
// code, or -1 when it did not finish in time (a read that waits for input).
template <class Read>
int ExitCodeWithin(unsigned int seconds, Read read) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(seconds);
    ::_exit(read());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -2;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

enum class StoreKind { Fifo, LinkToFifo, LinkToTerminal };

// Only a regular file is a store: anything else in its place (which may never deliver
// an end of file) is an empty store, and opening it never waits.
TEST_F(PreferencesTest, AStoreThatIsNoRegularFileIsEmptyAndNeverWaits) {
  for (const StoreKind kind : {StoreKind::Fifo, StoreKind::LinkToFifo, StoreKind::LinkToTerminal}) {
    const std::string folder = scratch_ + "/config/Brannoc";
    const std::string store = folder + "/Preferences.ini";
    ::mkdir((scratch_ + "/config").c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    ::unlink(store.c_str());
    int terminal = -1;
    switch (kind) {
      case StoreKind::Fifo: ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0); break;
      case StoreKind::LinkToFifo: {
        const std::string fifo = scratch_ + "/fifo";
        ::unlink(fifo.c_str());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        ASSERT_EQ(::symlink(fifo.c_str(), store.c_str()), 0);
        break;
      }
      case StoreKind::LinkToTerminal: {
        // A terminal nobody types into: the side a program reads from.
        terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
          if (terminal >= 0) ::close(terminal);
          continue;  // no terminals here
        }
        ASSERT_EQ(::symlink(::ptsname(terminal), store.c_str()), 0);
        break;
      }
    }
    const int code = ExitCodeWithin(10, [this] {
      const Read read = ReadShowAsserts(true);
      return (read.opened ? 1 : 0) | (read.result == 1 ? 2 : 0) | (read.value ? 4 : 0);
    });
    if (terminal >= 0) ::close(terminal);
    EXPECT_NE(code, -1) << "the store of kind " << static_cast<int>(kind) << " hung the read";
    EXPECT_EQ(code, 7) << static_cast<int>(kind);  // opened, nothing found, the default
  }
}

TEST_F(PreferencesTest, OnlyTheUserDomainHasAStore) {
  EXPECT_EQ(VQPref::OpenRootKey(static_cast<VQPref::RootKeyDomain>(0)), nullptr);
  EXPECT_EQ(VQPref::OpenRootKey(static_cast<VQPref::RootKeyDomain>(-2)), nullptr);
  EXPECT_EQ(VQTesting::OpenRootKeyCount(), 2u);
  VQPref::CloseRootKey(nullptr);
  VQPref::IRoot* none = nullptr;
  VQPref::CloseRootKey(&none);
  EXPECT_EQ(VQTesting::CloseRootKeyCount(), 2u);
}

TEST_F(PreferencesTest, RecordsReadBoolArgumentsAndCounts) {
  VQPref::IRoot* root = VQPref::OpenRootKey(VQPref::UserDomain);
  ASSERT_NE(root, nullptr);
  bool value = false;
  root->ReadBool("RevitInOut", "ShowODAAsserts", &value, true, 1);
  root->ReadBool(nullptr, nullptr, nullptr, false,
                 -3);  // tolerated: nothing found, nothing written
  VQPref::CloseRootKey(&root);
  const std::vector<VQTesting::ReadBoolCall> calls = VQTesting::ReadBoolCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].section, "RevitInOut");
  EXPECT_EQ(calls[0].valueName, "ShowODAAsserts");
  EXPECT_EQ(calls[0].value, &value);
  EXPECT_TRUE(calls[0].defaultValue);
  EXPECT_EQ(calls[0].option, 1);
  EXPECT_FALSE(calls[1].section.has_value());
  EXPECT_EQ(calls[1].value, nullptr);
  EXPECT_EQ(calls[1].option, -3);
  EXPECT_EQ(VQTesting::OpenRootKeyCount(), 1u);
  EXPECT_EQ(VQTesting::CloseRootKeyCount(), 1u);
}

TEST_F(PreferencesTest, OpeningFailsCleanlyWhenOutOfMemory) {
  WriteStore("[RevitInOut]\nShowODAAsserts=true\n");
  for (bool fixed : {false, true}) {
    if (fixed) VQTesting::UseFixedPreferenceStore(0, true);
    VQTesting::FailAllocationAfter(0);
    EXPECT_THROW(VQPref::OpenRootKey(VQPref::UserDomain), VQ::OutOfMemoryException);
    EXPECT_TRUE(ReadShowAsserts(false).value);  // the fault was transient
  }
}

}  // namespace
