#!/usr/bin/python3
"""Checks that a built IOCommon module takes from the host libraries only what it may.

  check-host-imports.py --allowed FILE [--nm NM] [--cxxfilt CXXFILT] MODULE HOSTLIB...

The names the module takes from the host libraries given (shared objects: its undefined
dynamic symbols that one of them defines; a DLL: its import table's entries from them),
demangled, must all stand in the allowed list: one demangled name a line, '#' comments.
A host library that offers exactly the operations the contract lists, plus what C++
needs of any class, must be enough to load the module. std::size_t stands for unsigned
long and unsigned long long alike, the one spelling that differs between the targets.
A DLL is read with pefile (Debian's python3-pefile).
"""
import argparse
import os
import re
import subprocess
import sys


def run(command, text_input=None):
    try:
        return subprocess.run(command, input=text_input, capture_output=True, text=True,
                              check=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        print(f"check-host-imports: {' '.join(command)}: {error}", file=sys.stderr)
        sys.exit(1)


def symbols(nm, path, which):
    # The name is the last field; a versioned reference carries @VERSION.
    listing = run([nm, "-D", which, path])
    return {line.split()[-1].split("@")[0] for line in listing.splitlines() if line.strip()}


def elf_imports(nm, module, libraries):
    defined = set()
    for library in libraries:
        defined |= symbols(nm, library, "--defined-only")
    return symbols(nm, module, "--undefined-only") & defined


def pe_imports(module, libraries):
    try:
        import pefile
    except ImportError:
        print("check-host-imports: the Python module pefile is missing "
              "(Debian's python3-pefile: scripts/install-deps windows)", file=sys.stderr)
        sys.exit(1)
    hosts = {os.path.basename(library).lower() for library in libraries}
    pe = pefile.PE(module, fast_load=True)
    pe.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]])
    names = set()
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        if entry.dll.decode().lower() not in hosts:
            continue
        for imported in entry.imports:
            if imported.name is None:
                print(f"check-host-imports: {module} imports by ordinal from "
                      f"{entry.dll.decode()}", file=sys.stderr)
                sys.exit(1)
            names.add(imported.name.decode())
    return names


def demangle(cxxfilt, names):
    ordered = sorted(names)
    lines = run([cxxfilt], "\n".join(ordered) + "\n").splitlines()
    if len(lines) != len(ordered):
        print("check-host-imports: the demangler gave back another number of names",
              file=sys.stderr)
        sys.exit(1)
    return {re.sub(r"\bunsigned long(?: long)?\b", "std::size_t", line.strip())
            for line in lines}


def allowed_names(path):
    with open(path, encoding="utf-8") as listing:
        return {line.strip() for line in listing
                if line.strip() and not line.lstrip().startswith("#")}


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--allowed", required=True)
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--cxxfilt", default="c++filt")
    parser.add_argument("module")
    parser.add_argument("libraries", nargs="+")
    if sys.argv[1:2] in (["-h"], ["--help"]):
        print(__doc__.strip())
        return 0
    arguments = parser.parse_args()

    with open(arguments.module, "rb") as module:
        magic = module.read(4)
    if magic == b"\x7fELF":
        names = elf_imports(arguments.nm, arguments.module, arguments.libraries)
    elif magic[:2] == b"MZ":
        names = pe_imports(arguments.module, arguments.libraries)
    else:
        print(f"check-host-imports: {arguments.module} is neither ELF nor PE", file=sys.stderr)
        return 1
    if not names:
        print(f"check-host-imports: {arguments.module} takes nothing from the host "
              "libraries given; wrong files?", file=sys.stderr)
        return 1

    unlisted = sorted(demangle(arguments.cxxfilt, names) - allowed_names(arguments.allowed))
    if unlisted:
        print(f"check-host-imports: {arguments.module} takes from the host libraries what "
              f"{arguments.allowed} does not allow:", file=sys.stderr)
        for name in unlisted:
            print(f"  {name}", file=sys.stderr)
        return 1
    print(f"check-host-imports: {arguments.module} takes {len(names)} names from the host "
          "libraries, all allowed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
