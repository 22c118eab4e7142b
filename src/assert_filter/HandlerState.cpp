#include "assert_filter/HandlerState.hpp"

#include <atomic>
#include <new>

#include "assert_filter/IgnoreList.hpp"
#include "assert_filter/OverrideODAAssertHandler.hpp"

namespace OAH {
namespace {

// Raw storage, so that nothing destroys the rules but the teardown: no static destructor
// runs for them when the process exits.
alignas(AssertionRuleSet) unsigned char rulesStorage[sizeof(AssertionRuleSet)];
std::atomic<AssertionRuleSet*> rulesMade{nullptr};

}  // namespace

AssertionRuleSet& MakeHandlerRules() {
  auto* const rules = new (rulesStorage) AssertionRuleSet(AssertionRuleSet::FromVariable{});
  rulesMade.store(rules, std::memory_order_release);
  return *rules;
}

const AssertionRuleSet* HandlerRulesIfMade() noexcept {
  return rulesMade.load(std::memory_order_acquire);
}

void TearDownHandlerState() noexcept {
  WithdrawFilteringAssertHandler();
  AssertionRuleSet* const rules = rulesMade.exchange(nullptr, std::memory_order_acq_rel);
  if (rules != nullptr) {
    rules->PrintCountSummary();
    rules->~AssertionRuleSet();
  }
  DestroyIgnoreList();
}

}  // namespace OAH
