#!/bin/sh
# Checks the build stamps of a built ELF module with binutils alone: the sections "MNUM"
# and "STRS" must hold exactly the bytes of the stamp layout (a little-endian 32-bit byte
# count, then that many bytes) for the values the build was given.
#   check-elf-stamps.sh MODULE OBJCOPY BUILD_NUMBER EDITION VERSION RELEASE
set -eu

module=$1
objcopy=$2
build=$3
edition=$4
version=$5
release=$6

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

le32() {
  n=$1
  # shellcheck disable=SC2059 # the format is the escapes built here
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((n & 255)) $((n >> 8 & 255)) \
    $((n >> 16 & 255)) $((n >> 24 & 255)))"
}

{ le32 4; le32 "$build"; } >"$work/MNUM.expected"
size=$((${#edition} + ${#version} + ${#release} + ${#version} + 4))
{ le32 "$size"; printf '%s\000%s\000%s\000%s\000' "$edition" "$version" "$release" "$version"; } \
  >"$work/STRS.expected"

status=0
for section in MNUM STRS; do
  if ! "$objcopy" -O binary --only-section="$section" "$module" "$work/$section.found"; then
    echo "check-elf-stamps: $objcopy cannot read section $section of $module" >&2
    exit 1
  fi
  if ! cmp -s "$work/$section.expected" "$work/$section.found"; then
    echo "check-elf-stamps: section $section of $module does not hold the expected bytes" >&2
    echo "expected:" >&2
    od -An -tx1 "$work/$section.expected" >&2
    echo "found:" >&2
    od -An -tx1 "$work/$section.found" >&2
    status=1
  fi
done
[ "$status" = 0 ] && echo "check-elf-stamps: MNUM and STRS of $module hold build $build, $edition | $version | $release | $version"
exit "$status"
