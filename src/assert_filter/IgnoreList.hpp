// The assertion keys the module's handler drops.
#pragma once

#include "containers/HashSet.hpp"
#include "host/VQRoot.hpp"

namespace OAH {

// The ODA source file whose assertion below is dropped, as the last component of the
// path the ODA runtime reports.
inline constexpr const char kIgnoredSourceFile[] = "BmElemSetTrackingImpl.cpp";
inline constexpr const char kIgnoredExpression[] = "idx < localIds.size()";

// Built when the module loads (the module's one dynamic initialiser), never changed,
// destroyed when it unloads; so lookups need no lock.
extern VQ::HashSet<VQ::UniString> IgnoreList;

}  // namespace OAH
