// The storage a location keeps its text in: room inside the object for a typical source
// path, one block beyond it, and nothing changed by a failed allocation.
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "LocationAccess.hpp"
#include "VQRootTesting.hpp"
#include "host/InputOutput.hpp"
#include "hostlibs/AllocationSweep.hpp"
#include "hostlibs/HostTestSupport.hpp"

namespace {

using HostTests::Native;
using HostTests::Utf8;

// The path of an ODA source file as the runtime reports it: a location on it, and the
// name read from it, take no block from the memory manager.
TEST(LocationTextStorageTest, ASourcePathAndItsFileNameNeedNoBlock) {
  const char* const path =
      "C:\\ODA\\Drawing\\Source\\Database\\Manager\\Track\\BmElemSetTrackingImpl.cpp";
  VQTesting::StartMemoryRecording();
  {
    IO::Name name;
    const IO::Location location(path);
    EXPECT_EQ(location.GetLastLocalName(&name), 0);
    const IO::Location copy(location);
    EXPECT_EQ(IO::GetComponentCount(copy), 7u);
  }
  EXPECT_TRUE(VQTesting::StopMemoryRecording().empty());
}

// A location that grows out of the room it keeps inside: the text moves to a block, and
// a failed allocation leaves the location as it was.
TEST(LocationTextStorageTest, GrowingPastTheInlineRoomFailsCleanly) {
  const std::string folder(110, 'f');
  const std::string before = Native("/" + folder);
  const IO::Name name("AComponentOfThirtyUnitsOrSo.cpp");
  for (const bool persistent : {false, true}) {
    const std::size_t failures = HostTests::SweepAllocationFailures(persistent, [&] {
      IO::Location work(("/" + folder).c_str());
      try {
        ASSERT_EQ(work.AppendToLocal(name), 0);
      } catch (const VQ::OutOfMemoryException&) {
        EXPECT_EQ(Utf8(IO::GetPathText(work)), before);
        EXPECT_EQ(IO::GetComponentCount(work), 1u);
        throw;
      }
      EXPECT_EQ(Utf8(IO::GetPathText(work)),
                Native("/" + folder + "/AComponentOfThirtyUnitsOrSo.cpp"));
      const IO::Location copy(work);
      work.DeleteLastLocalName();
      EXPECT_EQ(Utf8(IO::GetPathText(work)), before);
      EXPECT_EQ(IO::GetComponentCount(copy), 2u);
    });
    EXPECT_GT(failures, 0u);
  }
}

// Copies and moves between locations held inside the object and in a block, either way
// round and at the edge of the inline room (120 units), keep each text whole, leave a
// moved-from location empty and usable, and give back every block.
TEST(LocationTextStorageTest, CopyMoveAndAssignAcrossStorageKinds) {
  const std::string paths[] = {"/", "/a/b", "/" + std::string(119, 'i'),
                               "/" + std::string(120, 'h'), "/x/" + std::string(200, 'l')};
  const std::size_t liveBefore = VQTesting::LiveBlockCount();
  for (const std::string& a : paths) {
    for (const std::string& b : paths) {
      SCOPED_TRACE(std::to_string(a.size()) + " from " + std::to_string(b.size()));
      const IO::Location source(b.c_str());
      IO::Location target(a.c_str());
      target = source;
      EXPECT_EQ(Utf8(IO::GetPathText(target)), Native(b));
      EXPECT_EQ(Utf8(IO::GetPathText(source)), Native(b));

      IO::Location moved(a.c_str());
      IO::Location from(b.c_str());
      moved = std::move(from);
      EXPECT_EQ(Utf8(IO::GetPathText(moved)), Native(b));
      // NOLINTNEXTLINE(bugprone-use-after-move): a moved-from location is empty
      EXPECT_TRUE(VQ::IsEmpty(IO::GetPathText(from)));
      EXPECT_TRUE(IO::IsUsable(from));
      from = moved;  // a moved-from location is usable again
      EXPECT_EQ(Utf8(IO::GetPathText(from)), Native(b));

      const IO::Location constructed(std::move(moved));
      EXPECT_EQ(Utf8(IO::GetPathText(constructed)), Native(b));
      EXPECT_EQ(IO::GetComponentCount(constructed), IO::GetComponentCount(source));
    }
  }
  {
    IO::Location self(paths[4].c_str());
    const IO::Location& alias = self;
    self = alias;
    EXPECT_EQ(Utf8(IO::GetPathText(self)), Native(paths[4]));
    // NOLINTNEXTLINE(clang-diagnostic-self-move): self-move leaves the location intact
    self = std::move(self);
    EXPECT_EQ(Utf8(IO::GetPathText(self)), Native(paths[4]));
  }
  EXPECT_EQ(VQTesting::LiveBlockCount(), liveBefore);
}

}  // namespace
