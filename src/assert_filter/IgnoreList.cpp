#include "assert_filter/IgnoreList.hpp"

namespace OAH {
namespace {

VQ::HashSet<VQ::UniString> BuildIgnoreList() {
  const VQ::UniString file(kIgnoredSourceFile, static_cast<VQCharCode>(0));
  const VQ::UniString expression(kIgnoredExpression, static_cast<VQCharCode>(0));
  return VQ::HashSet<VQ::UniString>{VQ::UniString(expression + file)};
}

}  // namespace

VQ::HashSet<VQ::UniString> IgnoreList = BuildIgnoreList();

}  // namespace OAH
