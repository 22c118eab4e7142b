// The preference roots inside VQRoot. Every root object lives in a block from
// VQ::MemoryManager (so injected allocation failures reach OpenRootKey) and is
// destroyed through CloseRootKey.
#pragma once

#include <new>
#include <utility>

#include "host/VQRoot.hpp"

namespace VQ::Detail {

// Every root the library hands out derives from this: CloseRootKey destroys a root
// through it (the interface's own destructor is for the library alone), and every read
// passes the control surface (its log, its injected faults) before the store sees it.
class PreferenceRoot : public VQPref::IRoot {
public:
  ~PreferenceRoot() override = default;
  int ReadBool(const char* section, const char* valueName, bool* value, bool defaultValue,
               int option) final;

private:
  // The store's lookup. Any argument may be null; *value is written when value is not.
  // Returns 0 when the setting was found, else a nonzero code.
  virtual int Read(const char* section, const char* valueName, bool* value, bool defaultValue) = 0;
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

}  // namespace VQ::Detail
