// The package version string handed to the bug reporter, and where the product version
// file lies.
#pragma once

#include "host/InputOutput.hpp"
#include "host/VQRoot.hpp"

namespace Interoperability::Revit2023::IOCommon {

// "ProductVersion.xml" in the folder of special location 3 (the running program).
IO::Location GetProductVersionFileLocation();

// The number as decimal text, or an empty string when it cannot be converted.
VQ::UniString IntToUniString(int value);

// "CODENAME TYPE LANGUAGE SHORTVERSION BUILD.PROJECTBUILD", followed for a private build
// by " INTERNALNAME PRIVATEBUILD". The version file is read afresh on every call.
VQ::UniString GetPackageVersionString();

}  // namespace Interoperability::Revit2023::IOCommon
