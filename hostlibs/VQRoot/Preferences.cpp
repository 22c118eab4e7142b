// VQPref: opening and closing preference roots. The user's store (domain -1) is the
// platform's; a test may put a store of its own in its place.
#include "Platform.hpp"
#include "PreferenceRoots.hpp"
#include "VQRootHooks.hpp"

namespace VQ::Detail {

int PreferenceRoot::ReadBool(const char* section, const char* valueName, bool* value,
                             bool defaultValue, int option) {
  Hooks::EnterReadBool(section, valueName, value, defaultValue, option);
  return Read(section, valueName, value, defaultValue);
}

}  // namespace VQ::Detail

namespace VQPref {

IRoot::~IRoot() = default;

IRoot* OpenRootKey(RootKeyDomain domain) {
  IRoot* root = nullptr;
  if (VQ::Hooks::EnterOpenRootKey(domain == UserDomain, &root)) return root;
  return domain == UserDomain ? VQ::Platform::OpenUserPreferences() : nullptr;
}

void CloseRootKey(IRoot** root) {
  VQ::Hooks::EnterCloseRootKey();
  if (root == nullptr || *root == nullptr) return;
  // Every root comes from OpenRootKey, so it is one of the library's own.
  VQ::Detail::PreferenceRoot* const open = static_cast<VQ::Detail::PreferenceRoot*>(*root);
  *root = nullptr;
  open->~PreferenceRoot();
  VQ::MemoryManager::Free(open);
}

}  // namespace VQPref
