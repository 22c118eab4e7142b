// VQ::UniString::PrintfFwd: "%T" substitution only. The format is expanded twice, once
// to measure (on a va_copy) and once to fill a block reserved for the exact length.
#include <cstdarg>

#include "TextConversion.hpp"
#include "UniStringLength.hpp"
#include "host/VQRoot.hpp"

namespace VQ {

const void* UniString::ToPrintf() const noexcept { return this; }

namespace {

// The format with each "%T" replaced by the next argument's text (a null handle: empty),
// written to out; measures when out is null. Returns the number of units. '%' and 'T'
// are ASCII, so the literal runs between fields never split a multi-byte character.
std::uint32_t Expand(const char* format, std::va_list arguments, unsigned short* out) {
  std::uint32_t length = 0;
  const char* run = format;
  for (const char* p = format;; ++p) {
    const bool field = p[0] == '%' && p[1] == 'T';
    if (!field && *p != '\0') continue;
    if (p != run) {
      const std::size_t units = Detail::NarrowToUtf16(VQ_CHARCODE_SYSTEM, run,
                                                      static_cast<std::size_t>(p - run),
                                                      out != nullptr ? out + length : nullptr);
      length = Detail::StringLength(length, units);
    }
    if (!field) return length;
    const auto* const string = static_cast<const UniString*>(va_arg(arguments, const void*));
    if (string != nullptr) {
      if (out != nullptr) Detail::CopyUnits(out + length, GetData(*string), GetLength(*string));
      length = Detail::StringLength(length, GetLength(*string));
    }
    run = ++p + 1;
  }
}

}  // namespace

UniString UniString::PrintfFwd(const char* format, ...) {
  UniString result;
  if (format == nullptr) return result;
  std::va_list arguments;
  std::va_list measuring;
  va_start(arguments, format);
  va_copy(measuring, arguments);
  try {
    Detail::UniStringRep& rep = Detail::Rep(result);
    rep.Reserve(Expand(format, measuring, nullptr));
    rep.length_ = Expand(format, arguments, rep.MutableData());
  } catch (...) {
    va_end(measuring);
    va_end(arguments);
    throw;
  }
  va_end(measuring);
  va_end(arguments);
  return result;
}

}  // namespace VQ
