// VQ::UniString to and from narrow text, and the CStr that owns the narrow result.
#include <cstring>

#include "TextConversion.hpp"
#include "UniStringLength.hpp"
#include "host/VQRoot.hpp"

namespace VQ {

UniString::UniString(const char* text, VQCharCode code) : UniString() {
  if (text == nullptr) return;
  Detail::UniStringRep& self = Detail::Rep(*this);
  const std::size_t bytes = std::strlen(text);
  // ASCII text (paths, expressions) is the same units in either known code: widened
  // with no measuring pass and no dispatch, a short one in the same pass that checks it.
  const bool knownCode = code == VQ_CHARCODE_SYSTEM || code == VQ_CHARCODE_UTF8;
  static_assert(kUniStringInlineCapacity <= Detail::kMaxShortWiden, "inline text widens short");
  if (knownCode && bytes <= kUniStringInlineCapacity &&
      Detail::WidenShortIfAscii(text, bytes, self.inline_)) {
    self.length_ = static_cast<std::uint32_t>(bytes);
    return;
  }
  if (knownCode && bytes > kUniStringInlineCapacity &&
      Detail::AsciiPrefixLength(text, bytes) == bytes) {
    const std::uint32_t length = Detail::StringLength(bytes);
    self.Reserve(length);
    Detail::WidenAscii(text, bytes, self.MutableData());
    self.length_ = length;
    return;
  }
  // Conversion never yields more units than bytes: short texts convert straight into
  // the inline buffer without measuring first.
  if (bytes > kUniStringInlineCapacity) {
    self.Reserve(Detail::StringLength(Detail::NarrowToUtf16(code, text, bytes, nullptr)));
  }
  self.length_ =
      static_cast<std::uint32_t>(Detail::NarrowToUtf16(code, text, bytes, self.MutableData()));
}

UniString::CStr UniString::ToCStr(VQCharCode code) const {
  return ToCStr(0, kWholeRange, code, ReplaceInvalid);
}

// Every error policy substitutes: a narrow form is always produced.
UniString::CStr UniString::ToCStr(std::uint32_t start, std::uint32_t range, VQCharCode code,
                                  OnConversionError) const {
  const Detail::UniStringRep& self = Detail::Rep(*this);
  const std::uint32_t count = Detail::ClampRange(self.length_, &start, range);
  const unsigned short* const units = self.GetData() + start;
  const std::size_t bytes = Detail::Utf16ToNarrow(code, units, count, nullptr);
  // Zero-filled, so the terminator is already in place.
  char* const block =
      static_cast<char*>(MemoryManager::Allocate(bytes + 1, MemoryManager::ThrowOnFailure, true));
  try {
    Detail::Utf16ToNarrow(code, units, count, block);
  } catch (...) {
    MemoryManager::Free(block);
    throw;
  }
  CStr result;
  result.text = block;
  return result;
}

UniString::CStr& UniString::CStr::operator=(CStr&& other) noexcept {
  if (this != &other) {
    MemoryManager::Free(const_cast<char*>(text));
    text = other.text;
    other.text = nullptr;
  }
  return *this;
}

UniString::CStr::~CStr() { MemoryManager::Free(const_cast<char*>(text)); }

}  // namespace VQ
