// VQPref: opening and closing preference roots, and the test stand-ins for the store.
// Counters and the ReadBool log are always kept (the store is read rarely); a fake store
// or an injected fault exists only while a test installs it.
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform.hpp"
#include "PreferenceRoots.hpp"
#include "VQRootTesting.hpp"

namespace {

using VQTesting::ReadBoolCall;
using VQTesting::ReadBoolFault;

enum class Store { Real, Missing, Fixed };

// The ReadBool log keeps the first calls only, so an untested process never grows it
// without bound.
constexpr std::size_t kMaxLoggedReadBoolCalls = 1024;

struct Control {
  std::mutex lock;
  Store store = Store::Real;
  int fixedResult = 1;
  bool fixedValue = false;
  ReadBoolFault fault = ReadBoolFault::None;
  bool faultAlways = false;
  std::vector<ReadBoolCall> calls;
};

Control& TheControl() {
  static Control* const control = new Control;
  return *control;
}

std::atomic<std::size_t> gOpenCount{0};
std::atomic<std::size_t> gCloseCount{0};

class FixedRoot final : public VQ::Detail::PreferenceRoot {
public:
  FixedRoot(int result, bool value) noexcept : result_(result), value_(value) {}

  int ReadBool(const char* section, const char* valueName, bool* value, bool defaultValue,
               int option) override {
    VQ::Detail::BeforeReadBool(section, valueName, value, defaultValue, option);
    if (value != nullptr) *value = value_;
    return result_;
  }

private:
  int result_;
  bool value_;
};

std::optional<std::string> Copy(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

}  // namespace

namespace VQ::Detail {

void BeforeReadBool(const char* section, const char* valueName, bool* value, bool defaultValue,
                    int option) {
  Control& control = TheControl();
  ReadBoolFault fault = ReadBoolFault::None;
  {
    std::lock_guard<std::mutex> guard(control.lock);
    if (control.calls.size() < kMaxLoggedReadBoolCalls) {
      control.calls.push_back(ReadBoolCall{Copy(section), Copy(valueName), value, defaultValue, option});
    }
    fault = control.fault;
    if (!control.faultAlways) control.fault = ReadBoolFault::None;
  }
  switch (fault) {
    case ReadBoolFault::None:
      return;
    case ReadBoolFault::OutOfMemory:
      throw VQ::OutOfMemoryException();
    case ReadBoolFault::RuntimeError:
      throw std::runtime_error("VQPref::IRoot::ReadBool: injected failure");
  }
}

}  // namespace VQ::Detail

namespace VQPref {

IRoot::~IRoot() = default;

IRoot* OpenRootKey(RootKeyDomain domain) {
  gOpenCount.fetch_add(1, std::memory_order_relaxed);
  if (domain != UserDomain) return nullptr;
  Store store = Store::Real;
  int result = 1;
  bool value = false;
  {
    Control& control = TheControl();
    std::lock_guard<std::mutex> guard(control.lock);
    store = control.store;
    result = control.fixedResult;
    value = control.fixedValue;
  }
  switch (store) {
    case Store::Missing:
      return nullptr;
    case Store::Fixed:
      return VQ::Detail::NewRoot<FixedRoot>(result, value);
    case Store::Real:
      break;
  }
  return VQ::Platform::OpenUserPreferences();
}

void CloseRootKey(IRoot** root) {
  gCloseCount.fetch_add(1, std::memory_order_relaxed);
  if (root == nullptr || *root == nullptr) return;
  // Every root comes from OpenRootKey, so it is one of the library's own.
  VQ::Detail::PreferenceRoot* const open = static_cast<VQ::Detail::PreferenceRoot*>(*root);
  *root = nullptr;
  open->~PreferenceRoot();
  VQ::MemoryManager::Free(open);
}

}  // namespace VQPref

namespace VQTesting {

void UseRealPreferenceStore() {
  Control& control = TheControl();
  std::lock_guard<std::mutex> guard(control.lock);
  control.store = Store::Real;
}

void UseMissingPreferenceStore() {
  Control& control = TheControl();
  std::lock_guard<std::mutex> guard(control.lock);
  control.store = Store::Missing;
}

void UseFixedPreferenceStore(int result, bool value) {
  Control& control = TheControl();
  std::lock_guard<std::mutex> guard(control.lock);
  control.store = Store::Fixed;
  control.fixedResult = result;
  control.fixedValue = value;
}

void FailReadBool(ReadBoolFault fault, bool always) {
  Control& control = TheControl();
  std::lock_guard<std::mutex> guard(control.lock);
  control.fault = fault;
  control.faultAlways = always;
}

std::size_t OpenRootKeyCount() { return gOpenCount.load(std::memory_order_relaxed); }

std::size_t CloseRootKeyCount() { return gCloseCount.load(std::memory_order_relaxed); }

std::vector<ReadBoolCall> ReadBoolCalls() {
  Control& control = TheControl();
  std::lock_guard<std::mutex> guard(control.lock);
  return control.calls;
}

void ResetPreferenceControl() {
  Control& control = TheControl();
  std::lock_guard<std::mutex> guard(control.lock);
  control.store = Store::Real;
  control.fixedResult = 1;
  control.fixedValue = false;
  control.fault = ReadBoolFault::None;
  control.faultAlways = false;
  control.calls.clear();
  gOpenCount.store(0, std::memory_order_relaxed);
  gCloseCount.store(0, std::memory_order_relaxed);
}

}  // namespace VQTesting
