// The version file through the wide file functions, and its XML through XmlLite, the
// system's pull parser. DTD processing is
// prohibited, so a document type declaration fails the read before any entity could be
// expanded; the checks XmlLite leaves to its caller (one root, nothing but whitespace
// outside it) are made here, so that the answers match the other platforms' reader.
#include <cstring>
#include <cwchar>
#include <utility>

#include <windows.h>

#include <objidl.h>
#include <shlwapi.h>
#include <xmllite.h>

#include "FileBytes.hpp"
#include "Platform.hpp"
#include "UniStringAccess.hpp"

namespace SU {
namespace Platform {

static_assert(sizeof(wchar_t) == sizeof(unsigned short), "UTF-16 wchar_t");

namespace {

HANDLE HandleOf(std::intptr_t handle) noexcept { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

File::File(const VQ::UniString& path) : handle_(-1) {
  // The wide name keeps every character of the path, whatever the ANSI code page. Its
  // buffer comes from the memory manager, like every other block of the read.
  const std::uint32_t length = VQ::GetLength(path);
  FileBytes name;
  name.Grow((static_cast<std::size_t>(length) + 1) * sizeof(wchar_t));
  auto* const units = reinterpret_cast<wchar_t*>(name.Data());
  const unsigned short* const source = VQ::GetData(path);
  for (std::uint32_t i = 0; i < length; ++i) units[i] = static_cast<wchar_t>(source[i]);
  units[length] = L'\0';
  // A directory is not opened at all (no backup semantics). INVALID_HANDLE_VALUE is -1.
  handle_ = reinterpret_cast<std::intptr_t>(
      ::CreateFileW(units, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                    nullptr));
}

File::~File() {
  if (IsOpen()) ::CloseHandle(HandleOf(handle_));
}

bool File::GetRegularSize(std::uint64_t* size) const noexcept {
  LARGE_INTEGER bytes{};
  if (::GetFileType(HandleOf(handle_)) != FILE_TYPE_DISK || !::GetFileSizeEx(HandleOf(handle_), &bytes) ||
      bytes.QuadPart < 0) {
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

namespace {

// Owns one COM reference.
template <class Interface>
class Com {
public:
  Com() noexcept = default;
  explicit Com(Interface* pointer) noexcept : pointer_(pointer) {}
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  Interface* Get() const noexcept { return pointer_; }
  Interface* operator->() const noexcept { return pointer_; }
  Interface** Out() noexcept { return &pointer_; }

private:
  Interface* pointer_ = nullptr;
};

void ThrowIfOutOfMemory(HRESULT result) {
  if (result == E_OUTOFMEMORY) throw VQ::OutOfMemoryException();
}

VQ::UniString Value(IXmlReader* reader) {
  const wchar_t* value = nullptr;
  UINT length = 0;
  if (FAILED(reader->GetValue(&value, &length)) || value == nullptr) return VQ::UniString();
  return VQ::UniStringFromUnits(reinterpret_cast<const unsigned short*>(value), length);
}

bool NameIs(IXmlReader* reader, const wchar_t* wanted) {
  const wchar_t* name = nullptr;
  UINT length = 0;
  if (FAILED(reader->GetQualifiedName(&name, &length)) || name == nullptr) return false;
  return std::wcslen(wanted) == length && std::wmemcmp(name, wanted, length) == 0;
}

bool StartsWith(const char* at, const char* end, const char* prefix) noexcept {
  const std::size_t length = std::strlen(prefix);
  return static_cast<std::size_t>(end - at) >= length && std::memcmp(at, prefix, length) == 0;
}

// Just past the first `terminator` at or after `from`, or null when the text ends first.
const char* After(const char* from, const char* end, const char* terminator) noexcept {
  const std::size_t length = std::strlen(terminator);
  for (const char* p = from; static_cast<std::size_t>(end - p) >= length; ++p) {
    if (std::memcmp(p, terminator, length) == 0) return p + length;
  }
  return nullptr;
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
bool IsCompleteMarkup(const char* text, std::size_t size) noexcept {
  const char* at = text;
  const char* const end = text + size;
  long depth = 0;
  bool element = false;
  for (;;) {
    at = static_cast<const char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)));
    if (at == nullptr) return element && depth == 0;
    if (StartsWith(at, end, "<!--")) {
      at = After(at + 4, end, "-->");
    } else if (StartsWith(at, end, "<![CDATA[")) {
      at = After(at + 9, end, "]]>");
    } else if (StartsWith(at, end, "<?")) {
      at = After(at + 2, end, "?>");
    } else if (StartsWith(at, end, "<!")) {
      return false;
    } else if (StartsWith(at, end, "</")) {
      at = After(at + 2, end, ">");
      if (--depth < 0) return false;
    } else {
      const char* p = at + 1;
      while (p != end && *p != '>') {
        if (*p == '"' || *p == '\'') {
          const void* close = std::memchr(p + 1, *p, static_cast<std::size_t>(end - p - 1));
          if (close == nullptr) return false;
          p = static_cast<const char*>(close);
        }
        ++p;
      }
      if (p == end) return false;
      if (p[-1] != '/') ++depth;
      element = true;
      at = p + 1;
    }
    if (at == nullptr) return false;
  }
}

bool IsXmlSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the document proper starts: after a UTF-8 byte order mark, the XML declaration
// and the whitespace around it, if there are any; null for a declaration that does not
// end. The bytes are UTF-8 whatever a declaration says (as on the other platforms), but
// XmlLite refuses a declared encoding that differs from the one it is given, so it never
// sees the declaration (and Wine's XmlLite refuses whitespace ahead of the root element
// when there is no declaration).
const char* AfterDeclaration(const char* bytes, std::size_t size) noexcept {
  const char* at = bytes;
  const char* const end = bytes + size;
  if (size >= 3 && std::memcmp(at, "\xEF\xBB\xBF", 3) == 0) at += 3;
  if (end - at < 6 || std::memcmp(at, "<?xml", 5) != 0 || !IsXmlSpace(at[5])) {
    while (at != end && IsXmlSpace(*at)) ++at;
    return at;
  }
  for (const char* p = at + 5; p + 1 < end; ++p) {
    if (p[0] != '?' || p[1] != '>') continue;
    p += 2;
    while (p != end && IsXmlSpace(*p)) ++p;
    return p;
  }
  return nullptr;
}

struct Field {
  const wchar_t* name;
  VQ::UniString* text;
  bool seen;
};

}  // namespace

bool ReadVersionXml(const char* bytes, std::size_t size, VersionTexts* texts) {
  if (size > 0xFFFFFFFFu) return false;
  const char* const document = AfterDeclaration(bytes, size);
  if (document == nullptr) return false;
  const std::size_t documentSize = size - static_cast<std::size_t>(document - bytes);
  if (!IsCompleteMarkup(document, documentSize)) return false;
  Com<IStream> stream(::SHCreateMemStream(reinterpret_cast<const BYTE*>(document),
                                          static_cast<UINT>(documentSize)));
  if (stream.Get() == nullptr) throw VQ::OutOfMemoryException();

  Com<IXmlReader> reader;
  HRESULT result = ::CreateXmlReader(__uuidof(IXmlReader), reinterpret_cast<void**>(reader.Out()),
                                     nullptr);
  ThrowIfOutOfMemory(result);
  if (FAILED(result)) return false;
  result = reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
  if (FAILED(result)) return false;

  // The bytes are UTF-8 (checked before): that is forced.
  Com<IUnknown> input;
  result = ::CreateXmlReaderInputWithEncodingName(stream.Get(), nullptr, L"utf-8", FALSE, nullptr,
                                                  input.Out());
  ThrowIfOutOfMemory(result);
  if (FAILED(result)) return false;
  result = reader->SetInput(input.Get());
  ThrowIfOutOfMemory(result);
  if (FAILED(result)) return false;

  // Collected aside: a document that fails late leaves *texts as it was.
  VersionTexts found;
  Field fields[] = {
      {L"CodeName", &found.codeName, false},
      {L"ProductType", &found.productType, false},
      {L"LanguageCode", &found.languageCode, false},
      {L"ShortVersionString", &found.shortVersionString, false},
      {L"BuildNum", &found.buildNum, false},
      {L"ProjectBuildNum", &found.projectBuildNum, false},
      {L"PrivateBuild", &found.privateBuild, false},
      {L"InternalProjectName", &found.internalProjectName, false},
  };

  // depth: open elements around the current node. 1 is inside <ProductVersion>, 2 inside
  // one of its children, where `current` (if any) collects the text.
  int depth = 0;
  bool rootSeen = false;
  Field* current = nullptr;
  XmlNodeType type = XmlNodeType_None;
  // Every node the reader reports stands for at least one byte of the text, so a reader
  // that reports more nodes than that repeats itself and will not reach the end: the text
  // is then taken as malformed. (A complete text should never get there.)
  std::size_t nodes = 0;
  while ((result = reader->Read(&type)) == S_OK) {
    if (++nodes > documentSize) return false;
    switch (type) {
      case XmlNodeType_Element: {
        if (depth == 0) {
          if (rootSeen || !NameIs(reader.Get(), L"ProductVersion")) return false;
          rootSeen = true;
        } else if (depth == 1) {
          for (Field& field : fields) {
            if (field.seen || !NameIs(reader.Get(), field.name)) continue;
            field.seen = true;
            current = &field;
            break;
          }
        }
        if (reader->IsEmptyElement()) {
          if (depth == 1) current = nullptr;
        } else {
          ++depth;
        }
        break;
      }
      case XmlNodeType_EndElement:
        if (depth == 0) return false;
        --depth;
        if (depth == 1) current = nullptr;
        break;
      case XmlNodeType_Text:
      case XmlNodeType_CDATA:
      case XmlNodeType_Whitespace:
        if (depth == 0 && type != XmlNodeType_Whitespace) return false;
        if (depth == 2 && current != nullptr) {
          const VQ::UniString part = Value(reader.Get());
          if (VQ::IsEmpty(*current->text)) {
            *current->text = part;
          } else {
            current->text->Append(part, 0, VQ::kWholeRange);
          }
        }
        break;
      case XmlNodeType_DocumentType:
        return false;
      default:  // declaration, comments, processing instructions
        break;
    }
  }
  ThrowIfOutOfMemory(result);
  if (FAILED(result) || !rootSeen || depth != 0) return false;
  *texts = std::move(found);
  return true;
}

}  // namespace Platform
}  // namespace SU
