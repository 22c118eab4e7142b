// Holds a file open without sharing it while a program runs, as an editor, an installer
// or a virus scanner may, for the driver's cases:
//   iocommon-host-hold-file FILE PROGRAM [ARGS...]
// Opens FILE for reading with no sharing, runs PROGRAM with ARGS on its own standard
// handles and exits with PROGRAM's exit status; 125 when FILE or PROGRAM cannot be had.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kCannot = 125;

// `argument` as CommandLineToArgvW, and the C runtime's start-up code, read it back.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  for (auto at = argument.begin();; ++at) {
    std::size_t backslashes = 0;
    for (; at != argument.end() && *at == L'\\'; ++at) ++backslashes;
    if (at == argument.end()) {
      quoted.append(backslashes * 2, L'\\');  // the closing quote stays a quote
      break;
    }
    quoted.append(*at == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    quoted.push_back(*at);
  }
  quoted.push_back(L'"');
  return quoted;
}

HANDLE InheritableStandardHandle(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  return handle;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** const args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (args == nullptr || count < 3) {
    std::fputs("usage: iocommon-host-hold-file FILE PROGRAM [ARGS...]\n", stderr);
    return kCannot;
  }
  const HANDLE held = ::CreateFileW(args[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "iocommon-host-hold-file: cannot open FILE: error %lu\n",
                 ::GetLastError());
    return kCannot;
  }
  std::wstring commandLine;
  for (int i = 2; i < count; ++i) {
    if (i > 2) commandLine += L' ';
    commandLine += Quoted(args[i]);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritableStandardHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = InheritableStandardHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = InheritableStandardHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(args[2], &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
    std::fprintf(stderr, "iocommon-host-hold-file: cannot run PROGRAM: error %lu\n",
                 ::GetLastError());
    return kCannot;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = kCannot;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(held);
  ::LocalFree(args);
  return static_cast<int>(status);
}
