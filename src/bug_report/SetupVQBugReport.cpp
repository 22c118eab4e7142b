#include "bug_report/SetupVQBugReport.hpp"

#include "bug_report/BugReportFolder.hpp"
#include "bug_report/PackageVersionString.hpp"
#include "host/InputOutput.hpp"

namespace Interoperability {
namespace Revit2023 {
namespace IOCommon {
namespace {

// The path text buffer, in the state its user sets up; gives a heap block back
// however the set-up is left.
class PathBuffer {
public:
  PathBuffer() noexcept {
    buffer_.inlineBuffer[0] = '\0';
    buffer_.heapBlock = nullptr;
    buffer_.valid = 1;
  }
  PathBuffer(const PathBuffer&) = delete;
  PathBuffer& operator=(const PathBuffer&) = delete;
  ~PathBuffer() {
    if (buffer_.heapBlock != nullptr) BMKillPtr(&buffer_.heapBlock);
  }
  IO::CString<256>* Get() noexcept { return &buffer_; }

private:
  IO::CString<256> buffer_;
};

}  // namespace

void SetupVQBugReport(const VQ::UniString& reportLocation) {
  const VQ::UniString packageVersion = GetPackageVersionString();
  {
    const VQ::UniString::CStr text = packageVersion.ToCStr(static_cast<VQCharCode>(99));
    static_cast<void>(BugRep_SetPackageVersionString(text.text));
  }
  {
    const VQ::UniString::CStr text =
        reportLocation.ToCStr(0, 0xFFFFFFFFu, static_cast<VQCharCode>(0),
                              static_cast<VQ::UniString::OnConversionError>(0));
    static_cast<void>(BugRep_SetVQReportLocation(text.text));
  }

  const IO::Folder folder(GetBugReportFolderLocation(), static_cast<IO::Folder::OnNotFound>(1));
  if (folder.status != 0) return;

  PathBuffer path;
  int result = 0;
  {
    const IO::Location folderLocation = folder.GetLocation();
    result = folderLocation.ToPath(path.Get(), static_cast<VQCharCode>(99));
  }
  if (result == 0) static_cast<void>(BugRep_SetReportFileLocation(path.Get()->GetText(), 0));
}

}  // namespace IOCommon
}  // namespace Revit2023
}  // namespace Interoperability
