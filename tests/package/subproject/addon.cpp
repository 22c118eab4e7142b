// Links the module as a product's add-on would.
#include "bug_report/SetupVQBugReport.hpp"

int main() {
  Interoperability::Revit2023::IOCommon::SetupVQBugReport(VQ::UniString("", VQ_CHARCODE_UTF8));
  return 0;
}
