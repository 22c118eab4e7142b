#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <pugixml.hpp>

#include "Platform.hpp"
#include "UniStringAccess.hpp"

namespace SU {
namespace Platform {

File::File(const VQ::UniString& path) : handle_(-1) {
  const VQ::UniString::CStr narrow = path.ToCStr(VQ_CHARCODE_SYSTEM);
  // Non-blocking, so that a FIFO in the file's place cannot stall the caller; it has no
  // effect on a regular file.
  do {
    handle_ = ::open(narrow.text, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (handle_ < 0 && errno == EINTR);
}

File::~File() {
  if (IsOpen()) ::close(static_cast<int>(handle_));
}

bool File::GetRegularSize(std::uint64_t* size) const noexcept {
  struct stat info;
  if (::fstat(static_cast<int>(handle_), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size < 0) {
    return false;
  }
  *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

std::ptrdiff_t File::Read(char* into, std::size_t capacity) noexcept {
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(handle_), into, capacity);
    if (got >= 0 || errno != EINTR) return got < 0 ? -1 : got;
  }
}

namespace {

// Document type declarations are put into the tree only so that they can be refused.
// Whitespace-only element text is kept because the texts are taken as they stand. As a
// fragment, text outside the document element shows in the tree instead of being
// skipped, so that it can be refused too.
constexpr unsigned int kParseOptions =
    pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata | pugi::parse_fragment;

bool IsText(const pugi::xml_node& node) noexcept {
  return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// The document element, if it is the only thing in the document besides whitespace.
pugi::xml_node SoleElement(const pugi::xml_document& document) noexcept {
  pugi::xml_node element;
  for (const pugi::xml_node& node : document.children()) {
    if (node.type() == pugi::node_element) {
      if (element) return pugi::xml_node();
      element = node;
    } else if (!IsText(node) || node.value()[std::strspn(node.value(), " \t\r\n")] != '\0') {
      return pugi::xml_node();
    }
  }
  return element;
}

}  // namespace

bool ReadVersionXml(const char* bytes, std::size_t size, VersionTexts* texts) {
  pugi::xml_document document;
  const pugi::xml_parse_result result =
      document.load_buffer(bytes, size, kParseOptions, pugi::encoding_utf8);
  if (result.status == pugi::status_out_of_memory) throw VQ::OutOfMemoryException();
  if (!result) return false;

  const pugi::xml_node root = SoleElement(document);
  if (!root || std::strcmp(root.name(), "ProductVersion") != 0) return false;
  for (const pugi::xml_node& element : root.children()) {
    VQ::UniString* const text = element.type() == pugi::node_element
                                    ? texts->Claim(element.name(), std::strlen(element.name()))
                                    : nullptr;
    if (text == nullptr) continue;
    for (const pugi::xml_node& node : element.children()) {
      if (IsText(node)) {
        text->Append(VQ::UniString(node.value(), VQ_CHARCODE_UTF8), 0, VQ::kWholeRange);
      }
    }
  }
  return true;
}

}  // namespace Platform
}  // namespace SU
