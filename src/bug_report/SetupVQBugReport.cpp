#include "bug_report/SetupVQBugReport.hpp"

#include "bug_report/BugReportFolder.hpp"
#include "bug_report/PackageVersionString.hpp"
#include "host/InputOutput.hpp"
#include "module/WholeStringRange.hpp"

namespace Interoperability::Revit2023::IOCommon {
namespace {

// The buffer ToPath writes into: empty inline text, no heap block, valid, as the type
// requires of a fresh buffer. A heap block ToPath leaves in it goes back however the
// set-up is left.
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
    const VQ::UniString::CStr text = packageVersion.ToCStr(VQ_CHARCODE_UTF8);
    static_cast<void>(BugRep_SetPackageVersionString(text.text));
  }
  {
    const VQ::UniString::CStr text = reportLocation.ToCStr(
        0, VQ::kWholeStringRange, VQ_CHARCODE_SYSTEM, VQ::UniString::ReplaceInvalid);
    static_cast<void>(BugRep_SetVQReportLocation(text.text));
  }

  const IO::Folder folder(GetBugReportFolderLocation(), IO::Folder::Create);
  if (folder.status != 0) return;

  PathBuffer path;
  int result = 0;
  {
    const IO::Location folderLocation = folder.GetLocation();
    result = folderLocation.ToPath(path.Get(), VQ_CHARCODE_UTF8);
  }
  if (result == 0) static_cast<void>(BugRep_SetReportFileLocation(path.Get()->GetText(), 0));
}

}  // namespace Interoperability::Revit2023::IOCommon
