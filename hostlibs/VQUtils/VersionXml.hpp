// The seam through which the version file's XML is read: the element texts, as they
// stand, of the eight elements under <ProductVersion>.
#pragma once

#include <cstddef>

#include "host/VQRoot.hpp"

namespace SU {

struct VersionTexts {
  VQ::UniString codeName;
  VQ::UniString productType;
  VQ::UniString languageCode;
  VQ::UniString shortVersionString;
  VQ::UniString buildNum;
  VQ::UniString projectBuildNum;
  VQ::UniString privateBuild;
  VQ::UniString internalProjectName;
};

// `bytes` is valid UTF-8 without NUL. False for anything but one well-formed
// <ProductVersion> document; a document type declaration of any kind counts as
// malformed, so no DTD and no entity beyond the predefined ones is ever processed.
// Elements may come in any order; the first of a repeated element counts, unknown ones
// are ignored and missing ones stay empty. Throws VQ::OutOfMemoryException when the
// parser runs out of memory.
bool ReadVersionXml(const char* bytes, std::size_t size, VersionTexts* texts);

}  // namespace SU
