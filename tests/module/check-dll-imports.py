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

SYSTEM = {
    "advapi32.dll", "kernel32.dll", "msvcrt.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll",
    "shell32.dll", "shlwapi.dll", "user32.dll", "xmllite.dll",
}


def load_pefile():
    """The pefile module, imported only when there is work for it."""
    try:
        import pefile
    except ImportError:
        print("check-dll-imports: the Python module pefile is missing "
              "(Debian's python3-pefile: scripts/install-deps windows)", file=sys.stderr)
        sys.exit(1)
    return pefile


def imports(pefile, path):
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]])
    return [entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]


def main(files):
    if files[:1] in (["-h"], ["--help"]):
        print(__doc__.strip())
        return 0
    if not files or any(f.startswith("-") for f in files):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    pefile = load_pefile()
    ours = {os.path.basename(f).lower() for f in files}
    failed = False
    for path in files:
        for dll in imports(pefile, path):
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
