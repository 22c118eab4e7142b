// Windows side: the stamps are the custom resources "MNUM" and "STRS", id 19000,
// language 1033, read from the module file mapped as a resource image: no code of the
// module runs, and its dependencies need not be there.
#include <stdexcept>
#include <vector>

#include <windows.h>

#include "BuildStamps.hpp"
#include "WideText_win32.hpp"

namespace Driver {
namespace {

// Both stamps share this id; the resource type tells them apart.
constexpr WORD kStampId = 19000;

// Owns the module handle for as long as resources are read from it, and is not copyable so that
// the handle is freed once.
class ResourceImage {
public:
  explicit ResourceImage(const std::string& path) : path_(path) {
    const std::wstring wide = WideFromUtf8(path);
    module_ = ::LoadLibraryExW(wide.c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module_ == nullptr) {
      throw std::runtime_error("cannot open " + path + ": " + SystemErrorText(::GetLastError()));
    }
  }
  ResourceImage(const ResourceImage&) = delete;
  ResourceImage& operator=(const ResourceImage&) = delete;
  // module_ is not null here: a failed load throws from the constructor, and then no destructor
  // runs.
  ~ResourceImage() { ::FreeLibrary(module_); }

  // type and name carry the same word twice, wide for the resource lookup and narrow for the error
  // messages.
  std::vector<unsigned char> Stamp(const wchar_t* type, const char* name) const {
    const HRSRC resource = ::FindResourceExW(module_, type, MAKEINTRESOURCEW(kStampId),
                                             MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (resource == nullptr) throw std::runtime_error(path_ + " has no " + name + " stamp");
    const HGLOBAL loaded = ::LoadResource(module_, resource);
    const DWORD size = ::SizeofResource(module_, resource);
    // LockResource only yields a pointer into the mapped image and needs no matching unlock.
    const void* const data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (data == nullptr) throw std::runtime_error(path_ + ": cannot read its " + name + " stamp");
    const auto* const bytes = static_cast<const unsigned char*>(data);
    // Copied because the pointer is no longer valid once FreeLibrary unmaps the image.
    return std::vector<unsigned char>(bytes, bytes + size);
  }

private:
  std::string path_;
  HMODULE module_ = nullptr;
};

}  // namespace

BuildStamps ReadBuildStamps(const std::string& path) {
  // Both stamps are read through one mapping, which is released on return or when a lookup or
  // decoder throws.
  const ResourceImage image(path);
  const std::vector<unsigned char> number = image.Stamp(L"MNUM", "MNUM");
  const std::vector<unsigned char> strings = image.Stamp(L"STRS", "STRS");
  BuildStamps stamps;
  stamps.buildNumber = DecodeNumberStamp(number.data(), number.size());
  stamps.strings = DecodeStringsStamp(strings.data(), strings.size());
  return stamps;
}

}  // namespace Driver
