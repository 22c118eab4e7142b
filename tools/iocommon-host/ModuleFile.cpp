#include "ModuleFile.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

namespace Driver {
namespace {

// Little- or big-endian fields of a header held in memory.
class Fields {
public:
  Fields(const std::vector<unsigned char>& bytes, bool bigEndian)
      : bytes_(bytes), bigEndian_(bigEndian) {}

  std::uint64_t At(std::size_t offset, std::size_t width) const {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const std::size_t index = bigEndian_ ? offset + i : offset + width - 1 - i;
      value = value << 8 | bytes_[index];
    }
    return value;
  }

private:
  const std::vector<unsigned char>& bytes_;
  bool bigEndian_;
};

class Checker {
public:
  Checker(const ModuleFileBytes& file, const std::string& path) : file_(file), path_(path) {}

  [[noreturn]] void Malformed(const char* what) const {
    throw std::runtime_error("module " + path_ + " has malformed headers: " + what);
  }

  // offset + count * width, refused when it overflows.
  std::uint64_t End(std::uint64_t offset, std::uint64_t count, std::uint64_t width) const {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    if (width != 0 && count > kMax / width) Malformed("a table size overflows");
    const std::uint64_t size = count * width;
    if (offset > kMax - size) Malformed("a table end overflows");
    return offset + size;
  }

  // The bytes [offset, end) of the file; the caller has made sure they are within it,
  // or gets a "truncated" error here.
  std::vector<unsigned char> Bytes(std::uint64_t offset, std::uint64_t end) {
    Need(end);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(end - offset));
    if (!bytes.empty() && !file_.Read(offset, bytes.data(), bytes.size())) Truncated(end);
    return bytes;
  }

  // Records that the headers describe bytes up to `end`; a table that must be read
  // next is checked at once, so that nothing past the end is ever read.
  void Need(std::uint64_t end) {
    required_ = std::max(required_, end);
    if (end > file_.Size()) Truncated(end);
  }

  void Describe(std::uint64_t end) { required_ = std::max(required_, end); }

  [[noreturn]] void Truncated(std::uint64_t end) const {
    throw std::runtime_error("module " + path_ + " is truncated: its headers describe " +
                             std::to_string(end) + " bytes, the file holds " +
                             std::to_string(file_.Size()));
  }

  std::uint64_t Required() const { return required_; }

private:
  const ModuleFileBytes& file_;
  const std::string& path_;
  std::uint64_t required_ = 0;
};

std::uint64_t ElfSize(Checker& check, const std::vector<unsigned char>& ident) {
  const bool wide = ident[4] == 2;
  if (ident[4] != 1 && !wide) check.Malformed("unknown ELF class");
  if (ident[5] != 1 && ident[5] != 2) check.Malformed("unknown ELF byte order");
  const bool bigEndian = ident[5] == 2;

  const std::size_t headerSize = wide ? 64 : 52;
  const std::vector<unsigned char> header = check.Bytes(0, headerSize);
  const Fields h(header, bigEndian);
  const std::size_t word = wide ? 8 : 4;
  const std::uint64_t phoff = h.At(wide ? 0x20 : 0x1C, word);
  const std::uint64_t shoff = h.At(wide ? 0x28 : 0x20, word);
  const std::uint64_t ehsize = h.At(wide ? 0x34 : 0x28, 2);
  const std::uint64_t phentsize = h.At(wide ? 0x36 : 0x2A, 2);
  std::uint64_t phnum = h.At(wide ? 0x38 : 0x2C, 2);
  const std::uint64_t shentsize = h.At(wide ? 0x3A : 0x2E, 2);
  std::uint64_t shnum = h.At(wide ? 0x3C : 0x30, 2);
  if (ehsize < headerSize) check.Malformed("ELF header size too small");
  check.Need(ehsize);

  const std::uint64_t shMin = wide ? 64 : 40;
  const std::uint64_t phMin = wide ? 56 : 32;
  // With more than 0xFFFE entries the counts are kept in the first section header.
  if (shoff != 0 && (shnum == 0 || phnum == 0xFFFF)) {
    if (shentsize < shMin) check.Malformed("section header size too small");
    const std::vector<unsigned char> first = check.Bytes(shoff, check.End(shoff, 1, shentsize));
    const Fields s(first, bigEndian);
    if (shnum == 0) shnum = s.At(wide ? 0x20 : 0x14, word);
    if (phnum == 0xFFFF) phnum = s.At(wide ? 0x2C : 0x1C, 4);
  }

  if (phnum != 0) {
    if (phentsize < phMin) check.Malformed("program header size too small");
    const std::vector<unsigned char> table = check.Bytes(phoff, check.End(phoff, phnum, phentsize));
    const Fields p(table, bigEndian);
    for (std::uint64_t i = 0; i < phnum; ++i) {
      const std::size_t at = static_cast<std::size_t>(i * phentsize);
      const std::uint64_t offset = p.At(at + (wide ? 0x08 : 0x04), word);
      const std::uint64_t fileSize = p.At(at + (wide ? 0x20 : 0x10), word);
      check.Describe(check.End(offset, 1, fileSize));
    }
  }

  if (shoff != 0 && shnum != 0) {
    if (shentsize < shMin) check.Malformed("section header size too small");
    const std::vector<unsigned char> table = check.Bytes(shoff, check.End(shoff, shnum, shentsize));
    const Fields s(table, bigEndian);
    constexpr std::uint64_t kNoBits = 8;  // SHT_NOBITS: takes no room in the file
    for (std::uint64_t i = 0; i < shnum; ++i) {
      const std::size_t at = static_cast<std::size_t>(i * shentsize);
      if (s.At(at + 4, 4) == kNoBits) continue;
      const std::uint64_t offset = s.At(at + (wide ? 0x18 : 0x10), word);
      const std::uint64_t size = s.At(at + (wide ? 0x20 : 0x14), word);
      check.Describe(check.End(offset, 1, size));
    }
  }
  return check.Required();
}

std::uint64_t PeSize(Checker& check) {
  const std::vector<unsigned char> dos = check.Bytes(0, 0x40);
  const std::uint64_t peOffset = Fields(dos, false).At(0x3C, 4);
  // The signature, the file header and the optional header's fixed part up to SizeOfHeaders.
  const std::vector<unsigned char> pe = check.Bytes(peOffset, check.End(peOffset, 1, 4 + 20));
  if (pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0) {
    check.Malformed("no PE signature");
  }
  const Fields coff(pe, false);
  const std::uint64_t sections = coff.At(4 + 2, 2);
  const std::uint64_t symbolTable = coff.At(4 + 8, 4);
  const std::uint64_t symbols = coff.At(4 + 12, 4);
  const std::uint64_t optionalSize = coff.At(4 + 16, 2);
  const std::uint64_t optionalAt = peOffset + 24;
  if (optionalSize < 64) check.Malformed("optional header too small");
  const std::vector<unsigned char> optional =
      check.Bytes(optionalAt, check.End(optionalAt, 1, optionalSize));
  check.Describe(Fields(optional, false).At(60, 4));  // SizeOfHeaders

  const std::uint64_t tableAt = optionalAt + optionalSize;
  const std::vector<unsigned char> table = check.Bytes(tableAt, check.End(tableAt, sections, 40));
  const Fields s(table, false);
  for (std::uint64_t i = 0; i < sections; ++i) {
    const std::size_t at = static_cast<std::size_t>(i * 40);
    const std::uint64_t rawSize = s.At(at + 16, 4);
    const std::uint64_t rawAt = s.At(at + 20, 4);
    if (rawSize != 0) check.Describe(rawAt + rawSize);
  }

  // A COFF symbol table (kept in unstripped builds) is followed by its string table,
  // whose first four bytes count the table itself.
  if (symbolTable != 0) {
    const std::uint64_t stringsAt = check.End(symbolTable, symbols, 18);
    const std::vector<unsigned char> count = check.Bytes(stringsAt, check.End(stringsAt, 1, 4));
    check.Describe(
        check.End(stringsAt, 1, std::max<std::uint64_t>(4, Fields(count, false).At(0, 4))));
  }
  return check.Required();
}

// The smallest size a file with these headers can have; throws for a file that is
// neither ELF nor PE, or whose headers contradict themselves.
std::uint64_t DescribedModuleSize(const ModuleFileBytes& file, const std::string& path) {
  Checker check(file, path);
  std::vector<unsigned char> magic(16, 0);
  const std::size_t available =
      static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), magic.size()));
  if (available != 0 && !file.Read(0, magic.data(), available)) {
    throw std::runtime_error("cannot read module " + path);
  }
  if (available >= 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') {
    if (available < 16) check.Truncated(16);
    return ElfSize(check, magic);
  }
  if (available >= 2 && magic[0] == 'M' && magic[1] == 'Z') return PeSize(check);
  throw std::runtime_error("module " + path + " is not a shared object (neither ELF nor PE)");
}

}  // namespace

void CheckModuleFile(const std::string& path) {
  const std::unique_ptr<ModuleFileBytes> file = OpenModuleFile(path);
  const std::uint64_t required = DescribedModuleSize(*file, path);
  if (required > file->Size()) {
    Checker(*file, path).Truncated(required);
  }
}

}  // namespace Driver
