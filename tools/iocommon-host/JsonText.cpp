/*
 * Builds JSON as plain text by appending, with no tree behind it. JsonString scans its input once,
 * escaping ASCII where needed and asking SequenceLength about every byte from 0x80 up. The Add
 * overloads turn their value into finished JSON text and hand it to AddRaw, which alone writes
 * keys and separators into members_.
 */
#include "JsonText.hpp"

#include <cstddef>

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

// The length of the well-formed UTF-8 sequence that starts at bytes[at] (its lead byte
// is 0x80 or above), or 0 when it is ill-formed. *consumed is how many bytes the
// ill-formed case replaces: the lead byte and the continuation bytes that could still
// have been part of a well-formed sequence.
std::size_t SequenceLength(std::string_view bytes, std::size_t at, std::size_t* consumed) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte, narrowed for some leads
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    *consumed = 1;
    return 0;
  }
  std::size_t i = 1;
  // For E6 97 41 the loop stops at i = 2, so two bytes become one replacement and the 'A' is read
  // again as text. For E0 80 AF the second byte is below A0, so i stays 1 and each byte is
  // replaced on its own.
  for (; i < length && at + i < bytes.size(); ++i) {
    const unsigned char next = byte(at + i);
    const unsigned char min = i == 1 ? low : 0x80;
    const unsigned char max = i == 1 ? high : 0xBF;
    if (next < min || next > max) break;
  }
  if (i == length) return length;
  *consumed = i;
  return 0;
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
    std::size_t consumed = 0;
    const std::size_t length = SequenceLength(bytes, at, &consumed);
    if (length != 0) {
      out.append(bytes.data() + at, length);
      at += length;
    } else {
      out += "\\ufffd";
      // consumed is at least 1, so the scan advances even on ill-formed input.
      at += consumed;
    }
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
