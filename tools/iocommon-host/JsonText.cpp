#include "JsonText.hpp"

#include <cstddef>

#include "module/Utf8.hpp"

namespace Driver {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendEscapedControl(unsigned char byte, std::string* out) {
  switch (byte) {
    case '\b': *out += "\\b"; return;
    case '\f': *out += "\\f"; return;
    case '\n': *out += "\\n"; return;
    case '\r': *out += "\\r"; return;
    case '\t': *out += "\\t"; return;
    default:
      *out += "\\u00";
      *out += kHex[byte >> 4];
      *out += kHex[byte & 0xF];
  }
}

}  // namespace

std::string JsonString(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 2);
  out += '"';
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F) {
        AppendEscapedControl(byte, &out);
      } else {
        if (byte == '"' || byte == '\\') out += '\\';
        out += static_cast<char>(byte);
      }
      ++at;
      continue;
    }
    const Utf8::Character character = Utf8::DecodeAt(bytes, at);
    if (character.wellFormed) {
      out.append(bytes.data() + at, character.length);
    } else {
      out += "\\ufffd";
    }
    at += character.length;
  }
  out += '"';
  return out;
}

// value must already be valid JSON, as it is not escaped here. Keys are not checked for
// duplicates.
JsonObject& JsonObject::AddRaw(std::string_view key, const std::string& value) {
  if (!members_.empty()) members_ += ',';
  members_ += JsonString(key);
  members_ += ':';
  members_ += value;
  return *this;
}

JsonObject& JsonObject::Add(std::string_view key, std::string_view text) {
  return AddRaw(key, JsonString(text));
}

// An empty string that is present gives "", while an absent one gives null.
JsonObject& JsonObject::Add(std::string_view key, const std::optional<std::string>& text) {
  return text ? Add(key, std::string_view(*text)) : AddNull(key);
}

JsonObject& JsonObject::Add(std::string_view key, std::int64_t number) {
  return AddRaw(key, std::to_string(number));
}

// A string literal would convert to bool ahead of std::string_view, which is why the class also
// has a const char* overload.
JsonObject& JsonObject::Add(std::string_view key, bool flag) {
  return AddRaw(key, flag ? "true" : "false");
}

JsonObject& JsonObject::AddNull(std::string_view key) { return AddRaw(key, "null"); }

// The object is taken as text at this moment, so members added to it later do not show up here.
JsonObject& JsonObject::Add(std::string_view key, const JsonObject& object) {
  return AddRaw(key, object.Text());
}

JsonObject& JsonObject::Add(std::string_view key, const std::vector<std::string>& texts) {
  std::string array = "[";
  for (const std::string& text : texts) {
    // The size exceeds 1 once an element is in, even an empty string, which still adds its two
    // quotes.
    if (array.size() > 1) array += ',';
    array += JsonString(text);
  }
  array += ']';
  return AddRaw(key, array);
}

JsonObject& JsonObject::Add(std::string_view key, const std::vector<JsonObject>& objects) {
  std::string array = "[";
  for (const JsonObject& object : objects) {
    if (array.size() > 1) array += ',';
    array += object.Text();
  }
  array += ']';
  return AddRaw(key, array);
}

}  // namespace Driver
