// VQ::UniString's conversions, formatting, equality and hashing on arbitrary bytes.
//
// The input up to its first NUL is the narrow text (character code 99); the bytes after
// it choose a range and a format, and are also read as raw UTF-16 code units (lone
// surrogates included). Checked per input:
// - UTF-8 -> UTF-16 -> UTF-8 is the identity on valid UTF-8; any input gives valid UTF-8;
// - the range form of ToCStr (code 0, error behaviour 0) equals the short form of the
//   range copy (on this system code 0 is UTF-8 as well);
// - PrintfFwd inserts the string as a field unchanged, and on a valid UTF-8 format with
//   at most four "%T" it equals the literal runs and fields put together by hand;
// - copies, range copies, moves and concatenations compare equal and hash alike;
// - no VQ::MemoryManager block outlives the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>
#include <utf8.h>

#include "FuzzSupport.hpp"
#include "VQRootTesting.hpp"
#include "host/VQRoot.hpp"

namespace {

using VQ::UniString;

std::u16string UnitsOf(const UniString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(VQ::GetData(s)), VQ::GetLength(s));
}

std::string Narrow(const UniString& s) { return std::string(s.ToCStr(VQ_CHARCODE_UTF8).text); }

void CheckSame(const UniString& a, const UniString& b) {
  FUZZ_CHECK(UnitsOf(a) == UnitsOf(b));
  FUZZ_CHECK(a == b);
  FUZZ_CHECK(!(a != b));
  FUZZ_CHECK(a.GenerateHashValue() == b.GenerateHashValue());
}

void CheckNarrowForms(const UniString& s, std::uint32_t start, std::uint32_t range) {
  const std::string whole = Narrow(s);
  FUZZ_CHECK(utf8::is_valid(whole.begin(), whole.end()));
  const UniString::CStr part =
      s.ToCStr(start, range, VQ_CHARCODE_SYSTEM, UniString::ReplaceInvalid);
  const UniString piece(s, start, range);
  FUZZ_CHECK(std::strcmp(part.text, Narrow(piece).c_str()) == 0);
  // The copy is clamped to the string.
  const std::uint32_t length = VQ::GetLength(s);
  const std::uint32_t from = start < length ? start : length;
  const std::uint32_t count = range < length - from ? range : length - from;
  FUZZ_CHECK(UnitsOf(piece) == UnitsOf(s).substr(from, count));
}

// The format's "%T"-free runs and the fields, joined by hand.
std::u16string ExpectedPrintf(const std::string& format,
                              const std::vector<const UniString*>& fields) {
  std::u16string expected;
  std::size_t run = 0;
  std::size_t field = 0;
  auto literal = [&expected](const std::string& text) {
    expected += UnitsOf(UniString(text.c_str(), VQ_CHARCODE_SYSTEM));
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'T') {
      literal(format.substr(run, i - run));
      expected += UnitsOf(*fields[field++]);
      ++i;
      run = i + 1;
    }
  }
  literal(format.substr(run));
  return expected;
}

std::size_t CountFields(const std::string& format) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] == '%' && format[i + 1] == 'T') {
      ++count;
      ++i;
    }
  }
  return count;
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = FuzzSupport::SplitOnNul(data, size, 2);
  const std::string& text = parts[0];
  const std::string& rest = parts[1];

  // UTF-8 in and out.
  const UniString s(text.c_str(), VQ_CHARCODE_UTF8);
  const std::string back = Narrow(s);
  FUZZ_CHECK(utf8::is_valid(back.begin(), back.end()));
  if (utf8::is_valid(text.begin(), text.end())) {
    FUZZ_CHECK(back == text);
    std::u16string reference;
    utf8::utf8to16(text.begin(), text.end(), std::back_inserter(reference));
    FUZZ_CHECK(UnitsOf(s) == reference);
  }
  FUZZ_CHECK(VQ::GetLength(s) <= text.size());
  // Code 0 is UTF-8 here as well.
  CheckSame(s, UniString(text.c_str(), VQ_CHARCODE_SYSTEM));

  FuzzedDataProvider provider(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
  const std::uint32_t start =
      provider.ConsumeIntegralInRange<std::uint32_t>(0, VQ::GetLength(s) + 2);
  const std::uint32_t range =
      provider.ConsumeBool()
          ? VQ::kWholeRange
          : provider.ConsumeIntegralInRange<std::uint32_t>(0, VQ::GetLength(s) + 2);
  CheckNarrowForms(s, start, range);

  // Raw UTF-16, unpaired surrogates included.
  const std::string unitBytes = provider.ConsumeRandomLengthString(256);
  std::vector<unsigned short> units(unitBytes.size() / 2);
  if (!units.empty()) std::memcpy(units.data(), unitBytes.data(), units.size() * 2);
  const UniString raw =
      VQ::UniStringFromUnits(units.data(), static_cast<std::uint32_t>(units.size()));
  FUZZ_CHECK(VQ::GetLength(raw) == units.size());
  CheckNarrowForms(raw, start, range);
  {
    std::vector<unsigned short> terminated(units);
    terminated.push_back(0);
    const UniString zeroTerminated(terminated.data());
    std::size_t firstZero = 0;
    while (terminated[firstZero] != 0) ++firstZero;
    FUZZ_CHECK(UnitsOf(zeroTerminated) == UnitsOf(raw).substr(0, firstZero));
  }
  // UTF-16 through UTF-8 and back: the identity when every surrogate is paired and no
  // unit is 0 (which would end the narrow text early).
  {
    const std::string narrow = Narrow(raw);
    const std::u16string rawUnits = UnitsOf(raw);
    if (rawUnits.find(u'\0') == std::u16string::npos) {
      const UniString again(narrow.c_str(), VQ_CHARCODE_UTF8);
      std::u16string expected;
      utf8::utf8to16(narrow.begin(), narrow.end(), std::back_inserter(expected));
      FUZZ_CHECK(UnitsOf(again) == expected);
      bool paired = true;
      for (std::size_t i = 0; i < rawUnits.size(); ++i) {
        const char16_t u = rawUnits[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < rawUnits.size() && rawUnits[i + 1] >= 0xDC00 &&
            rawUnits[i + 1] <= 0xDFFF) {
          ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
          paired = false;
        }
      }
      if (paired) FUZZ_CHECK(UnitsOf(again) == rawUnits);
    }
  }

  // Copies of every kind agree with the original.
  UniString copy(s);
  CheckSame(copy, s);
  CheckSame(UniString(s, 0, VQ::kWholeRange), s);
  UniString moved(std::move(copy));
  CheckSame(moved, s);
  // NOLINTNEXTLINE(bugprone-use-after-move): a moved-from string is left empty
  FUZZ_CHECK(VQ::IsEmpty(copy));
  copy = raw;
  CheckSame(copy, raw);
  copy = std::move(moved);
  CheckSame(copy, s);
  {
    const UniString joined(s + raw);
    FUZZ_CHECK(UnitsOf(joined) == UnitsOf(s) + UnitsOf(raw));
    UniString appended(s);
    appended.Append(raw, 0, VQ::kWholeRange);
    CheckSame(appended, joined);
    UniString partial(s);
    partial.Append(raw, start, range);
    CheckSame(partial, UniString(s + UniString(raw, start, range)));
    const UniString narrowJoin(text.c_str() + raw);
    CheckSame(narrowJoin, UniString(s + raw));
    FUZZ_CHECK((UnitsOf(s) == UnitsOf(raw)) == (s == raw));
  }

  // PrintfFwd: the input as a field, and (when usable) as the format.
  {
    const UniString framed = UniString::PrintfFwd("<%T|%T>", s.ToPrintf(), raw.ToPrintf());
    FUZZ_CHECK(UnitsOf(framed) == u"<" + UnitsOf(s) + u"|" + UnitsOf(raw) + u">");
    const UniString alone = UniString::PrintfFwd("%T", s.ToPrintf());
    CheckSame(alone, s);
    const UniString empty;
    const std::vector<const UniString*> fields = {&s, &raw, &empty, &s};
    if (CountFields(text) <= fields.size()) {
      const UniString formatted = UniString::PrintfFwd(text.c_str(), fields[0]->ToPrintf(),
                                                       fields[1]->ToPrintf(), fields[2]->ToPrintf(),
                                                       fields[3]->ToPrintf());
      if (utf8::is_valid(text.begin(), text.end())) {
        FUZZ_CHECK(UnitsOf(formatted) == ExpectedPrintf(text, fields));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t liveBefore = VQTesting::LiveBlockCount();
  FuzzOne(data, size);
  FUZZ_CHECK(VQTesting::LiveBlockCount() == liveBefore);
  return 0;
}
