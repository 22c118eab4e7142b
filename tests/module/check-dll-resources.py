#!/usr/bin/python3
"""Checks a built IOCommon.dll with pefile, a reader that is not ours.

  check-dll-resources.py DLL --exports FILE --build-number N --edition E --version V
                         --release R

The DLL must carry a version block (file and product version from the build stamps), its
own manifest (RT_MANIFEST, id 2) and the custom resources "MNUM" and "STRS" with id 19000
and language 1033, each a little-endian 32-bit byte count followed by that many bytes;
and it must export exactly its two functions, by their decorated names as FILE
(src/module/IOCommon.exports) lists them. Run it with
Debian's python3, which has python3-pefile.
"""
import argparse
import re
import struct
import sys
import xml.dom.minidom

RT_VERSION = 16
RT_MANIFEST = 24
STAMP_ID = 19000
LANGUAGE = 1033  # English (United States): LANG_ENGLISH 9, SUBLANG_ENGLISH_US 1

problems = []


def check(condition, message):
    if not condition:
        problems.append(message)
    return condition


def resource_types(pe):
    """{type: {id: {language: bytes}}}, types by name (str) or number."""
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        key = str(kind.name) if kind.name is not None else kind.id
        names = found.setdefault(key, {})
        for name in kind.directory.entries:
            name_key = str(name.name) if name.name is not None else name.id
            languages = names.setdefault(name_key, {})
            for language in name.directory.entries:
                data = language.data.struct
                languages[language.id] = pe.get_data(data.OffsetToData, data.Size)
    return found


def expected_file_version(version, build):
    # The first three numbers of the version, then the build number; a field that does not
    # fit in 16 bits is 0.
    match = re.match(r"^(\d+)(?:\.(\d+))?(?:\.(\d+))?", version)
    parts = [int(p) if p else 0 for p in (match.groups() if match else (None,) * 3)]
    parts.append(build)
    return [p if p <= 0xFFFF else 0 for p in parts]


def check_stamps(types, args):
    expected = {
        "MNUM": struct.pack("<II", 4, args.build_number),
        "STRS": None,
    }
    strings = b"".join(s.encode("ascii") + b"\0"
                       for s in (args.edition, args.version, args.release, args.version))
    expected["STRS"] = struct.pack("<I", len(strings)) + strings
    for name, payload in expected.items():
        languages = types.get(name, {}).get(STAMP_ID)
        if not check(languages is not None, f'no resource "{name}" with id {STAMP_ID}'):
            continue
        check(list(languages) == [LANGUAGE],
              f'"{name}" {STAMP_ID} has languages {sorted(languages)}, not only {LANGUAGE}')
        data = languages.get(LANGUAGE)
        check(data == payload, f'"{name}" {STAMP_ID} holds {data!r}, expected {payload!r}')


def check_version(pe, types, args):
    if not check(RT_VERSION in types, "no version block"):
        return
    fixed = pe.VS_FIXEDFILEINFO[0]
    found = [fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
             fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF]
    expected = expected_file_version(args.version, args.build_number)
    check(found == expected, f"FILEVERSION is {found}, expected {expected}")
    product = [fixed.ProductVersionMS >> 16, fixed.ProductVersionMS & 0xFFFF,
               fixed.ProductVersionLS >> 16, fixed.ProductVersionLS & 0xFFFF]
    check(product == expected, f"PRODUCTVERSION is {product}, expected {expected}")
    texts = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                texts.update({k.decode(): v.decode() for k, v in table.entries.items()})
    want = {
        "FileVersion": f"{args.version}.{args.build_number}",
        "ProductVersion": args.version,
        "OriginalFilename": "IOCommon.dll",
    }
    for key, value in want.items():
        check(texts.get(key) == value, f"version text {key} is {texts.get(key)!r}, expected {value!r}")


def check_manifest(types):
    manifest = types.get(RT_MANIFEST, {}).get(2)
    if not check(manifest is not None, "no manifest (RT_MANIFEST, id 2)"):
        return
    for language, data in manifest.items():
        try:
            root = xml.dom.minidom.parseString(data).documentElement
        except Exception as error:  # any parse failure is the finding
            problems.append(f"manifest ({language}) is not XML: {error}")
            continue
        check(root.tagName == "assembly" and
              root.getAttribute("xmlns") == "urn:schemas-microsoft-com:asm.v1",
              f"manifest ({language}) is not an assembly manifest")


def read_exports(path):
    """The decorated names: the second field of each line that is not a comment."""
    with open(path, encoding="ascii") as lines:
        return {fields[1] for fields in (line.split() for line in lines)
                if len(fields) >= 2 and not fields[0].startswith("#")}


def check_exports(pe, expected):
    names = set()
    if hasattr(pe, "DIRECTORY_ENTRY_EXPORT"):
        names = {s.name.decode() if s.name else f"#{s.ordinal}"
                 for s in pe.DIRECTORY_ENTRY_EXPORT.symbols}
    check(names == expected, f"exports {sorted(names)}, expected exactly {sorted(expected)}")


def main():
    parser = argparse.ArgumentParser(
        prog="check-dll-resources.py", description=__doc__.strip(),
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dll")
    parser.add_argument("--exports", required=True)
    parser.add_argument("--build-number", type=int, required=True)
    parser.add_argument("--edition", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--release", required=True)
    args = parser.parse_args()

    # Imported only now, so that --help works without it.
    try:
        import pefile
    except ImportError:
        print("check-dll-resources: the Python module pefile is missing "
              "(Debian's python3-pefile: scripts/install-deps windows)", file=sys.stderr)
        return 1
    pe = pefile.PE(args.dll)
    types = resource_types(pe)
    check_stamps(types, args)
    check_version(pe, types, args)
    check_manifest(types)
    check_exports(pe, read_exports(args.exports))
    if problems:
        for problem in problems:
            print(f"check-dll-resources: {args.dll}: {problem}", file=sys.stderr)
        return 1
    print(f"check-dll-resources: {args.dll}: version block, manifest, MNUM and STRS "
          f"(build {args.build_number}) and the two exports are as built")
    return 0


if __name__ == "__main__":
    sys.exit(main())
