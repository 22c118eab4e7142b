// The check a module file passes before the loader or the stamp reader touches it. The
// loader maps the file: a file shorter than its headers say faults (SIGBUS) on the
// first access to a missing page, and opening a FIFO waits for a writer for ever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Driver {

// Throws std::runtime_error, one line naming the path, unless `path` is a regular file
// in ELF or PE format that holds every byte its headers describe.
void CheckModuleFile(const std::string& path);

// A regular file opened for reading, without blocking and without making it the
// controlling terminal. Platform-specific.
class ModuleFileBytes {
public:
  virtual ~ModuleFileBytes() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads `count` bytes at `offset`; false when they are not all there.
  virtual bool Read(std::uint64_t offset, void* to, std::size_t count) const = 0;
};

// Throws std::runtime_error when `path` cannot be opened or is not a regular file.
std::unique_ptr<ModuleFileBytes> OpenModuleFile(const std::string& path);

}  // namespace Driver
