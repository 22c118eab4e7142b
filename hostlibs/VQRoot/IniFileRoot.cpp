// The INI-file preference root. The file is read once when the root opens; lookups then
// run on the text in memory.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "IniParser.hpp"
#include "PreferenceRoots.hpp"

namespace VQ::Detail {

namespace {

std::string ReadSmallFile(const std::string& path) {
  std::string text;
  std::FILE* const file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  // One byte beyond the cap tells a file at the cap from a larger one.
  text.resize(kMaxPreferenceFileBytes + 1);
  const std::size_t got = std::fread(&text[0], 1, text.size(), file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  text.resize(failed || got > kMaxPreferenceFileBytes ? 0 : got);
  return text;
}

class IniFileRoot final : public VQPref::IRoot {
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

VQPref::IRoot* OpenIniFileRoot(const std::string& path) {
  return NewRoot<IniFileRoot>(ReadSmallFile(path));
}

}  // namespace VQ::Detail
