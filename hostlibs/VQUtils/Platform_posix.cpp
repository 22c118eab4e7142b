#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <expat.h>

#include "Platform.hpp"
#include "UniStringAccess.hpp"

namespace SU::Platform {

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

static_assert(sizeof(XML_Char) == 1, "expat reports UTF-8");

struct FreeBlock {
  void operator()(char* block) const noexcept { VQ::MemoryManager::Free(block); }
};

// What the handlers know of the document as expat reports it. Expat is C: an exception
// must not pass through it, so a handler that throws stops the parser and leaves the
// exception here, to be thrown again once expat has returned.
struct Reading {
  XML_Parser parser = nullptr;
  VersionTexts* texts = nullptr;
  int depth = 0;                  // elements open around the current point
  VQ::UniString* text = nullptr;  // the field the open child of the root fills, if any
  bool refused = false;           // well-formed perhaps, but not a document to read
  std::exception_ptr failure;
};

void Stop(Reading& reading) noexcept { XML_StopParser(reading.parser, XML_FALSE); }

// Runs body(reading) for a handler; nothing once the parser has been stopped (expat may
// still report what it had in hand).
template <class Body>
void Handle(void* data, Body body) noexcept {
  Reading& reading = *static_cast<Reading*>(data);
  if (reading.refused || reading.failure) return;
  try {
    body(reading);
  } catch (...) {
    reading.failure = std::current_exception();
    Stop(reading);
  }
}

void Refuse(Reading& reading) noexcept {
  reading.refused = true;
  Stop(reading);
}

// XML 1.0's VersionNum: "1." and digits.
bool IsVersionNumber(const char* version) noexcept {
  if (version == nullptr || std::strncmp(version, "1.", 2) != 0 || version[2] == '\0') {
    return false;
  }
  return std::strspn(version + 2, "0123456789") == std::strlen(version + 2);
}

void XMLCALL OnDeclaration(void* data, const XML_Char* version, const XML_Char*, int) {
  Handle(data, [version](Reading& reading) {
    if (!IsVersionNumber(version)) Refuse(reading);
  });
}

// Refused before any of it is read: no DTD, and so no entity beyond the predefined ones.
void XMLCALL OnDocumentType(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  Handle(data, [](Reading& reading) { Refuse(reading); });
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char**) {
  Handle(data, [name](Reading& reading) {
    if (reading.depth == 0 && std::strcmp(name, "ProductVersion") != 0) return Refuse(reading);
    if (reading.depth == 1) reading.text = reading.texts->Claim(name, std::strlen(name));
    ++reading.depth;
  });
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
  Handle(data, [](Reading& reading) {
    if (--reading.depth == 1) reading.text = nullptr;
  });
}

// A piece of text or CDATA, in UTF-8 (the bytes were checked, and a character reference
// to NUL is not well-formed): zero-terminated on the stack or, when long, in a block of
// the memory manager, as every other block of the read.
void XMLCALL OnText(void* data, const XML_Char* text, int length) {
  Handle(data, [text, length](Reading& reading) {
    if (reading.depth != 2 || reading.text == nullptr || length <= 0) return;
    const auto bytes = static_cast<std::size_t>(length);
    char stack[256];
    std::unique_ptr<char[], FreeBlock> block;
    char* terminated = stack;
    if (bytes >= sizeof stack) {
      block.reset(static_cast<char*>(
          VQ::MemoryManager::Allocate(bytes + 1, VQ::MemoryManager::ThrowOnFailure, false)));
      terminated = block.get();
    }
    std::memcpy(terminated, text, bytes);
    terminated[bytes] = '\0';
    reading.text->Append(VQ::UniString(terminated, VQ_CHARCODE_UTF8), 0, VQ::kWholeRange);
  });
}

struct FreeParser {
  void operator()(XML_Parser parser) const noexcept { XML_ParserFree(parser); }
};

}  // namespace

bool ReadVersionXml(const char* bytes, std::size_t size, VersionTexts* texts) {
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  // The bytes are UTF-8 (checked before), whatever a declaration says: that is forced.
  const std::unique_ptr<std::remove_pointer_t<XML_Parser>, FreeParser> parser(
      XML_ParserCreate("UTF-8"));
  if (!parser) throw VQ::OutOfMemoryException();
  Reading reading;
  reading.parser = parser.get();
  reading.texts = texts;
  XML_SetUserData(parser.get(), &reading);
  XML_SetXmlDeclHandler(parser.get(), OnDeclaration);
  XML_SetStartDoctypeDeclHandler(parser.get(), OnDocumentType);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnText);
  const XML_Status status = XML_Parse(parser.get(), bytes, static_cast<int>(size), XML_TRUE);
  if (reading.failure) std::rethrow_exception(reading.failure);
  if (status != XML_STATUS_OK && XML_GetErrorCode(parser.get()) == XML_ERROR_NO_MEMORY) {
    throw VQ::OutOfMemoryException();
  }
  return status == XML_STATUS_OK && !reading.refused;
}

}  // namespace SU::Platform
