/*
 * Checks the package version string composed from ProductVersion.xml, and the two helpers that
 * turn a number into text and locate that file. The fixture points special location 3 at a program
 * file in a scratch folder; a composition test writes the XML beside it, calls the module and
 * compares the result as UTF-8. The file has to be written before the call, since the call is what
 * reads it. Forced conversion failures last until the fixture's tear-down resets them.
 */
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "bug_report/BugReportTestSupport.hpp"
#include "bug_report/PackageVersionString.hpp"

namespace {

using namespace BugReportTests;
using HostTests::Utf8;
namespace Module = Interoperability::Revit2023::IOCommon;

struct CompositionCase {
  // Becomes the last part of the test's name, so it must be unique and made of ASCII letters,
  // digits or underscores.
  const char* name;
  VersionFields fields;
  std::string expected;
};

// Starts from the default fields and applies one change. The parameter is a plain function
// pointer, so a lambda passed here cannot capture.
VersionFields With(void (*change)(VersionFields&)) {
  VersionFields fields;
  change(fields);
  return fields;
}

class CompositionTest : public BugReportTest,
                        public ::testing::WithParamInterface<CompositionCase> {};

TEST_P(CompositionTest, ComposesTheFieldsAsTheyStand) {
  WriteVersionFile(GetParam().fields);
  EXPECT_EQ(Utf8(Module::GetPackageVersionString()), GetParam().expected);
  // One composition reads the file once, however many fields it takes from it. The set-up has
  // zeroed the count.
  EXPECT_EQ(SUTesting::VersionFileReadCount(), 1u);
}

// The order is code name, product type, language, short version, then build and project build
// joined by a full stop. A private build adds the internal name and PRIVATEBUILD. Separators do
// not depend on the fields being filled.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompositionTest,
    ::testing::Values(
        // The internal project name is not part of a public build's string.
        CompositionCase{"Public", VersionFields(), kDefaultPackageVersion},
        CompositionCase{"Private", With([](VersionFields& f) { f.privateBuild = "true"; }),
                        "Brannoc Design Commercial INT 27.0 4021.118 Nightjar PRIVATEBUILD"},
        CompositionCase{"PrivateWithoutAName", With([](VersionFields& f) {
                          f.privateBuild = "true";
                          // The element is present but empty. The spaces on both sides of the name
                          // remain, hence two before PRIVATEBUILD.
                          f.internalProjectName = "";
                        }),
                        "Brannoc Design Commercial INT 27.0 4021.118  PRIVATEBUILD"},
        CompositionCase{"PrivateWithTheNameLeftOut", With([](VersionFields& f) {
                          f.privateBuild = "true";
                          // Here the element is missing from the file altogether, and the string
                          // must come out the same as for an empty one.
                          f.internalProjectName.reset();
                        }),
                        "Brannoc Design Commercial INT 27.0 4021.118  PRIVATEBUILD"},
        // Format directives inside a field are text, never directives.
        CompositionCase{"FieldsWithSpacesStopsAndDirectives", With([](VersionFields& f) {
                          f.codeName = "Code .  Name";  // the reader trims the spaces around
                          f.productType = "%T";
                          f.languageCode = "%s%n";
                          f.shortVersion = "27.0.1.";
                          f.privateBuild = "true";
                          f.internalProjectName = "%T %d .";
                        }),
                        "Code .  Name %T %s%n 27.0.1. 4021.118 %T %d . PRIVATEBUILD"},
        CompositionCase{
            "TextBeyondAscii", With([](VersionFields& f) {
              f.codeName = "Br\xC3\xA4nnoc \xE8\xA8\xAD\xE8\xA8\x88";
              // A four-byte character from beyond the basic plane, beside the two-byte and
              // three-byte ones in the code name.
              f.languageCode = "\xF0\x9F\x8C\x8D";
            }),
            "Br\xC3\xA4nnoc \xE8\xA8\xAD\xE8\xA8\x88 Commercial \xF0\x9F\x8C\x8D 27.0 4021.118"},
        CompositionCase{"LongFields", With([](VersionFields& f) {
                          // With two such fields the string passes 600 characters, so any cut at a
                          // fixed length would show.
                          f.codeName = std::string(300, 'c');
                          f.internalProjectName = std::string(300, 'n');
                          f.privateBuild = "true";
                        }),
                        std::string(300, 'c') + " Commercial INT 27.0 4021.118 " +
                            std::string(300, 'n') + " PRIVATEBUILD"},
        CompositionCase{"ExtremeNumbers", With([](VersionFields& f) {
                          // The lowest and highest 32-bit integers. The minus sign must survive
                          // and the joining full stop stay in place.
                          f.buildNum = "-2147483648";
                          f.projectBuildNum = "2147483647";
                        }),
                        "Brannoc Design Commercial INT 27.0 -2147483648.2147483647"},
        CompositionCase{"EmptyFields", With([](VersionFields& f) {
                          // Mixes empty and missing elements: four blank fields leave their four
                          // separators, hence the four leading spaces.
                          f.codeName = "";
                          f.productType.reset();
                          f.languageCode = "";
                          f.shortVersion.reset();
                        }),
                        "    4021.118"}),
    [](const ::testing::TestParamInfo<CompositionCase>& p) { return p.param.name; });

using PackageVersionStringTest = BugReportTest;

// A number that cannot be turned into text leaves its field empty and keeps the full stop.
TEST_F(PackageVersionStringTest, UnconvertibleNumbersLeaveEmptyFields) {
  WriteVersionFile();
  VQTesting::FailValueToStr(true);
  EXPECT_EQ(Utf8(Module::GetPackageVersionString()), "Brannoc Design Commercial INT 27.0 .");
  VersionFields fields;
  fields.privateBuild = "true";
  // Replaces the file between two calls. The second result must show the private build, so the
  // string cannot be kept from the first call.
  WriteVersionFile(fields);
  EXPECT_EQ(Utf8(Module::GetPackageVersionString()),
            "Brannoc Design Commercial INT 27.0 . Nightjar PRIVATEBUILD");
}

TEST_F(PackageVersionStringTest, IntToUniStringIsDecimalOrEmpty) {
  EXPECT_EQ(Utf8(Module::IntToUniString(0)), "0");
  EXPECT_EQ(Utf8(Module::IntToUniString(-17)), "-17");
  // The lowest int has no positive counterpart, so a conversion that negated it first would
  // overflow.
  EXPECT_EQ(Utf8(Module::IntToUniString(INT_MIN)), "-2147483648");
  EXPECT_EQ(Utf8(Module::IntToUniString(INT_MAX)), "2147483647");
  VQTesting::FailValueToStr(true);
  EXPECT_TRUE(VQ::IsEmpty(Module::IntToUniString(4021)));
}

TEST_F(PackageVersionStringTest, VersionFileLiesBesideTheProgram) {
  // No version file has been written in this test: the location comes from the program's path and
  // does not need the file to exist.
  const IO::Location location = Module::GetProductVersionFileLocation();
  // Normalising both sides compares the paths as text, whichever separators the location uses,
  // without touching the disk.
  EXPECT_EQ(fs::path(Utf8(IO::GetPathText(location))).lexically_normal(),
            (ProgramFolder() / "ProductVersion.xml").lexically_normal());
}

}  // namespace
