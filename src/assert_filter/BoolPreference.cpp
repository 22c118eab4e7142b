/*
 * Reads one boolean from the preference store on first use and keeps it. Get opens the root for
 * the record's domain, lets ReadFrom fill the value through it, closes it and marks the record
 * loaded. Later calls return the kept value without opening the store.
 */
#include "assert_filter/BoolPreference.hpp"

#include "module/WholeStringRange.hpp"

namespace OAH {
namespace {

// Closes the root however Get is left.
class OpenRoot {
public:
  explicit OpenRoot(VQPref::RootKeyDomain domain) : root_(VQPref::OpenRootKey(domain)) {}
  OpenRoot(const OpenRoot&) = delete;
  OpenRoot& operator=(const OpenRoot&) = delete;
  ~OpenRoot() {
    if (root_ != nullptr) VQPref::CloseRootKey(&root_);
  }
  VQPref::IRoot* Get() const noexcept { return root_; }

private:
  VQPref::IRoot* root_;
};

}  // namespace

BoolPreference::BoolPreference(VQPref::RootKeyDomain domain_, const VQ::UniString& section_,
                               const VQ::UniString& valueName_, const bool& defaultValue,
                               int option_)
    : domain(domain_),
      section(section_, 0, VQ::kWholeStringRange),
      valueName(valueName_, 0, VQ::kWholeStringRange),
      option(option_),
      loaded(false),
      value(defaultValue) {}

const bool& BoolPreference::Get() {
  if (loaded) return value;
  {
    OpenRoot root(domain);
    // Without a root the default stays in place, and the record still counts as loaded, so the
    // store is not tried again.
    if (root.Get() != nullptr) static_cast<void>(ReadFrom(*root.Get()));
  }
  loaded = true;
  return value;
}

int BoolPreference::ReadFrom(VQPref::IRoot& root) {
  const int readOption = option;
  // The value still holds the default here; it is copied because the same call gets the value's
  // address to write to.
  const bool defaultValue = value;
  const VQ::UniString::CStr valueNameText =
      valueName.ToCStr(0, VQ::kWholeStringRange, VQ_CHARCODE_SYSTEM, VQ::UniString::ReplaceInvalid);
  const VQ::UniString::CStr sectionText =
      section.ToCStr(0, VQ::kWholeStringRange, VQ_CHARCODE_SYSTEM, VQ::UniString::ReplaceInvalid);
  return root.ReadBool(sectionText.text, valueNameText.text, &value, defaultValue, readOption);
  // sectionText, then valueNameText, are destroyed here.
}

}  // namespace OAH
