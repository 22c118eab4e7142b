// The INI-file preference root. The platform reads the file once when the root opens;
// lookups then run on the text in memory.
#include <optional>
#include <string>
#include <utility>

#include "IniParser.hpp"
#include "PreferenceRoots.hpp"

namespace VQ::Detail {

namespace {

class IniFileRoot final : public VQ::Detail::PreferenceRoot {
public:
  explicit IniFileRoot(std::string text) : text_(std::move(text)) {}

  int ReadBool(const char* section, const char* valueName, bool* value, bool defaultValue,
               int option) override {
    BeforeReadBool(section, valueName, value, defaultValue, option);
    std::optional<bool> found;
    if (section != nullptr && valueName != nullptr) {
      if (const std::optional<std::string_view> text = FindIniValue(text_, section, valueName)) {
        found = ParseIniBool(*text);
      }
    }
    if (value != nullptr) *value = found.value_or(defaultValue);
    return found ? 0 : 1;
  }

private:
  std::string text_;
};

}  // namespace

VQPref::IRoot* NewIniRoot(std::string text) { return NewRoot<IniFileRoot>(std::move(text)); }

}  // namespace VQ::Detail
