// VQUtils: the host's utility library; the module uses its product version data.
#ifndef HOST_VQUTILS_HPP
#define HOST_VQUTILS_HPP

#include "host/Export.hpp"
#include "host/InputOutput.hpp"
#include "host/VQRoot.hpp"

namespace SU {

// The product version file ("ProductVersion.xml") read when constructed; nothing tells
// the caller whether it could be. The object holds the values itself (336 bytes, 8-byte
// aligned); its layout is the library's.
class VQUTILS_API ProductVersionInfo {
public:
  explicit ProductVersionInfo(const IO::Location& file);
  ProductVersionInfo(const ProductVersionInfo&) = delete;
  ProductVersionInfo& operator=(const ProductVersionInfo&) = delete;
  ~ProductVersionInfo();

  VQ::UniString GetCodeName() const;
  VQ::UniString GetVQProductType() const;
  VQ::UniString GetVQLanguageCode() const;
  VQ::UniString GetShortVersionString() const;
  int GetBuildNum() const;
  int GetProjectBuildNum() const;
  bool IsPrivateBuild() const;
  VQ::UniString GetInternalProjectName() const;

private:
  alignas(8) unsigned char storage_[336];
};

}  // namespace SU

#endif  // HOST_VQUTILS_HPP
