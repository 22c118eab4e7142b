#!/usr/bin/python3
"""Checks that a built IOCommon module takes from the host libraries, or from the C and
C++ runtimes, exactly what it may.

  check-host-imports.py --allowed FILE --build WORDS [--runtime] [--nm NM]
                        [--cxxfilt CXXFILT] MODULE HOSTLIB...

The names the module takes from the host libraries given (shared objects: its undefined
dynamic symbols that one of them defines; a DLL: its import table's entries from them),
demangled, must be exactly those of the allowed list that apply to this build: one
demangled name a line, '#' comments. An entry "NAME @ WORD..." applies only to a build
that WORDS (comma-separated: windows, debug or release, and each sanitizer the build
uses, as -fsanitize names it) share a word with; one without "@" applies to every build.
A name the list does not allow fails, and so does an entry that applies to this build but
that the module does not take, so that the list stays what the module takes. A host
library that offers exactly the operations the contract lists, plus what C++ needs of any
class, must be enough to load the module. std::size_t stands for unsigned long and
unsigned long long alike, the one spelling that differs between the targets. A DLL is
read with pefile (Debian's python3-pefile).

--runtime (shared objects only) checks the C++ runtime's names instead: the module's
undefined dynamic symbols that no host library given defines and that libstdc++ or
libgcc provide (a C++ name, __cxa_*, __gxx_*, _Unwind_*, or a GLIBCXX, CXXABI or GCC
version), weak references and the sanitizer runtimes' own names aside. Whatever the
list says, the module may import from no runtime a member of a basic_string over
std::allocator, an operator new or delete, or a function of the malloc family: those
allocate or free on the process's heap instead of the host's memory manager.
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
    return {name for name, _, _ in symbol_entries(nm, path, which)}


def symbol_entries(nm, path, which):
    # (name, version, weak): the name is the last field; a versioned reference carries
    # @VERSION (@@VERSION for a default one); the type letter comes before it.
    listing = run([nm, "-D", which, path])
    entries = []
    for line in listing.splitlines():
        fields = line.split()
        if not fields:
            continue
        name, _, version = fields[-1].partition("@")
        weak = len(fields) >= 2 and fields[-2] in ("w", "v", "V", "W")
        entries.append((name, version.lstrip("@"), weak))
    return entries


SANITIZER_PREFIXES = ("__asan_", "__ubsan_", "__tsan_", "__lsan_", "__sanitizer_", "__msan_")
CXX_RUNTIME_VERSIONS = ("GLIBCXX_", "CXXABI_", "GCC_")
CXX_RUNTIME_PREFIXES = ("_Z", "__cxa_", "__gxx_", "_Unwind_")


def runtime_imports(nm, module, libraries):
    """The module's imports from the runtimes: (C++ runtime names, every name)."""
    defined = set()
    for library in libraries:
        defined |= symbols(nm, library, "--defined-only")
    cxx, every = set(), set()
    for name, version, weak in symbol_entries(nm, module, "--undefined-only"):
        if weak or name in defined or name.startswith(SANITIZER_PREFIXES):
            continue
        every.add(name)
        if version.startswith(CXX_RUNTIME_VERSIONS) or name.startswith(CXX_RUNTIME_PREFIXES):
            cxx.add(name)
    return cxx, every


MALLOC_FAMILY = {"malloc", "calloc", "realloc", "reallocarray", "free", "aligned_alloc",
                 "posix_memalign", "memalign", "valloc", "pvalloc", "malloc_usable_size",
                 "strdup", "strndup", "wcsdup", "cfree"}
FORBIDDEN = re.compile(r"basic_string<.*std::allocator<|^operator (new|delete)\b")


def forbidden(demangled_name, raw_name):
    return raw_name in MALLOC_FAMILY or FORBIDDEN.search(demangled_name) is not None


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
    """{raw name: demangled name}."""
    ordered = sorted(names)
    if not ordered:
        return {}
    lines = run([cxxfilt], "\n".join(ordered) + "\n").splitlines()
    if len(lines) != len(ordered):
        print("check-host-imports: the demangler gave back another number of names",
              file=sys.stderr)
        sys.exit(1)
    return {raw: re.sub(r"\bunsigned long(?: long)?\b", "std::size_t", line.strip())
            for raw, line in zip(ordered, lines)}


def allowed_names(path, build):
    """The names the list allows this build, and those it allows other builds only."""
    here, elsewhere = set(), set()
    with open(path, encoding="utf-8") as listing:
        for line in listing:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, at, words = line.partition(" @ ")
            name = name.strip()
            if at and not words.split():
                print(f"check-host-imports: {path}: '{line}' names no build after '@'",
                      file=sys.stderr)
                sys.exit(1)
            if not at or build & set(words.split()):
                here.add(name)
            else:
                elsewhere.add(name)
    return here, elsewhere - here


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--allowed", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--runtime", action="store_true")
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--cxxfilt", default="c++filt")
    parser.add_argument("module")
    parser.add_argument("libraries", nargs="+")
    if sys.argv[1:2] in (["-h"], ["--help"]):
        print(__doc__.strip())
        return 0
    arguments = parser.parse_args()
    build = {word for word in arguments.build.split(",") if word}
    what = "the C++ runtime" if arguments.runtime else "the host libraries"

    with open(arguments.module, "rb") as module:
        magic = module.read(4)
    everything = set()
    if magic == b"\x7fELF":
        if arguments.runtime:
            names, everything = runtime_imports(arguments.nm, arguments.module,
                                                arguments.libraries)
        else:
            names = elf_imports(arguments.nm, arguments.module, arguments.libraries)
    elif magic[:2] == b"MZ" and not arguments.runtime:
        names = pe_imports(arguments.module, arguments.libraries)
    else:
        print(f"check-host-imports: {arguments.module} is not a module this check reads"
              f"{' for --runtime' if arguments.runtime else ''}", file=sys.stderr)
        return 1
    if not names:
        print(f"check-host-imports: {arguments.module} takes nothing from {what}; "
              "wrong files?", file=sys.stderr)
        return 1

    demangled = demangle(arguments.cxxfilt, names | everything)
    failed = False
    banned = sorted(demangled[raw] for raw in names | everything
                    if forbidden(demangled[raw], raw)) if arguments.runtime else []
    if banned:
        failed = True
        print(f"check-host-imports: {arguments.module} allocates or frees outside the host's "
              "memory manager through:", file=sys.stderr)
        for name in banned:
            print(f"  {name}", file=sys.stderr)
    taken = {demangled[raw] for raw in names}
    allowed, other_builds = allowed_names(arguments.allowed, build)
    unlisted = sorted(taken - allowed)
    if unlisted:
        failed = True
        print(f"check-host-imports: {arguments.module} takes from {what} what "
              f"{arguments.allowed} does not allow this build ({arguments.build}):",
              file=sys.stderr)
        for name in unlisted:
            print(f"  {name}{'   (allowed other builds only)' if name in other_builds else ''}",
                  file=sys.stderr)
    untaken = sorted(allowed - taken)
    if untaken:
        failed = True
        print(f"check-host-imports: {arguments.allowed} allows this build ({arguments.build}) "
              f"what {arguments.module} does not take from {what}:", file=sys.stderr)
        for name in untaken:
            print(f"  {name}", file=sys.stderr)
    if failed:
        return 1
    print(f"check-host-imports: {arguments.module} takes {len(names)} names from {what}, "
          "exactly those allowed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
