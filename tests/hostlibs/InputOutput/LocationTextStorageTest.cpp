// The storage a location keeps its text in: room inside the object for a typical source
// path, one block beyond it, and nothing changed by a failed allocation.
#include <string>

#include <gtest/gtest.h>

#include "LocationAccess.hpp"
#include "VQRootTesting.hpp"
#include "hostlibs/AllocationSweep.hpp"
#include "hostlibs/HostTestSupport.hpp"
#include "host/InputOutput.hpp"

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
      EXPECT_EQ(Utf8(IO::GetPathText(work)), Native("/" + folder + "/AComponentOfThirtyUnitsOrSo.cpp"));
      const IO::Location copy(work);
      work.DeleteLastLocalName();
      EXPECT_EQ(Utf8(IO::GetPathText(work)), before);
      EXPECT_EQ(IO::GetComponentCount(copy), 2u);
    });
    EXPECT_GT(failures, 0u);
  }
}

}  // namespace
