// VQUtils: the host's utility library; the module uses its product version data.
#ifndef HOST_VQUTILS_HPP
#define HOST_VQUTILS_HPP

#include "host/Export.hpp"
#include "host/InputOutput.hpp"
#include "host/VQRoot.hpp"

namespace SU {

// The product version file ("ProductVersion.xml") read when constructed. A file that is
// missing, unreadable, malformed (a document type declaration counts as malformed), not
// UTF-8 or larger than 1 MiB gives empty texts, numbers 0 and not private. Nothing tells
// the caller which happened.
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
  VQ::UniString codeName_;
  VQ::UniString productType_;
  VQ::UniString languageCode_;
  VQ::UniString shortVersion_;
  VQ::UniString internalProjectName_;
  int buildNum_;
  int projectBuildNum_;
  bool privateBuild_;
};

}  // namespace SU

#endif  // HOST_VQUTILS_HPP
