#include "assert_filter/IgnoreList.hpp"

#include <cstddef>
#include <iterator>
#include <utility>

#include "assert_filter/OverrideODAAssertHandler.hpp"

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

VQ::HashSet<VQ::UniString> IgnoreList =
    BuildIgnoreList(std::make_index_sequence<std::size(kIgnoredAssertions)>());

namespace {

// Objects of one file are destroyed in the reverse order of their definitions, so at
// unload this one goes before IgnoreList: the runtime stops calling the handler before
// the list it reads, and the code it runs, are gone. It has no initialiser to run.
struct HandlerWithdrawal {
  ~HandlerWithdrawal() { WithdrawFilteringAssertHandler(); }
};
const HandlerWithdrawal handlerWithdrawal{};

}  // namespace

}  // namespace OAH
