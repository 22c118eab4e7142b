#include "assert_filter/IgnoreList.hpp"

#include "assert_filter/OverrideODAAssertHandler.hpp"

namespace OAH {
namespace {

VQ::HashSet<VQ::UniString> BuildIgnoreList() {
  const VQ::UniString file(kIgnoredSourceFile, VQ_CHARCODE_SYSTEM);
  const VQ::UniString expression(kIgnoredExpression, VQ_CHARCODE_SYSTEM);
  return VQ::HashSet<VQ::UniString>{VQ::UniString(expression + file)};
}

}  // namespace

VQ::HashSet<VQ::UniString> IgnoreList = BuildIgnoreList();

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
