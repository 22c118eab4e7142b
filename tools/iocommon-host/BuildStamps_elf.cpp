// ELF side: the stamps are the sections "MNUM" and "STRS", read with libelf.
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "BuildStamps.hpp"

namespace Driver {
namespace {

// Owns the descriptor and the libelf handle for one file, and is not copyable because two owners
// would release both twice.
class ElfFile {
public:
  explicit ElfFile(const std::string& path) : path_(path) {
    // libelf requires this call before elf_begin.
    if (elf_version(EV_CURRENT) == EV_NONE) throw std::runtime_error("libelf is unusable");
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    }
    elf_ = elf_begin(fd_, ELF_C_READ, nullptr);
    if (elf_ == nullptr || elf_kind(elf_) != ELF_K_ELF) {
      // The destructor does not run when a constructor throws, so both handles must be released
      // here.
      Close();
      throw std::runtime_error(path + " is not an ELF file");
    }
  }
  ElfFile(const ElfFile&) = delete;
  ElfFile& operator=(const ElfFile&) = delete;
  ~ElfFile() { Close(); }

  // Walks the sections in file order and returns a copy of the first one with the wanted name that
  // has data.
  std::vector<unsigned char> Section(const char* wanted) const {
    std::size_t names = 0;
    if (elf_getshdrstrndx(elf_, &names) != 0) {
      throw std::runtime_error(path_ + " has no section names");
    }
    for (Elf_Scn* section = elf_nextscn(elf_, nullptr); section != nullptr;
         section = elf_nextscn(elf_, section)) {
      GElf_Shdr header;
      if (gelf_getshdr(section, &header) == nullptr) continue;
      const char* name = elf_strptr(elf_, names, header.sh_name);
      if (name == nullptr || std::strcmp(name, wanted) != 0) continue;
      const Elf_Data* data = elf_getdata(section, nullptr);
      // A matching section without bytes ends the search and is reported like an absent one.
      if (data == nullptr || data->d_buf == nullptr) break;
      const auto* bytes = static_cast<const unsigned char*>(data->d_buf);
      // The copy is needed because d_buf belongs to libelf and dies with elf_end.
      return std::vector<unsigned char>(bytes, bytes + data->d_size);
    }
    throw std::runtime_error(path_ + " has no " + wanted + " stamp");
  }

private:
  void Close() noexcept {
    // The handle goes first, since libelf may still use the descriptor until elf_end.
    if (elf_ != nullptr) elf_end(elf_);
    if (fd_ >= 0) close(fd_);
    elf_ = nullptr;
    fd_ = -1;
  }

  std::string path_;
  int fd_ = -1;
  Elf* elf_ = nullptr;
};

}  // namespace

BuildStamps ReadBuildStamps(const std::string& path) {
  const ElfFile file(path);
  const std::vector<unsigned char> number = file.Section("MNUM");
  const std::vector<unsigned char> strings = file.Section("STRS");
  BuildStamps stamps;
  stamps.buildNumber = DecodeNumberStamp(number.data(), number.size());
  stamps.strings = DecodeStringsStamp(strings.data(), strings.size());
  return stamps;
}

}  // namespace Driver
