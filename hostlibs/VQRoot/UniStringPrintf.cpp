// VQ::UniString::PrintfFwd: "%T" substitution only. The format is scanned twice, once
// to measure (on a va_copy) and once to fill a block reserved for the exact length.
#include <cstdarg>
#include <cstring>

#include "TextConversion.hpp"
#include "UniStringStorage.hpp"
#include "host/VQRoot.hpp"

namespace VQ {

const void* UniString::ToPrintf() const noexcept { return this; }

namespace {

// Calls literal(begin, bytes) for each run of the format between "%T"s and field(string)
// for each "%T", taking the next argument. A null handle stands for an empty field.
template <class Literal, class Field>
void WalkFormat(const char* format, std::va_list arguments, Literal literal, Field field) {
  const char* run = format;
  const char* p = format;
  while (*p != '\0') {
    if (p[0] == '%' && p[1] == 'T') {
      literal(run, static_cast<std::size_t>(p - run));
      field(static_cast<const UniString*>(va_arg(arguments, const void*)));
      p += 2;
      run = p;
    } else {
      ++p;
    }
  }
  literal(run, static_cast<std::size_t>(p - run));
}

}  // namespace

UniString UniString::PrintfFwd(const char* format, ...) {
  UniString result;
  if (format == nullptr) return result;
  std::va_list arguments;
  va_start(arguments, format);
  try {
    // '%' and 'T' are ASCII, so runs never split a multi-byte character.
    std::uint32_t total = 0;
    std::va_list measuring;
    va_copy(measuring, arguments);
    try {
      WalkFormat(
          format, measuring,
          [&total](const char* text, std::size_t bytes) {
            if (bytes != 0) {
              total = Detail::StringLength(
                  total, Detail::NarrowToUtf16(VQ_CHARCODE_SYSTEM, text, bytes, nullptr));
            }
          },
          [&total](const UniString* field) {
            if (field != nullptr) total = Detail::StringLength(total, GetLength(*field));
          });
    } catch (...) {
      va_end(measuring);
      throw;
    }
    va_end(measuring);

    Detail::UniStringRep& rep = Detail::Rep(result);
    Detail::Reserve(rep, total);
    unsigned short* const out = rep.MutableData();
    std::uint32_t length = 0;
    WalkFormat(
        format, arguments,
        [out, &length](const char* text, std::size_t bytes) {
          if (bytes != 0) {
            length += static_cast<std::uint32_t>(
                Detail::NarrowToUtf16(VQ_CHARCODE_SYSTEM, text, bytes, out + length));
          }
        },
        [out, &length](const UniString* field) {
          if (field != nullptr && GetLength(*field) != 0) {
            std::memcpy(out + length, GetData(*field),
                        std::size_t{GetLength(*field)} * sizeof(unsigned short));
            length += GetLength(*field);
          }
        });
    rep.length_ = length;
  } catch (...) {
    va_end(arguments);
    throw;
  }
  va_end(arguments);
  return result;
}

}  // namespace VQ
