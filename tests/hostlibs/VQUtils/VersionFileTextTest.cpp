// The version file read through each platform's own file and XML functions: a folder
// named beyond ASCII (wide file names on Windows) and a declaration that names another
// encoding, which both readers overrule with UTF-8.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "host/VQUtils.hpp"
#include "hostlibs/HostTestSupport.hpp"

namespace {

namespace fs = std::filesystem;
using HostTests::Utf8;

// A Latin letter, two CJK ideographs and a character beyond the Basic Multilingual Plane:
// no ANSI code page holds them all.
const char kFolderName[] =
    "Donn\xc3\xa9"
    "es \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x81";

std::string Document(const std::string& declaration, const std::string& codeName) {
  return declaration + "<ProductVersion><CodeName>" + codeName +
         "</CodeName><ShortVersionString>27.0</ShortVersionString><BuildNum>7</BuildNum>"
         "</ProductVersion>\n";
}

class VersionFileTextTest : public ::testing::Test {
protected:
  void SetUp() override { scratch_ = HostTests::ScratchFolder(); }

  // scratch/<kFolderName>/ProductVersion.xml, spelled as the module spells it: a location
  // made from the (ASCII) scratch path with UTF-8 names appended.
  IO::Location Location() const {
    IO::Location location(scratch_.string().c_str());
    location.AppendToLocal(IO::Name(kFolderName));
    location.AppendToLocal(IO::Name("ProductVersion.xml"));
    return location;
  }
  void Write(const std::string& content) const {
    const fs::path folder = scratch_ / fs::u8path(kFolderName);
    fs::create_directories(folder);
    std::ofstream(folder / "ProductVersion.xml", std::ios::binary | std::ios::trunc) << content;
  }

  fs::path scratch_;
};

TEST_F(VersionFileTextTest, ReadsAFileInAFolderNamedBeyondAscii) {
  const std::string codeName = std::string("R\xc3\xa9vit ") + kFolderName;
  Write(Document("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", codeName));
  const SU::ProductVersionInfo info(Location());
  EXPECT_EQ(Utf8(info.GetCodeName()), codeName);
  EXPECT_EQ(Utf8(info.GetShortVersionString()), "27.0");
  EXPECT_EQ(info.GetBuildNum(), 7);
}

TEST_F(VersionFileTextTest, TheBytesAreUtf8WhateverTheDeclarationSays) {
  const std::string codeName = "caf\xc3\xa9 \xe2\x82\xac";
  for (const char* declaration : {"", "\n\n", "\xEF\xBB\xBF", "<?xml version=\"1.0\"?>\n",
                                  "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n",
                                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n",
                                  "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"}) {
    SCOPED_TRACE(declaration);
    Write(Document(declaration, codeName));
    const SU::ProductVersionInfo info(Location());
    EXPECT_EQ(Utf8(info.GetCodeName()), codeName);
    EXPECT_EQ(info.GetBuildNum(), 7);
  }
}

}  // namespace
