#!/usr/bin/env python3
"""Rewrites a CPack archive (.tar.gz or .zip) in place so that it records the owner 0/0,
numeric, whoever ran cpack: the same build packed by two users gives the same bytes.
Everything else is kept as cpack made it: the order of the entries, their names, modes,
times and contents, and the gzip header's time."""

import gzip
import os
import sys
import tarfile
import zipfile


def repack_tar_gz(path, output):
    with open(path, "rb") as raw:
        header = raw.read(10)
    if header[:2] != b"\x1f\x8b":
        raise ValueError(f"{path}: no gzip file")
    gzip_time = int.from_bytes(header[4:8], "little")
    with tarfile.open(path, "r:gz") as source, open(output, "wb") as raw, \
            gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=gzip_time) as packed, \
            tarfile.open(fileobj=packed, mode="w", format=tarfile.PAX_FORMAT) as target:
        for member in source:
            member.uid = member.gid = 0
            member.uname = member.gname = ""
            # Only what a plain ustar header cannot hold goes into a pax header.
            member.pax_headers = {}
            content = source.extractfile(member) if member.isfile() else None
            target.addfile(member, content)


def repack_zip(path, output):
    with zipfile.ZipFile(path) as source, zipfile.ZipFile(output, "w") as target:
        for entry in source.infolist():
            # No extra fields: they carry the packing user's ids and the files' access times.
            copy = zipfile.ZipInfo(entry.filename, entry.date_time)
            copy.external_attr = entry.external_attr
            copy.create_system = entry.create_system
            copy.compress_type = entry.compress_type
            target.writestr(copy, source.read(entry))


def main(argv):
    if len(argv) != 2:
        print("usage: ArchiveOwner.py ARCHIVE", file=sys.stderr)
        return 2
    path = argv[1]
    output = path + ".owner-tmp"
    try:
        if path.endswith(".tar.gz"):
            repack_tar_gz(path, output)
        elif path.endswith(".zip"):
            repack_zip(path, output)
        else:
            raise ValueError(f"{path}: neither .tar.gz nor .zip")
        os.replace(output, path)
    except (OSError, ValueError, tarfile.TarError, zipfile.BadZipFile) as error:
        if os.path.exists(output):
            os.remove(output)
        print(f"ArchiveOwner.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
