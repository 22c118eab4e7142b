// JSON text for the driver's --json output. Strings come from the command line, from
// files and from the host libraries, so they may hold any bytes: well-formed UTF-8 is
// kept as it is, every ill-formed sequence shows as \ufffd (one per maximal ill-formed
// subpart, as Unicode recommends), and nothing is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Driver {

// `bytes` as a quoted JSON string.
std::string JsonString(std::string_view bytes);

// One JSON object built member by member, in the order given. Keys are plain ASCII
// chosen by the driver; values are escaped as above.
class JsonObject {
public:
  JsonObject& Add(std::string_view key, std::string_view text);
  JsonObject& Add(std::string_view key, const char* text) {
    return Add(key, std::string_view(text));
  }
  JsonObject& Add(std::string_view key, const std::string& text) {
    return Add(key, std::string_view(text));
  }
  // null when there is no text.
  JsonObject& Add(std::string_view key, const std::optional<std::string>& text);
  JsonObject& Add(std::string_view key, std::int64_t number);
  JsonObject& Add(std::string_view key, bool flag);
  JsonObject& AddNull(std::string_view key);
  JsonObject& Add(std::string_view key, const JsonObject& object);
  JsonObject& Add(std::string_view key, const std::vector<std::string>& texts);
  JsonObject& Add(std::string_view key, const std::vector<JsonObject>& objects);

  // The object's text, without a line end.
  std::string Text() const { return "{" + members_ + "}"; }

private:
  JsonObject& AddRaw(std::string_view key, const std::string& value);

  std::string members_;
};

}  // namespace Driver
