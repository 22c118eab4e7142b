#!/bin/sh
# Checks that a built IOCommon module defines exactly its two exports in its dynamic
# symbol table, by their decorated names as src/module/IOCommon.exports lists them.
#   check-exports.sh MODULE EXPORTS_FILE [NM]
#
# Nothing is filtered out: sanitizer builds add no defined dynamic symbols to a shared
# object (the runtime lives in the executable; the module only refers to it), and the
# version script keeps everything else local, the module's own operator new/delete
# included. A symbol that appears here has leaked and is worth knowing about.
set -eu

module=${1:?usage: check-exports.sh MODULE EXPORTS_FILE [NM]}
exports=${2:?usage: check-exports.sh MODULE EXPORTS_FILE [NM]}
nm=${3:-nm}

# The second field of every line that is not a comment.
expected=$(awk '!/^#/ && NF >= 2 { print $2 }' "$exports" | LC_ALL=C sort)
[ -n "$expected" ] || { echo "check-exports: no names in $exports" >&2; exit 1; }

listing=$("$nm" -D --defined-only "$module") || {
  echo "check-exports: $nm cannot read $module" >&2
  exit 1
}
# The name is the last field; a versioned name would carry @VERSION, which counts as a
# difference too.
actual=$(printf '%s\n' "$listing" | awk 'NF > 0 { print $NF }' | LC_ALL=C sort)

if [ "$actual" != "$expected" ]; then
  echo "check-exports: $module defines other dynamic symbols than its two exports" >&2
  echo "expected:" >&2
  printf '%s\n' "$expected" | sed 's/^/  /' >&2
  echo "found:" >&2
  printf '%s\n' "$actual" | sed 's/^/  /' >&2
  exit 1
fi
echo "check-exports: $module exports exactly its two functions"
