// The version file through the wide file functions, and its XML through XmlLite, the
// system's pull parser. DTD processing is prohibited, so a document type declaration
// fails the read before any entity could be expanded; the checks XmlLite leaves to its
// caller (one root, nothing but whitespace outside it) are made here, and so are those
// Wine's XmlLite does not make (the markup scan below), so that the answers match the
// other platforms' reader: well-formed XML 1.0 only.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include <windows.h>

#include <objidl.h>
#include <shlwapi.h>
#include <wrl/client.h>
#include <xmllite.h>

#include "Platform.hpp"
#include "UniStringAccess.hpp"

namespace SU::Platform {

static_assert(sizeof(wchar_t) == sizeof(unsigned short), "UTF-16 wchar_t");

namespace {

using Microsoft::WRL::ComPtr;

HANDLE HandleOf(std::intptr_t handle) noexcept { return reinterpret_cast<HANDLE>(handle); }

// Whether an XmlLite call succeeded; running out of memory throws.
bool Succeeded(HRESULT result) {
  if (result == E_OUTOFMEMORY) throw VQ::OutOfMemoryException();
  return SUCCEEDED(result);
}

// The current node's name or value (`get`); empty when the reader has none.
std::wstring_view Text(IXmlReader* reader,
                       HRESULT (STDMETHODCALLTYPE IXmlReader::*get)(LPCWSTR*, UINT*)) {
  const wchar_t* text = nullptr;
  UINT length = 0;
  if (FAILED((reader->*get)(&text, &length)) || text == nullptr) return {};
  return {text, length};
}

bool StartsWith(std::string_view text, std::string_view prefix) noexcept {
  return text.substr(0, prefix.size()) == prefix;
}

// ---- The markup scan --------------------------------------------------------------------
// XmlLite is only ever given a text that passes this scan. Wine's XmlLite mishandles the end
// of a text that stops early (inside an element it returns the last node again for ever,
// right after an end tag it makes up the end tags still missing, inside a processing
// instruction it stops the process), and it lets through much that XML 1.0 does not
// allow: characters that are no XML Char (U+0001, U+FFFE, raw or as references), undefined
// entities and a '&' that starts no reference, names that start with a digit or '-',
// duplicate attributes and attributes without space between them, ']]>' in text,
// processing instructions named "xml", and a malformed or misplaced XML declaration. The
// scan checks those rules of XML 1.0 (fifth edition) on the text itself, and that every
// piece of markup ends and the elements close as often as they open, with at least one
// element; the order of the tags, one root and what lies outside it are left to XmlLite.
// The text is valid UTF-8 (checked before).

// The code point that starts at text[*at], which it steps past.
char32_t NextCodePoint(std::string_view text, std::size_t* at) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(*at);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t point = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length && *at + i < text.size(); ++i) {
    point = point << 6 | (byte(*at + i) & 0x3Fu);
  }
  *at += length;
  return point;
}

bool IsXmlChar(char32_t c) noexcept {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsSpace(char32_t c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsNameStart(char32_t c) noexcept {
  return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
         (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) noexcept {
  return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool IsDigit(char32_t c) noexcept { return c >= '0' && c <= '9'; }

// A position in the text, with the steps the rules are made of.
class Scanner {
public:
  explicit Scanner(std::string_view text) noexcept : text_(text) {}

  std::size_t Position() const noexcept { return at_; }
  bool AtEnd() const noexcept { return at_ == text_.size(); }
  bool LooksAt(std::string_view what) const noexcept { return StartsWith(text_.substr(at_), what); }
  bool Take(std::string_view what) noexcept {
    if (!LooksAt(what)) return false;
    at_ += what.size();
    return true;
  }
  // The code points from here on that `first`, then `rest`, accept (possibly none).
  template <class First, class Rest>
  std::string_view TakeWhile(First first, Rest rest) noexcept {
    const std::size_t from = at_;
    for (bool initial = true; !AtEnd(); initial = false) {
      std::size_t next = at_;
      const char32_t c = NextCodePoint(text_, &next);
      if (!(initial ? first(c) : rest(c))) break;
      at_ = next;
    }
    return text_.substr(from, at_ - from);
  }
  bool TakeSpace() noexcept { return !TakeWhile(IsSpace, IsSpace).empty(); }
  std::string_view TakeName() noexcept { return TakeWhile(IsNameStart, IsNameChar); }
  // Up to just past the next `end`; false when the text has none.
  bool SkipPast(std::string_view end) noexcept {
    const std::size_t found = text_.find(end, at_);
    if (found == std::string_view::npos) return false;
    at_ = found + end.size();
    return true;
  }
  // A reference after its '&': a predefined entity or a character reference to a Char.
  // No other entity exists, as no document type declaration is ever read.
  bool TakeReference() noexcept {
    if (Take("#x")) return TakeCharacterNumber(16);
    if (Take("#")) return TakeCharacterNumber(10);
    static constexpr std::string_view kPredefined[] = {"lt", "gt", "amp", "apos", "quot"};
    const std::string_view name = TakeName();
    return std::find(std::begin(kPredefined), std::end(kPredefined), name) !=
               std::end(kPredefined) &&
           Take(";");
  }
  // Character data up to the next '<' or the end: references only, and no "]]>".
  bool TakeText() noexcept {
    while (!AtEnd() && text_[at_] != '<') {
      if (LooksAt("]]>")) return false;
      if (Take("&")) {
        if (!TakeReference()) return false;
      } else {
        ++at_;
      }
    }
    return true;
  }
  // A quoted attribute value: no '<', references only.
  bool TakeAttributeValue() noexcept {
    if (AtEnd() || (text_[at_] != '"' && text_[at_] != '\'')) return false;
    const std::string_view quote = text_.substr(at_++, 1);
    while (!AtEnd() && !LooksAt(quote)) {
      if (text_[at_] == '<') return false;
      if (Take("&")) {
        if (!TakeReference()) return false;
      } else {
        ++at_;
      }
    }
    return Take(quote);
  }
  // S? '=' S? and a quoted value that `valid` takes whole (for the XML declaration).
  template <class Valid>
  bool TakeDeclarationValue(Valid valid) noexcept {
    TakeSpace();
    if (!Take("=")) return false;
    TakeSpace();
    if (AtEnd() || (text_[at_] != '"' && text_[at_] != '\'')) return false;
    const std::string_view quote = text_.substr(at_++, 1);
    return valid(*this) && Take(quote);
  }

private:
  bool TakeCharacterNumber(std::uint32_t base) noexcept {
    std::uint32_t value = 0;
    std::size_t digits = 0;
    for (; !AtEnd(); ++at_, ++digits) {
      const char c = text_[at_];
      std::uint32_t digit = base;
      if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
      if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
      if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
      if (digit >= base) break;
      value = value * base + digit;
      if (value > 0x10FFFF) return false;
    }
    return digits > 0 && IsXmlChar(value) && Take(";");
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// A start tag after its '<', with its '>': each attribute white space, a Name, '=' and a
// quoted value, and no name twice. *empty: it ended in "/>".
bool TakeStartTag(Scanner& scan, bool* empty) {
  if (scan.TakeName().empty()) return false;
  std::vector<std::string_view> names;
  for (;;) {
    const bool spaced = scan.TakeSpace();
    if (scan.Take(">")) return true;
    if (scan.Take("/>")) return *empty = true;
    const std::string_view name = scan.TakeName();
    if (!spaced || name.empty() || std::find(names.begin(), names.end(), name) != names.end()) {
      return false;
    }
    names.push_back(name);
    scan.TakeSpace();
    if (!scan.Take("=")) return false;
    scan.TakeSpace();
    if (!scan.TakeAttributeValue()) return false;
  }
}

bool IsWellFormedMarkup(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (!IsXmlChar(NextCodePoint(text, &at))) return false;
  }
  Scanner scan(text);
  long depth = 0;
  bool element = false;
  while (!scan.AtEnd()) {
    if (!scan.TakeText()) return false;
    if (scan.AtEnd()) break;
    if (scan.Take("<!--")) {
      // The first "--" ends the comment, and a '>' must follow it.
      if (!scan.SkipPast("--") || !scan.Take(">")) return false;
    } else if (scan.Take("<![CDATA[")) {
      if (!scan.SkipPast("]]>")) return false;
    } else if (scan.Take("<?")) {
      // A processing instruction; its target is a Name other than "xml" in any case, the
      // declaration's, which only the very start of the document may hold.
      const std::string_view target = scan.TakeName();
      const bool xml = target.size() == 3 && (target[0] | 0x20) == 'x' &&
                       (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l';
      if (target.empty() || xml || (!scan.TakeSpace() && !scan.LooksAt("?>"))) return false;
      if (!scan.SkipPast("?>")) return false;
    } else if (scan.LooksAt("<!")) {
      return false;  // a document type declaration, or markup XML does not have
    } else if (scan.Take("</")) {
      if (scan.TakeName().empty()) return false;
      scan.TakeSpace();
      if (!scan.Take(">") || --depth < 0) return false;
    } else {
      scan.Take("<");
      bool empty = false;
      if (!TakeStartTag(scan, &empty)) return false;
      if (!empty) ++depth;
      element = true;
    }
  }
  return element && depth == 0;
}

// Takes off the text what comes ahead of the document proper: a UTF-8 byte order mark,
// the XML declaration and the white space after it, if there are any; false for a
// declaration that is not XML 1.0's (version "1." and digits, then optionally an encoding
// name and standalone "yes" or "no", in that order). The bytes are UTF-8 whatever a
// declaration says (as on the other platforms), but XmlLite refuses a declared encoding
// that differs from the one it is given, so it never sees the declaration (and Wine's
// XmlLite refuses white space ahead of the root element when there is no declaration).
// White space ahead of a declaration makes it a processing instruction named "xml",
// which the scan refuses.
bool SkipDeclaration(std::string_view* text) noexcept {
  if (StartsWith(*text, "\xEF\xBB\xBF")) text->remove_prefix(3);
  Scanner scan(*text);
  if (scan.Take("<?xml") && scan.TakeSpace()) {
    const auto version = [](Scanner& at) {
      return at.Take("1.") && !at.TakeWhile(IsDigit, IsDigit).empty();
    };
    const auto encoding = [](Scanner& at) {
      const auto first = [](char32_t c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      };
      const auto rest = [&first](char32_t c) {
        return first(c) || IsDigit(c) || c == '.' || c == '_' || c == '-';
      };
      return !at.TakeWhile(first, rest).empty();
    };
    const auto standalone = [](Scanner& at) { return at.Take("yes") || at.Take("no"); };
    if (!scan.Take("version") || !scan.TakeDeclarationValue(version)) return false;
    bool spaced = scan.TakeSpace();
    if (spaced && scan.Take("encoding")) {
      if (!scan.TakeDeclarationValue(encoding)) return false;
      spaced = scan.TakeSpace();
    }
    if (spaced && scan.Take("standalone")) {
      if (!scan.TakeDeclarationValue(standalone)) return false;
      scan.TakeSpace();
    }
    if (!scan.Take("?>")) return false;
    text->remove_prefix(scan.Position());
  }
  text->remove_prefix(std::min(text->find_first_not_of(" \t\r\n"), text->size()));
  return true;
}

}  // namespace

File::File(const VQ::UniString& path) : handle_(-1) {
  // The wide name keeps every character of the path, whatever the ANSI code page; the
  // string's own block (from the memory manager, like every other block of the read)
  // takes the terminator.
  static const unsigned short kTerminator = 0;
  VQ::UniString name = path;
  name.Append(VQ::UniStringFromUnits(&kTerminator, 1), 0, VQ::kWholeRange);
  // A directory is not opened at all (no backup semantics). INVALID_HANDLE_VALUE is -1.
  // Another process that holds the file open without sharing it (an editor saving it, an
  // installer, a virus scanner) mostly lets go soon: the open is retried for a while.
  constexpr ULONGLONG kLockWaitMs = 500;
  constexpr DWORD kRetryMs = 20;
  const ULONGLONG start = ::GetTickCount64();
  for (;;) {
    handle_ = reinterpret_cast<std::intptr_t>(
        ::CreateFileW(reinterpret_cast<const wchar_t*>(VQ::GetData(name)), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (IsOpen()) return;
    locked_ = ::GetLastError() == ERROR_SHARING_VIOLATION;
    if (!locked_ || ::GetTickCount64() - start >= kLockWaitMs) return;
    ::Sleep(kRetryMs);
  }
}

File::~File() {
  if (IsOpen()) ::CloseHandle(HandleOf(handle_));
}

bool File::GetRegularSize(std::uint64_t* size) const noexcept {
  LARGE_INTEGER bytes{};
  if (::GetFileType(HandleOf(handle_)) != FILE_TYPE_DISK ||
      !::GetFileSizeEx(HandleOf(handle_), &bytes) || bytes.QuadPart < 0) {
    return false;
  }
  *size = static_cast<std::uint64_t>(bytes.QuadPart);
  return true;
}

std::ptrdiff_t File::Read(char* into, std::size_t capacity) noexcept {
  DWORD got = 0;
  if (!::ReadFile(HandleOf(handle_), into, static_cast<DWORD>(capacity), &got, nullptr)) return -1;
  return static_cast<std::ptrdiff_t>(got);
}

bool ReadVersionXml(const char* bytes, std::size_t size, VersionTexts* texts) {
  std::string_view document(bytes, size);
  if (size > 0xFFFFFFFFu || !SkipDeclaration(&document) || !IsWellFormedMarkup(document)) {
    return false;
  }
  ComPtr<IStream> stream;
  stream.Attach(::SHCreateMemStream(reinterpret_cast<const BYTE*>(document.data()),
                                    static_cast<UINT>(document.size())));
  if (!stream) throw VQ::OutOfMemoryException();

  // The bytes are UTF-8 (checked before): that is forced.
  ComPtr<IXmlReader> reader;
  ComPtr<IUnknown> input;
  if (!Succeeded(::CreateXmlReader(__uuidof(IXmlReader),
                                   reinterpret_cast<void**>(reader.GetAddressOf()), nullptr)) ||
      !Succeeded(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
      !Succeeded(::CreateXmlReaderInputWithEncodingName(stream.Get(), nullptr, L"utf-8", FALSE,
                                                        nullptr, input.GetAddressOf())) ||
      !Succeeded(reader->SetInput(input.Get()))) {
    return false;
  }

  // depth: open elements around the current node. 1 is inside <ProductVersion>, 2 inside
  // one of its children, where `text` (if it was claimed) collects the text.
  int depth = 0;
  bool rootSeen = false;
  VQ::UniString* text = nullptr;
  XmlNodeType type = XmlNodeType_None;
  // Every node the reader reports stands for at least one byte of the text, so a reader
  // that reports more nodes than that repeats itself and will not reach the end: the text
  // is then taken as malformed. (A complete text should never get there.)
  std::size_t nodes = 0;
  HRESULT result;
  while ((result = reader->Read(&type)) == S_OK) {
    if (++nodes > document.size()) return false;
    switch (type) {
      case XmlNodeType_Element:
        if (depth == 0) {
          if (rootSeen || Text(reader.Get(), &IXmlReader::GetQualifiedName) != L"ProductVersion") {
            return false;
          }
          rootSeen = true;
        } else if (depth == 1) {
          const std::wstring_view name = Text(reader.Get(), &IXmlReader::GetQualifiedName);
          text = texts->Claim(name.data(), name.size());
        }
        if (!reader->IsEmptyElement()) {
          ++depth;
        } else if (depth == 1) {
          text = nullptr;
        }
        break;
      case XmlNodeType_EndElement:
        if (depth == 0) return false;
        --depth;
        if (depth == 1) text = nullptr;
        break;
      case XmlNodeType_Text:
      case XmlNodeType_CDATA:
      case XmlNodeType_Whitespace:
        if (depth == 0 && type != XmlNodeType_Whitespace) return false;
        if (depth == 2 && text != nullptr) {
          const std::wstring_view part = Text(reader.Get(), &IXmlReader::GetValue);
          text->Append(VQ::UniStringFromUnits(reinterpret_cast<const unsigned short*>(part.data()),
                                              static_cast<std::uint32_t>(part.size())),
                       0, VQ::kWholeRange);
        }
        break;
      case XmlNodeType_DocumentType: return false;
      default:  // declaration, comments, processing instructions
        break;
    }
  }
  return Succeeded(result) && rootSeen && depth == 0;
}

}  // namespace SU::Platform
