// The preference roots inside VQRoot. Every root object lives in a block from
// VQ::MemoryManager (so injected allocation failures reach OpenRootKey) and is
// destroyed through CloseRootKey.
#pragma once

#include <new>
#include <string>
#include <utility>

#include "host/VQRoot.hpp"

namespace VQ::Detail {

// Every root the library hands out derives from this; CloseRootKey destroys a root through
// it (the interface's own destructor is for the library alone).
class PreferenceRoot : public VQPref::IRoot {
public:
  ~PreferenceRoot() override = default;
};

template <class Root, class... Arguments>
Root* NewRoot(Arguments&&... arguments) {
  void* const block = MemoryManager::Allocate(sizeof(Root), MemoryManager::ThrowOnFailure, true);
  try {
    return new (block) Root(std::forward<Arguments>(arguments)...);
  } catch (...) {
    MemoryManager::Free(block);
    throw;
  }
}

// Files larger than this are treated as an empty store rather than read.
constexpr std::size_t kMaxPreferenceFileBytes = 1u << 20;

// A root over the text of an INI file. The platform passes an empty text for a file that
// is missing, unreadable, too large or not a regular file: an empty store, in which every
// value reads as absent.
VQPref::IRoot* NewIniRoot(std::string text);

// Called first by every root's ReadBool: logs the call for tests and throws an injected
// fault if one is armed.
void BeforeReadBool(const char* section, const char* valueName, bool* value, bool defaultValue,
                    int option);

}  // namespace VQ::Detail
