// The normal form of a location's path against a plain model of it, over generated paths
// of every length around the widths the parser takes its text in (it recognises paths
// already in normal form, and reads ASCII ones in blocks).
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LocationAccess.hpp"
#include "host/InputOutput.hpp"
#include "hostlibs/HostTestSupport.hpp"

namespace {

using HostTests::Native;
using HostTests::Utf8;

// What any spelling of the components behind a root comes to: split at either separator
// (only at '/' when a '\\' is part of a name), empty and "." components dropped, the rest
// joined by '/'.
std::vector<std::string> ModelComponents(const std::string& rest, bool backslashSeparates) {
  std::vector<std::string> components;
  std::string component;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || rest[i] == '/' || (backslashSeparates && rest[i] == '\\')) {
      if (!component.empty() && component != ".") components.push_back(component);
      component.clear();
    } else {
      component += rest[i];
    }
  }
  return components;
}

struct Root {
  const char* spelled;
  const char* normal;
};

// Deterministic text of the given length from pieces that make every irregular form:
// repeated and trailing separators, "." and ".." components, dots inside names, and
// (when asked) a two-byte UTF-8 character.
std::string MakeRest(std::uint64_t seed, std::size_t length, bool withNonAscii) {
  static const char* const ascii[] = {"a", "b", "x", ".", ".", "/", "\\", "/", "\\"};
  std::string rest;
  std::uint64_t state = seed * 0x9E3779B97F4A7C15u + 1;
  while (rest.size() < length) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    if (withNonAscii && state % 23 == 0) {
      rest += "\xc3\xa9";
    } else {
      rest += ascii[state % (sizeof ascii / sizeof ascii[0])];
    }
  }
  // A root is followed by a component: separators right behind it would belong to it.
  const std::size_t first = rest.find_first_not_of("/\\");
  return first == std::string::npos ? std::string() : rest.substr(first);
}

const Root kRoots[] = {
    {"", ""},        {"/", "/"},     {"C:", "C:"},
    {"C:\\", "C:/"}, {"c:/", "c:/"}, {"\\\\srv\\share\\", "//srv/share/"},
};

// Checks a location on root + rest against the model; false once anything failed. A
// caller's path is read with both separators; one from the system (special location 17)
// by the system's rules.
bool MatchesModel(const Root& root, const std::string& rest, bool fromSystem = false) {
  const std::string path = std::string(root.spelled) + rest;
  SCOPED_TRACE(path);
#if defined(_WIN32)
  const bool backslashSeparates = true;
#else
  const bool backslashSeparates = !fromSystem;
#endif
  const std::vector<std::string> components = ModelComponents(rest, backslashSeparates);
  std::string normal = root.normal;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i != 0) normal += '/';
    normal += components[i];
  }

  IO::Location location;
  if (fromSystem) {
    const HostTests::ScopedVariable data("IO_SPECIAL_LOCATION_17", path.c_str());
    EXPECT_EQ(IO::fileSystem.GetSpecialLocation(IO::FileSystem::UserDataFolder, &location), 0);
  } else {
    // The constructor takes the system's narrow encoding.
    location = IO::Location(HostTests::SystemNarrow(path).c_str());
  }
  EXPECT_TRUE(IO::IsUsable(location));
  EXPECT_EQ(Utf8(IO::GetPathText(location)), Native(normal));
  EXPECT_EQ(IO::GetComponentCount(location), components.size());
  IO::Name name("untouched");
  const int result = location.GetLastLocalName(&name);
  if (components.empty()) {
    EXPECT_NE(result, 0);
    EXPECT_EQ(Utf8(name.text), "untouched");
  } else {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Utf8(name.text), components.back());
  }
  return !::testing::Test::HasFailure();
}

TEST(PathNormalisationTest, EverySpellingComesToTheModelsNormalForm) {
  for (const Root& root : kRoots) {
    for (std::size_t length = 0; length <= 90; ++length) {
      for (std::uint64_t seed = 0; seed < 6; ++seed) {
        if (!MatchesModel(root, MakeRest(seed * 131 + length, length, seed == 5))) return;
      }
    }
  }
}

#if !defined(_WIN32)
// The same spellings from the system on POSIX, where only '/' separates: each '\\' stays in
// its name, at every place of the blocks the parser reads, and any run of leading '/' is
// the root.
TEST(PathNormalisationTest, SystemPathsSplitOnlyAtSlashes) {
  const Root roots[] = {{"/", "/"}, {"//", "/"}, {"///", "/"}};
  for (const Root& root : roots) {
    for (std::size_t length = 0; length <= 90; ++length) {
      for (std::uint64_t seed = 0; seed < 6; ++seed) {
        if (!MatchesModel(root, MakeRest(seed * 131 + length, length, seed == 5), true)) return;
      }
    }
  }
}
#endif

// Each irregular form at each place of an otherwise regular path, so that every one of
// them also straddles the edges of the blocks the parser reads.
TEST(PathNormalisationTest, IrregularFormsAreFoundAtEveryPlace) {
  const char* const forms[] = {"//", "/./", "\\.\\", "/\\", "/.", "./"};
  for (const std::size_t length :
       {15u, 16u, 17u, 18u, 31u, 32u, 33u, 34u, 47u, 48u, 49u, 63u, 64u, 65u, 66u, 80u}) {
    std::string regular;
    for (std::size_t i = 0; i < length; ++i) regular += i % 8 == 3 ? '/' : i % 8 == 7 ? '\\' : 'n';
    regular.back() = 'n';
    if (!MatchesModel(kRoots[3], regular)) return;
    for (const char* form : forms) {
      const std::string irregular(form);
      for (std::size_t at = 1; at + irregular.size() <= length; ++at) {
        std::string rest = regular;
        rest.replace(at, irregular.size(), irregular);
        if (!MatchesModel(kRoots[3], rest)) return;
      }
      // At the very end: what the end itself makes of a separator or a dot.
      if (!MatchesModel(kRoots[1], regular.substr(0, length - irregular.size()) + irregular))
        return;
    }
  }
}

// A character outside ASCII at each place of an otherwise regular path: the parser then
// converts the whole text instead, whichever block or lane the character falls in.
TEST(PathNormalisationTest, NonAsciiIsFoundAtEveryPlace) {
  for (const std::size_t length : {17u, 18u, 19u, 34u, 35u, 50u, 66u}) {
    std::string regular;
    for (std::size_t i = 0; i < length; ++i) regular += i % 8 == 3 ? '/' : i % 8 == 7 ? '\\' : 'n';
    regular.back() = 'n';
    for (std::size_t at = 0; at < length; ++at) {
      if (regular[at] != 'n') continue;
      std::string rest = regular;
      rest.replace(at, 1, "\xc3\xa9");
      if (!MatchesModel(kRoots[3], rest)) return;
    }
  }
}

}  // namespace
