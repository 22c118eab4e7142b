// The hooks (TD_RootHooks.hpp), on the state the control surface reads
// (TD_RootControlState.hpp).
#include "TD_RootHooks.hpp"

#include "TD_RootControlState.hpp"

namespace ODA::Control {

std::atomic<std::uint64_t>& SetAssertFuncCalls() noexcept {
  // Constant-initialised and never destroyed: a module unloading at exit still counts.
  static std::atomic<std::uint64_t> calls{0};
  return calls;
}

}  // namespace ODA::Control

namespace ODA::Hooks {

void SetAssertFuncCalled() noexcept {
  Control::SetAssertFuncCalls().fetch_add(1, std::memory_order_relaxed);
}

}  // namespace ODA::Hooks
