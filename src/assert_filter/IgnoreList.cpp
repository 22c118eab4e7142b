#include "assert_filter/IgnoreList.hpp"

#include <cstddef>
#include <iterator>
#include <utility>

namespace OAH {
namespace {

// The row's expression followed directly by its file name. Returned unnamed, so that it
// is made in place in the list below (no move of a string).
VQ::UniString KeyOf(const IgnoredAssertion& row) {
  const VQ::UniString file(row.fileName, VQ_CHARCODE_SYSTEM);
  const VQ::UniString expression(row.expression, VQ_CHARCODE_SYSTEM);
  return VQ::UniString(expression + file);
}

// One list of every row's key, so that the set is sized once for all of them.
template <std::size_t... Row>
VQ::HashSet<VQ::UniString> BuildIgnoreList(std::index_sequence<Row...> /*rows*/) {
  return VQ::HashSet<VQ::UniString>{KeyOf(kIgnoredAssertions[Row])...};
}

}  // namespace

IgnoreListStorage::IgnoreListStorage()
    : keys(BuildIgnoreList(std::make_index_sequence<std::size(kIgnoredAssertions)>())) {}

IgnoreListStorage IgnoreList;

void DestroyIgnoreList() noexcept {
  // clang-tidy's analyzer follows this call into the container's own destructor and flags
  // a virtual call that ArrayFB's destructor makes there (the containers' code, which ran
  // here before as the static's destructor, a path the analyzer does not follow).
#if !defined(__clang_analyzer__)
  IgnoreList.keys.~HashSet();
#endif
}

}  // namespace OAH
