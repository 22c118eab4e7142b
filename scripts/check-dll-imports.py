#!/usr/bin/python3
"""Checks that Windows binaries need nothing beyond Windows itself and each other.

  check-dll-imports.py FILE...

Every DLL a file imports must be a Windows system DLL or one of the files given: the GCC
runtime, the C++ library and winpthread are linked in statically, so a MinGW runtime DLL
(libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll) must never appear. Run it
with Debian's python3, which has python3-pefile.
"""
import os
import sys

import pefile

SYSTEM = {
    "advapi32.dll", "kernel32.dll", "msvcrt.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll",
    "shell32.dll", "shlwapi.dll", "user32.dll", "xmllite.dll",
}


def imports(path):
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]])
    return [entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]


def main(files):
    if not files:
        print(__doc__, file=sys.stderr)
        return 2
    ours = {os.path.basename(f).lower() for f in files}
    failed = False
    for path in files:
        for dll in imports(path):
            if dll in SYSTEM or dll in ours or dll.startswith("api-ms-win-"):
                continue
            print(f"check-dll-imports: {path} imports {dll}", file=sys.stderr)
            failed = True
    if failed:
        return 1
    print(f"check-dll-imports: {len(files)} files import only Windows and each other")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
