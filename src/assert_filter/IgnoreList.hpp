// The assertion keys the module's handler drops.
#pragma once

#include "assert_filter/IgnoredAssertions.hpp"
#include "containers/HashSet.hpp"
#include "host/InputOutput.hpp"
#include "host/VQRoot.hpp"
#include "module/WholeStringRange.hpp"

namespace OAH {

// The keys of kIgnoredAssertions, in the order of its rows. Built when the module loads
// (the module's one dynamic initialiser), never changed, so lookups need no lock;
// destroyed by DestroyIgnoreList alone (the module's unload), never by a static
// destructor when the process exits.
union IgnoreListStorage {
  IgnoreListStorage();
  ~IgnoreListStorage() {}  // NOLINT(modernize-use-equals-default): keys is not destroyed here
  IgnoreListStorage(const IgnoreListStorage&) = delete;
  IgnoreListStorage& operator=(const IgnoreListStorage&) = delete;

  VQ::HashSet<VQ::UniString> keys;
};
extern IgnoreListStorage IgnoreList;

void DestroyIgnoreList() noexcept;

// Whether the assertion's key, its expression followed directly by the text of the
// source path's last name, is on the list. The key and its parts are gone on return.
inline bool IsOnIgnoreList(const IO::Name& lastName, const char* expression) {
  const VQ::UniString fileName(lastName.text, 0, VQ::kWholeStringRange);
  const VQ::UniString expressionText(expression, VQ_CHARCODE_SYSTEM);
  const VQ::UniString key(expressionText + fileName);
  return IgnoreList.keys.FindEntry(key) != nullptr;
}

}  // namespace OAH
