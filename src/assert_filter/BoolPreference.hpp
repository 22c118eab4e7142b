// One boolean value of the host's preference store, read lazily and at most once.
#pragma once

#include "host/VQRoot.hpp"

namespace OAH {

// Not thread-safe: one thread at a time constructs, reads and destroys a record.
class BoolPreference {
public:
  BoolPreference(VQPref::RootKeyDomain domain, const VQ::UniString& section,
                 const VQ::UniString& valueName, const bool& defaultValue, int option);
  BoolPreference(const BoolPreference&) = delete;
  BoolPreference& operator=(const BoolPreference&) = delete;
  ~BoolPreference() = default;

  // The cached value; the first call consults the store. When an exception passes,
  // the record stays unloaded and the next call consults the store again.
  const bool& Get();

  int ReadFrom(VQPref::IRoot& root);

private:
  VQPref::RootKeyDomain domain;
  VQ::UniString section;
  VQ::UniString valueName;
  int option;
  bool loaded;
  bool value;  // the default until loaded
};

}  // namespace OAH
