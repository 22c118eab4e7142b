/*
 * Checks how IO::Location splits a path into a root and components, how names are appended and
 * removed, and how the result is written out again. The tests build a location from text, act on
 * it, and read it back through GetPathText, GetComponentCount, GetLastLocalName or ToPath. ToPath
 * fills a buffer the caller owns and may hang a heap block on it, so PathBuffer wraps that buffer
 * and releases the block. A refused name turns a location unusable, and that state travels with
 * copies and into folders. The allocation tests repeat operations while allocations fail and check
 * what is left behind.
 */
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "InputOutputTesting.hpp"
#include "VQRootTesting.hpp"
#include "host/InputOutput.hpp"
#include "hostlibs/AllocationSweep.hpp"
#include "hostlibs/HostTestSupport.hpp"

namespace {

using HostTests::Native;
using HostTests::Utf16;
using HostTests::Utf8;

// A path buffer in the state its users set it up in; gives a heap block back.
struct PathBuffer {
  IO::CString<256> buffer;
  PathBuffer() {
    // The filler makes a missing terminator or a write that stops short show up as stray z
    // characters, while the terminator in the first byte still makes the text start out empty.
    std::memset(buffer.inlineBuffer, 'z', sizeof buffer.inlineBuffer);
    buffer.inlineBuffer[0] = '\0';
    buffer.heapBlock = nullptr;
    // GetText gives null for a buffer that is not valid, so the flag has to be set for the empty
    // text to be readable before ToPath has run.
    buffer.valid = 1;
  }
  // A copy would hold the same heap block, and both destructors would give it back.
  PathBuffer(const PathBuffer&) = delete;
  PathBuffer& operator=(const PathBuffer&) = delete;
  ~PathBuffer() {
    if (buffer.heapBlock != nullptr) BMKillPtr(&buffer.heapBlock);
  }
  // A std::string must not be built from a null pointer, so an invalid buffer gets a text of its
  // own that no expected path equals.
  std::string Text() const { return buffer.GetText() != nullptr ? buffer.GetText() : "(null)"; }
};

// The marker keeps a refused write apart from an empty path in a failed comparison.
std::string PathOf(const IO::Location& location) {
  PathBuffer path;
  if (location.ToPath(&path.buffer, VQ_CHARCODE_UTF8) != 0) return "(failed)";
  return path.Text();
}

struct LastNameCase {
  std::string path;
  bool found;  // false: there is none, and the name is left untouched
  std::string lastName;
  std::uint32_t components;
};

// Both slashes separate, repeated separators and single dots count for nothing, but a parent
// reference is a component like any other, so a/.. has two. The rows of 65536 characters cover
// long runs of separators, one huge component and very many small ones.
std::vector<LastNameCase> LastNameCases() {
  std::vector<LastNameCase> cases = {
      {"C:\\ODA\\BimRv\\X.cpp", true, "X.cpp", 3},
      {"/a/b/X.cpp", true, "X.cpp", 3},
      {"X.cpp", true, "X.cpp", 1},
      {"a\\b/X.cpp", true, "X.cpp", 3},
      {"C:X.cpp", true, "X.cpp", 1},
      {"\\\\server\\share\\dir\\X.cpp", true, "X.cpp", 2},
      {"//server/share/X.cpp", true, "X.cpp", 1},
      {"a/b/", true, "b", 2},
      {"a\\\\b\\.\\//", true, "b", 2},
      {"./X.cpp", true, "X.cpp", 1},
      {"a/..", true, "..", 2},
      {"C:", false, "", 0},
      {"C:\\", false, "", 0},
      {"\\\\server\\share", false, "", 0},
      {"\\\\server\\share\\", false, "", 0},
      {"", false, "", 0},
      {"/", false, "", 0},
      {"\\\\", false, "", 0},
      {"/\\/\\/", false, "", 0},
      {"./.", false, "", 0},
      {std::string(65536, '/'), false, "", 0},
      {std::string(65536, '\\'), false, "", 0},
      {"/" + std::string(65536, 'x'), true, std::string(65536, 'x'), 1},
  };
  // Each round adds 4 characters, so the loop ends at exactly 65536 after 16384 rounds.
  std::string deep;
  while (deep.size() < 65536) deep += "abc\\";
  // 16384 folders named abc and the file give 16385 components.
  cases.push_back({deep + "X.cpp", true, "X.cpp", static_cast<std::uint32_t>(65536 / 4 + 1)});
  return cases;
}

TEST(LocationTest, LastLocalNameIsTheLastComponentWhateverTheSpelling) {
  for (const LastNameCase& c : LastNameCases()) {
    // Keeps the 65536-character rows from flooding the output when they fail.
    SCOPED_TRACE(c.path.size() > 64 ? c.path.substr(0, 64) + "..." : c.path);
    const IO::Location location(c.path.c_str());
    // The name starts with a known text, so a lookup that fails but still writes into it is
    // noticed.
    IO::Name name("untouched");
    const int result = location.GetLastLocalName(&name);
    // Having no component is not an error state: an empty path or a bare root gives no last name,
    // yet the location stays usable and can be appended to.
    EXPECT_TRUE(IO::IsUsable(location));
    EXPECT_EQ(IO::GetComponentCount(location), c.components);
    if (c.found) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(Utf8(name.text), c.lastName);
    } else {
      EXPECT_NE(result, 0);
      EXPECT_EQ(Utf8(name.text), "untouched");
    }
  }
}

// A null path behaves like an empty one: no components, no last name, but still usable.
TEST(LocationTest, NullPathAndInvalidUtf8NeverFail) {
  const IO::Location none(nullptr);
  IO::Name name("untouched");
  EXPECT_NE(none.GetLastLocalName(&name), 0);
  EXPECT_EQ(Utf8(name.text), "untouched");
  EXPECT_EQ(IO::GetComponentCount(none), 0u);
  EXPECT_TRUE(IO::IsUsable(none));

  // Whatever the conversion makes of the bytes, it is one component.
  const IO::Location garbled("dir/\xff\xfe\xc3.cpp");
  ASSERT_EQ(garbled.GetLastLocalName(&name), 0);
  // The expected text goes through the same system conversion as the path, so the test does not
  // depend on what invalid bytes turn into.
  EXPECT_EQ(name.text, VQ::UniString("\xff\xfe\xc3.cpp", VQ_CHARCODE_SYSTEM));
  EXPECT_TRUE(IO::IsValidName(name));
}

// Parent references stay because a/../b need not be b: when a is a link, its parent lies
// elsewhere. C:x also stays apart from C:/x, since on Windows the first is relative to the drive's
// current folder.
TEST(LocationTest, PathTextIsNormalisedAndKeepsParentReferences) {
  const struct {
    const char* path;
    const char* written;
  } cases[] = {
      {"a\\b//c", "a/b/c"}, {"./a/./b/.", "a/b"}, {"a/../b", "a/../b"},
      {"/", "/"},           {"///a", "/a"},       {"C:\\x\\", "C:/x"},
      {"C:x", "C:x"},       {"c:", "c:"},         {"\\\\srv\\share\\x", "//srv/share/x"},
      {"//srv", "//srv/"},  {"1:/x", "1:/x"},     {"/a/C:/b", "/a/C:/b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathOf(IO::Location(c.path)), Native(c.written));
    // ToPath and GetPathText must agree on the spelling, so both are held against the same text.
    EXPECT_EQ(Utf8(IO::GetPathText(IO::Location(c.path))), Native(c.written));
  }
}

// Whether a separator goes before the new name depends on the root: C: gives C:x and / gives /x,
// while /a gives /a/x. Deleting stops at the root, so /a becomes / and \\s\sh keeps both its
// parts.
TEST(LocationTest, AppendAndDeleteWorkAgainstTheRoot) {
  const struct {
    const char* start;
    const char* appended;
    const char* deletedOnce;
  } cases[] = {
      {"", "x", ""},
      {"/", "/x", "/"},
      {"/a", "/a/x", "/"},
      {"C:", "C:x", "C:"},
      {"C:\\a\\b", "C:/a/b/x", "C:/a"},
      {"\\\\s\\sh", "//s/sh/x", "//s/sh/"},
      {"rel/dir", "rel/dir/x", "rel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    IO::Location location(c.start);
    // Counted before anything changes, as it decides both the count expected after the append and
    // whether the delete can succeed.
    const std::uint32_t components = IO::GetComponentCount(location);
    EXPECT_EQ(location.AppendToLocal(IO::Name("x")), 0);
    EXPECT_EQ(IO::GetComponentCount(location), components + 1);
    EXPECT_EQ(Utf8(IO::GetPathText(location)), Native(c.appended));

    IO::Location shortened(c.start);
    // With only a root, or nothing at all, there is no name to delete: the call reports failure
    // and the text stays the same.
    if (components == 0) {
      EXPECT_NE(shortened.DeleteLastLocalName(), 0);
    } else {
      EXPECT_EQ(shortened.DeleteLastLocalName(), 0);
    }
    EXPECT_EQ(Utf8(IO::GetPathText(shortened)), Native(c.deletedOnce));
    EXPECT_TRUE(IO::IsUsable(shortened));
  }
}

TEST(LocationTest, NameValidity) {
  // CONSOLE and COM0 only resemble device names, so they have to pass on Windows as well.
  const char* valid[] = {"a", ".a", "a b", "27.0", "CONSOLE", "COM0", "\xc3\xa9t\xc3\xa9"};
  for (const char* text : valid) EXPECT_TRUE(IO::IsValidName(IO::Name(text))) << text;
  const char* invalid[] = {"", ".", "..", "a/b", "a\\b", "/", "\\"};
  for (const char* text : invalid) EXPECT_FALSE(IO::IsValidName(IO::Name(text))) << text;
#if defined(_WIN32)
  // Texts that would name a drive, a stream, a device or another file than they say.
  const char* windowsInvalid[] = {"C:",  "27.0:x", "a*",      "a?",   "a|b",     "a<b",
                                  "a>b", "a\"b",   "a\tb",    "...",  "a.",      "a ",
                                  "CON", "nul",    "Aux.txt", "com1", "LPT9.log"};
  for (const char* text : windowsInvalid) EXPECT_FALSE(IO::IsValidName(IO::Name(text))) << text;
#else
  // These are ordinary file names on POSIX. The backslash is still refused above on each platform,
  // because a location splits paths at it everywhere.
  const char* posixValid[] = {"C:", "27.0:x", "a*", "a|b", "...", "a.", "a ", "CON"};
  for (const char* text : posixValid) EXPECT_TRUE(IO::IsValidName(IO::Name(text))) << text;
#endif
  EXPECT_FALSE(IO::IsValidName(IO::Name(nullptr)));
  EXPECT_FALSE(IO::IsValidName(IO::Name()));
  // A C string would end at the zero and name the file a instead, so the name is built from an
  // explicit length of 3 units.
  const unsigned short withNul[] = {'a', 0, 'b'};
  EXPECT_FALSE(IO::IsValidName(IO::Name(VQ::UniStringFromUnits(withNul, 3))));

  VQ::UniString moved = Utf16(std::string(100, 'n'));
  // Taken before the move. 100 units are too many to be kept inside the string, so an unchanged
  // address means the block itself was handed over.
  const unsigned short* units = VQ::GetData(moved);
  const IO::Name name(std::move(moved));
  EXPECT_EQ(VQ::GetData(name.text), units);  // moved, not copied
}

// A name that is not exactly one component must never let a caller name a place
// outside the intended parent: the location refuses every later use.
TEST(LocationTest, InvalidNameMakesTheLocationUnusableForGood) {
  const std::filesystem::path scratch = HostTests::ScratchFolder();
  const unsigned short withNul[] = {'a', 0, 'b'};
  std::vector<IO::Name> names;
  for (const char* text : {"", ".", "..", "a/b", "a\\b", "../x"}) names.emplace_back(text);
  names.emplace_back(VQ::UniStringFromUnits(withNul, 3));

  for (const IO::Name& invalid : names) {
    SCOPED_TRACE(Utf8(invalid.text));
    IO::Location location(scratch.string().c_str());
    // Shows that the folder is usable before the append, so the refusal further down can only come
    // from the invalid name.
    EXPECT_EQ(IO::Folder(location, IO::Folder::Create).status, 0);
    EXPECT_NE(location.AppendToLocal(invalid), 0);

    EXPECT_FALSE(IO::IsUsable(location));
    // A valid name does not repair the location. If it did, a caller that ignored the first
    // failure would go on with a path that lacks one level.
    EXPECT_NE(location.AppendToLocal(IO::Name("ok")), 0);
    EXPECT_NE(location.DeleteLastLocalName(), 0);
    IO::Name name("untouched");
    EXPECT_NE(location.GetLastLocalName(&name), 0);
    EXPECT_EQ(Utf8(name.text), "untouched");
    PathBuffer path;
    // A refused write leaves the buffer as it was set up: empty text and no block to release.
    EXPECT_NE(location.ToPath(&path.buffer, VQ_CHARCODE_UTF8), 0);
    EXPECT_EQ(path.Text(), "");
    EXPECT_EQ(path.buffer.heapBlock, nullptr);
    EXPECT_TRUE(VQ::IsEmpty(IO::GetPathText(location)));
    EXPECT_EQ(IO::GetComponentCount(location), 0u);

    // Even with Create the folder is refused, and the location it hands back is unusable too, so
    // the state cannot be lost on the way through.
    const IO::Folder folder(location, IO::Folder::Create);
    EXPECT_EQ(folder.status, IO::kFolderUnusableLocation);
    EXPECT_FALSE(IO::IsUsable(folder.GetLocation()));
    const IO::Location copy(location);
    EXPECT_FALSE(IO::IsUsable(copy));
  }
  // Checked after all the names: a folder made for part of one, such as the a of a/b, would still
  // be here.
  EXPECT_TRUE(std::filesystem::is_empty(scratch));
}

TEST(LocationTest, CopiesAreIndependentAndMovedFromIsEmpty) {
  IO::Location original("/a/b");
  IO::Location copy(original);
  EXPECT_EQ(copy.AppendToLocal(IO::Name("c")), 0);
  EXPECT_EQ(Utf8(IO::GetPathText(original)), Native("/a/b"));
  IO::Location moved(std::move(copy));
  EXPECT_EQ(Utf8(IO::GetPathText(moved)), Native("/a/b/c"));
  // NOLINTNEXTLINE(bugprone-use-after-move): a moved-from location is empty
  EXPECT_TRUE(VQ::IsEmpty(IO::GetPathText(copy)));
  // Moved-from means empty, not unusable, so the object can be filled again. The old root is gone
  // as well: appending x gives the relative path x.
  EXPECT_TRUE(IO::IsUsable(copy));
  EXPECT_EQ(copy.AppendToLocal(IO::Name("x")), 0);
  EXPECT_EQ(Utf8(IO::GetPathText(copy)), "x");

  IO::Location unusable("/a");
  unusable.AppendToLocal(IO::Name(".."));
  // Assignment takes over the unusable state along with the path, and assigning a usable location
  // below replaces it. No append or delete can do that.
  moved = unusable;
  EXPECT_FALSE(IO::IsUsable(moved));
  moved = IO::Location("/z");
  EXPECT_TRUE(IO::IsUsable(moved));
  EXPECT_EQ(Utf8(IO::GetPathText(moved)), Native("/z"));
}

// Made from a root, a path of `bytes` bytes in UTF-8 (terminator not counted).
IO::Location LocationOfLength(std::size_t bytes, const std::string& unit) {
  // The root takes one byte, so the component gets bytes - 1. The length must be at least 2: with
  // 1 the name would be empty and the append refused, and with 0 the subtraction would wrap
  // around.
  IO::Location location("/");
  std::string component;
  while (component.size() + unit.size() <= bytes - 1) component += unit;
  // Fills up what whole units cannot reach. For 256 bytes of a two-byte unit, 127 units make 254
  // bytes and one a brings the component to 255.
  component += std::string(bytes - 1 - component.size(), 'a');
  location.AppendToLocal(IO::Name(component.c_str()));
  return location;
}

TEST(LocationTest, ToPathUsesTheInlineBufferUpTo255BytesAndAHeapBlockBeyond) {
  // The two-byte letter shows that the limit counts encoded bytes: 256 bytes are then only 129
  // characters with the root, which still need a block.
  for (const std::string unit : {"a", "\xc3\xa9"}) {
    for (const std::size_t bytes : {std::size_t{255}, std::size_t{256}, std::size_t{4000}}) {
      SCOPED_TRACE(std::to_string(bytes) + " bytes of " + unit);
      const IO::Location location = LocationOfLength(bytes, unit);
      // Counted once the location exists, so that its own blocks do not blur the difference ToPath
      // makes.
      const std::size_t liveBefore = VQTesting::LiveBlockCount();
      {
        PathBuffer path;
        ASSERT_EQ(location.ToPath(&path.buffer, VQ_CHARCODE_UTF8), 0);
        EXPECT_EQ(path.buffer.valid, 1);
        EXPECT_EQ(path.Text().size(), bytes);
        EXPECT_EQ(path.Text(), Utf8(IO::GetPathText(location)));
        // 255 bytes and the terminator fill the 256 inline bytes exactly; one byte more no longer
        // fits.
        if (bytes < 256) {
          EXPECT_EQ(path.buffer.heapBlock, nullptr);
          EXPECT_EQ(VQTesting::LiveBlockCount(), liveBefore);
        } else {
          ASSERT_NE(path.buffer.heapBlock, nullptr);
          EXPECT_EQ(path.buffer.inlineBuffer[0], '\0');
          EXPECT_EQ(VQTesting::LiveBlockCount(), liveBefore + 1);
        }
      }
      // The inner scope has ended, so PathBuffer has given its block back and the count must be
      // level again.
      EXPECT_EQ(VQTesting::LiveBlockCount(), liveBefore);
    }
  }
}

TEST(LocationTest, ToPathReplacesAHeapBlockLeftInTheBuffer) {
  PathBuffer path;
  ASSERT_EQ(LocationOfLength(300, "a").ToPath(&path.buffer, VQ_CHARCODE_UTF8), 0);
  ASSERT_NE(path.buffer.heapBlock, nullptr);
  const std::size_t liveWithBlock = VQTesting::LiveBlockCount();
  // Cleared by hand so that the check below proves ToPath sets the flag itself.
  path.buffer.valid = 0;
  ASSERT_EQ(IO::Location("/short").ToPath(&path.buffer, VQ_CHARCODE_SYSTEM), 0);
  EXPECT_EQ(path.buffer.heapBlock, nullptr);
  EXPECT_EQ(path.buffer.valid, 1);
  EXPECT_EQ(path.Text(), Native("/short"));
  // One block fewer shows that the old block was released and not merely dropped from the buffer.
  EXPECT_EQ(VQTesting::LiveBlockCount(), liveWithBlock - 1);
}

TEST(LocationTest, ToPathRefusesWhatItCannotWrite) {
  PathBuffer path;
  EXPECT_NE(IO::Location().ToPath(&path.buffer, VQ_CHARCODE_UTF8), 0);
  // Normalising removes both dots and leaves nothing to write, just as for an empty location.
  EXPECT_NE(IO::Location("./.").ToPath(&path.buffer, VQ_CHARCODE_UTF8), 0);
  EXPECT_NE(IO::Location("/a").ToPath(&path.buffer, static_cast<VQCharCode>(7)), 0);
  EXPECT_NE(IO::Location("/a").ToPath(nullptr, VQ_CHARCODE_UTF8), 0);
  EXPECT_EQ(path.Text(), "");
  EXPECT_EQ(path.buffer.heapBlock, nullptr);
}

class ForcedToPathTest : public ::testing::Test {
protected:
  // A forced outcome is kept outside the test and would reach later tests. TearDown also runs when
  // an ASSERT leaves the test early.
  void TearDown() override { IOTesting::ClearForcedToPath(); }
};

TEST_F(ForcedToPathTest, ForcedResultsComeWithTheRequestedBufferState) {
  const IO::Location location("/a/b");
  // The number of calls checked at the end counts from here.
  IOTesting::ResetCounts();
  {
    IOTesting::ToPathOutcome failWithBlock;
    failWithBlock.result = 5;
    failWithBlock.heapBlock = true;
    IOTesting::ForceToPath(failWithBlock);
    PathBuffer path;
    EXPECT_EQ(location.ToPath(&path.buffer, VQ_CHARCODE_UTF8), 5);
    // A failing ToPath can still leave a block behind, so callers have to release it whatever the
    // result; here PathBuffer does.
    ASSERT_NE(path.buffer.heapBlock, nullptr);
    EXPECT_EQ(path.Text(), Native("/a/b"));
  }
  {
    IOTesting::ToPathOutcome successButInvalid;
    successButInvalid.leaveInvalid = true;
    // The second argument keeps the outcome in force for more than one call, which is why it is
    // tried twice and then cleared.
    IOTesting::ForceToPath(successButInvalid, true);
    for (int i = 0; i < 2; ++i) {
      PathBuffer path;
      EXPECT_EQ(location.ToPath(&path.buffer, VQ_CHARCODE_UTF8), 0);
      // A result of 0 alone does not promise a text: callers also have to test GetText for null.
      EXPECT_EQ(path.buffer.GetText(), nullptr);
    }
    IOTesting::ClearForcedToPath();
  }
  {
    IOTesting::ToPathOutcome blockOnUnusable;
    blockOnUnusable.result = 0;
    blockOnUnusable.heapBlock = true;
    IOTesting::ForceToPath(blockOnUnusable);
    IO::Location unusable("/a");
    unusable.AppendToLocal(IO::Name("a/b"));
    PathBuffer path;
    EXPECT_EQ(unusable.ToPath(&path.buffer, VQ_CHARCODE_UTF8), 0);
    ASSERT_NE(path.buffer.heapBlock, nullptr);
    EXPECT_EQ(path.Text(), "");
  }
  PathBuffer path;
  EXPECT_EQ(location.ToPath(&path.buffer, VQ_CHARCODE_UTF8), 0);  // a one-off is used up
  EXPECT_EQ(path.Text(), Native("/a/b"));
  // One call with the forced failure, two in the loop, one on the unusable location and one
  // unforced.
  EXPECT_EQ(IOTesting::ToPathCallCount(), 5u);
}

TEST(LocationTest, ConcurrentLocationsFromOnePathAgree) {
  const std::string path = "C:\\ODA\\Kernel\\Source\\" + std::string(40, 'd') + "\\BmFile.cpp";
  std::vector<std::thread> threads;
  // Each thread writes only to its own element, so the counts need no lock. The vector has its
  // full size before the threads start and is never resized.
  std::vector<int> mismatches(4, 0);
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    // The index is captured by value because the loop changes it while the threads run. The path
    // and the counts may be references, as both outlive the join.
    threads.emplace_back([&path, &mismatches, t] {
      const VQ::UniString expected("BmFile.cpp", VQ_CHARCODE_SYSTEM);
      for (int i = 0; i < 500; ++i) {
        IO::Name name;
        const IO::Location location(path.c_str());
        if (location.GetLastLocalName(&name) != 0 || name.text != expected) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(mismatches.size(), 0));
}

// ---- Allocation failures ------------------------------------------------------------

const char kLongPath[] =
    "C:\\ODA\\Drawing\\Source\\Database\\Managers\\Tracking\\BmElemSetTrackingImpl.cpp";

// The path is C:, 200 letters d, and then kLongPath without its first two characters, so the drive
// is not repeated and the file name stays the same.
TEST(LocationAllocationTest, ParsingAndReadingTheLastNameFailCleanly) {
  // Longer than a location keeps inside, so that parsing needs a block.
  const std::string path = "C:\\" + std::string(200, 'd') + (kLongPath + 2);
  for (const bool persistent : {false, true}) {
    const std::size_t failures = HostTests::SweepAllocationFailures(persistent, [&path] {
      IO::Name name;
      const IO::Location location(path.c_str());
      ASSERT_EQ(location.GetLastLocalName(&name), 0);
      EXPECT_EQ(Utf8(name.text), "BmElemSetTrackingImpl.cpp");
    });
    // Without a single failure the sweep would have met no allocation, and the test would show
    // nothing.
    EXPECT_GT(failures, 0u);
  }
}

// The last name is written into the name's own text: whatever the name held before
// (inline or in a block, shorter or longer), it ends up holding exactly the component.
TEST(LocationTest, LastLocalNameReplacesWhateverTheNameHeld) {
  const std::string shortComponent = "Impl.cpp";
  const std::string longComponent(40, 'c');  // more than a string keeps inside
  // Lengths on both sides of the components: 20 is longer than the 8 of Impl.cpp but shorter than
  // 40, and 60 is longer than both. A leftover tail or a block kept too small would show.
  const std::string previous[] = {"", "x", std::string(20, 'p'), std::string(60, 'p')};
  for (const std::string& component : {shortComponent, longComponent}) {
    const IO::Location location(("C:\\ODA\\" + component).c_str());
    for (const std::string& held : previous) {
      SCOPED_TRACE(component + " over " + held);
      IO::Name name(held.c_str());
      ASSERT_EQ(location.GetLastLocalName(&name), 0);
      EXPECT_EQ(Utf8(name.text), component);
      // Read again into the name it has just filled.
      ASSERT_EQ(location.GetLastLocalName(&name), 0);
      EXPECT_EQ(Utf8(name.text), component);
    }
  }
}

TEST(LocationAllocationTest, AFailedLastLocalNameLeavesTheNameAsItWas) {
  const std::string component(40, 'c');
  const IO::Location location(("C:\\ODA\\" + component).c_str());
  for (const bool persistent : {false, true}) {
    IO::Name name("short");
    const std::size_t failures = HostTests::SweepAllocationFailures(persistent, [&] {
      // A fresh copy for each run, since a run that succeeds overwrites it.
      IO::Name work(name);
      try {
        ASSERT_EQ(location.GetLastLocalName(&work), 0);
      } catch (const VQ::OutOfMemoryException&) {
        EXPECT_EQ(Utf8(work.text), "short");
        // Passed on after the check so that the sweep learns of the failure. Running out of memory
        // arrives as an exception, while a nonzero result means there is no such name.
        throw;
      }
      EXPECT_EQ(Utf8(work.text), component);
    });
    EXPECT_GT(failures, 0u);
  }
}

TEST(LocationAllocationTest, FailedOperationsLeaveTheLocationAsItWas) {
  const std::string before = Native(
      "C:/ODA/Drawing/Source/Database/Managers/Tracking/"
      "BmElemSetTrackingImpl.cpp");
  const IO::Location location(kLongPath);
  const IO::Name name("AnotherComponentLongerThanTheInlineText");
  auto unchanged = [&before](const IO::Location& work) {
    EXPECT_TRUE(IO::IsUsable(work));
    EXPECT_EQ(Utf8(IO::GetPathText(work)), before);
    // ODA, five folders below it and the file; the drive is the root and does not count. Hence 8
    // after an append and 6 after a delete.
    EXPECT_EQ(IO::GetComponentCount(work), 7u);
  };
  for (const bool persistent : {false, true}) {
    HostTests::SweepAllocationFailures(persistent, [&] {
      // Outside the try block: when the copy itself fails there is no changed location to look at,
      // and the exception goes straight to the sweep.
      IO::Location work(location);
      try {
        ASSERT_EQ(work.AppendToLocal(name), 0);
      } catch (const VQ::OutOfMemoryException&) {
        unchanged(work);
        throw;
      }
      EXPECT_EQ(IO::GetComponentCount(work), 8u);
    });
    HostTests::SweepAllocationFailures(persistent, [&] {
      IO::Location work(location);
      try {
        ASSERT_EQ(work.DeleteLastLocalName(), 0);
      } catch (const VQ::OutOfMemoryException&) {
        unchanged(work);
        throw;
      }
      EXPECT_EQ(IO::GetComponentCount(work), 6u);
    });
  }
}

TEST(LocationAllocationTest, FailedToPathLeavesTheBufferAsItWas) {
  // 700 bytes are well past the 255 that fit inline, so ToPath has to allocate.
  const IO::Location location = LocationOfLength(700, "a");
  for (const bool persistent : {false, true}) {
    const std::size_t failures = HostTests::SweepAllocationFailures(persistent, [&] {
      PathBuffer path;
      try {
        ASSERT_EQ(location.ToPath(&path.buffer, VQ_CHARCODE_UTF8), 0);
      } catch (const VQ::OutOfMemoryException&) {
        // A block noted in the buffer before the write was complete would be found here, as would
        // a half-written text.
        EXPECT_EQ(path.buffer.heapBlock, nullptr);
        EXPECT_EQ(path.Text(), "");
        throw;
      }
      EXPECT_EQ(path.Text().size(), 700u);
    });
    EXPECT_GT(failures, 0u);
  }
}

TEST(LocationAllocationTest, NamesFailCleanly) {
  const std::string text(200, 'n');
  // Construction, copy and assignment can each run out of memory, and the names already built must
  // then unwind without trouble.
  HostTests::SweepAllocationFailures(false, [&text] {
    const IO::Name name(text.c_str());
    const IO::Name copy(name);
    IO::Name assigned;
    assigned = copy;
    EXPECT_EQ(Utf8(assigned.text), text);
  });
}

}  // namespace
