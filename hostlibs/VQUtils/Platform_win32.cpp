// The version file through the wide file functions, and its XML through XmlLite, the
// system's pull parser. DTD processing is prohibited, so a document type declaration
// fails the read before any entity could be expanded; the checks XmlLite leaves to its
// caller (one root, nothing but whitespace outside it) are made here, so that the answers
// match the other platforms' reader.
#include <algorithm>
#include <iterator>
#include <string_view>

#include <windows.h>

#include <objidl.h>
#include <shlwapi.h>
#include <wrl/client.h>
#include <xmllite.h>

#include "Platform.hpp"
#include "UniStringAccess.hpp"

namespace SU {
namespace Platform {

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

// Whether every piece of markup in the text ends and the elements close as often as they
// open, with at least one element: what any well-formed document is, and what an
// unfinished one (a truncated file) is not. XmlLite is only ever given such a text,
// because Wine's XmlLite mishandles the end of one that stops early: inside an element it
// returns the last node again for ever, right after an end tag it makes up the end tags
// still missing (so that the text reads as complete), and inside a processing
// instruction it stops the process. Names, attributes, references and the order of the
// tags are left to XmlLite. Inside a tag, a quote can only open an attribute value, which
// may hold '>'; a declaration other than a comment or CDATA section (a document type
// declaration) is never accepted, so it ends the scan.
bool IsCompleteMarkup(std::string_view text) noexcept {
  static const struct {
    std::string_view open, close;
  } kPassedOver[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
  constexpr std::size_t kNone = std::string_view::npos;
  long depth = 0;
  bool element = false;
  for (std::size_t at = text.find('<'); at != kNone; at = text.find('<', at)) {
    const std::string_view markup = text.substr(at);
    const auto* const passed =
        std::find_if(std::begin(kPassedOver), std::end(kPassedOver),
                     [&](const auto& kind) { return StartsWith(markup, kind.open); });
    if (passed != std::end(kPassedOver)) {
      at = text.find(passed->close, at + passed->open.size());
      if (at == kNone) return false;
      at += passed->close.size();
    } else if (StartsWith(markup, "<!")) {
      return false;
    } else if (StartsWith(markup, "</")) {
      at = text.find('>', at + 2);
      if (at == kNone || --depth < 0) return false;
      ++at;
    } else {
      std::size_t p = at + 1;
      for (; p < text.size() && text[p] != '>'; ++p) {
        if (text[p] == '"' || text[p] == '\'') p = text.find(text[p], p + 1);
        if (p == kNone) return false;
      }
      if (p == text.size()) return false;
      if (text[p - 1] != '/') ++depth;
      element = true;
      at = p + 1;
    }
  }
  return element && depth == 0;
}

// Takes off the text what comes ahead of the document proper: a UTF-8 byte order mark,
// the XML declaration and the whitespace around it, if there are any; false for a
// declaration that does not end. The bytes are UTF-8 whatever a declaration says (as on
// the other platforms), but XmlLite refuses a declared encoding that differs from the one
// it is given, so it never sees the declaration (and Wine's XmlLite refuses whitespace
// ahead of the root element when there is no declaration).
bool SkipDeclaration(std::string_view* text) noexcept {
  constexpr std::string_view kSpace = " \t\r\n";
  if (StartsWith(*text, "\xEF\xBB\xBF")) text->remove_prefix(3);
  if (StartsWith(*text, "<?xml") && text->size() >= 6 && kSpace.find((*text)[5]) != kSpace.npos) {
    const std::size_t close = text->find("?>", 5);
    if (close == text->npos) return false;
    text->remove_prefix(close + 2);
  }
  text->remove_prefix(std::min(text->find_first_not_of(kSpace), text->size()));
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
  handle_ = reinterpret_cast<std::intptr_t>(
      ::CreateFileW(reinterpret_cast<const wchar_t*>(VQ::GetData(name)), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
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
  if (size > 0xFFFFFFFFu || !SkipDeclaration(&document) || !IsCompleteMarkup(document)) {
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
      case XmlNodeType_DocumentType:
        return false;
      default:  // declaration, comments, processing instructions
        break;
    }
  }
  return Succeeded(result) && rootSeen && depth == 0;
}

}  // namespace Platform
}  // namespace SU
