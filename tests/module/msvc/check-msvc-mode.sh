#!/bin/sh
# Compiles the module's sources as the Microsoft toolchain sees them (clang in MSVC mode,
# x86_64-pc-windows-msvc, with libc++ and Wine's Microsoft-compatible headers), once for
# syntax as a debug build and once into a COFF object as a release build. Then reads the
# objects' export directives and checks that they name exactly the exports listed in
# docs/windows.md, each defined where it is exported.
#
#   check-msvc-mode.sh --source-dir DIR --work-dir DIR --clang CLANG++ --readobj READOBJ
#                      --nm NM --undname UNDNAME --wine-include DIR
#                      [--msvc-version V] [--include DIR]... [--define NAME[=VALUE]]...
#
# The folders compiled are the module's own: src/assert_filter, src/bug_report and
# src/module (the containers and the host contract come in through their includes).
# Files that the packaged headers cannot compile are listed in known-skips.txt.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
source_dir= work_dir= clang= readobj= nm= undname= wine_include= msvc_version=19.29
extra=
while [ $# -gt 0 ]; do
  case "$1" in
    --source-dir) source_dir=$2 ;;
    --work-dir) work_dir=$2 ;;
    --clang) clang=$2 ;;
    --readobj) readobj=$2 ;;
    --nm) nm=$2 ;;
    --undname) undname=$2 ;;
    --wine-include) wine_include=$2 ;;
    --msvc-version) msvc_version=$2 ;;
    --include) extra="$extra
-I$2" ;;
    --define) extra="$extra
-D$2" ;;
    *) echo "check-msvc-mode: unknown argument '$1'" >&2; exit 2 ;;
  esac
  shift 2
done

fail() { echo "check-msvc-mode: $*" >&2; exit 1; }

for tool in "$clang" "$readobj" "$nm" "$undname"; do
  case "$tool" in
    ''|*-NOTFOUND) fail "clang 14 and the llvm 14 tools are missing (scripts/install-deps installs them)" ;;
  esac
  [ -x "$tool" ] || fail "'$tool' is not a program (scripts/install-deps installs clang-14 and llvm-14)"
done
[ -n "$source_dir" ] && [ -n "$work_dir" ] || fail "--source-dir and --work-dir are required"
case "$wine_include" in
  ''|*-NOTFOUND) fail "Wine's development headers are missing (scripts/install-deps installs libwine-dev)" ;;
esac
[ -f "$wine_include/msvcrt/corecrt.h" ] && [ -f "$wine_include/windows/windows.h" ] ||
  fail "'$wine_include' holds no msvcrt/ and windows/ headers (libwine-dev)"
# libc++ beside the compiler: clang-14 lives in the llvm-14 tree, whose include/c++/v1
# libc++-14-dev fills.
libcxx=$(dirname "$(readlink -f "$clang")")/../include/c++/v1
[ -f "$libcxx/__config" ] || fail "no libc++ headers beside $clang (scripts/install-deps installs libc++-14-dev)"
docs=$source_dir/docs/windows.md
skips=$here/known-skips.txt

# libc++ first, then the compiler's own headers (stddef.h with max_align_t, which Wine's
# lacks), then Wine's C runtime and Windows headers: the order clang-cl gives the
# Microsoft ones. _LIBCPP_NO_VCRUNTIME: libc++ defines std::exception, std::bad_alloc and
# operator new itself rather than taking them from Microsoft's vcruntime headers, which no
# package provides.
set -- --target=x86_64-pc-windows-msvc -fms-compatibility -fms-extensions \
  -fms-compatibility-version="$msvc_version" -std=c++17 \
  -nostdinc++ -isystem "$libcxx" -idirafter "$wine_include/msvcrt" -idirafter "$wine_include/windows" \
  -D_LIBCPP_NO_VCRUNTIME -include "$here/WineHeaderGaps.h" \
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast \
  -Wnon-virtual-dtor -Woverloaded-virtual -Werror
# The include folders and definitions given, one per line, as arguments of their own.
set -f
old_ifs=$IFS
IFS='
'
for argument in $extra; do set -- "$@" "$argument"; done
IFS=$old_ifs
set +f

rm -rf "$work_dir"
mkdir -p "$work_dir"

# The known skips: path, colon, what is missing. Comments and blank lines aside.
skipped=$(sed -e 's/[[:space:]]*#.*//' -e '/^[[:space:]]*$/d' "$skips")
is_skipped() {
  printf '%s\n' "$skipped" | cut -d: -f1 | grep -Fxq "$1"
}

status=0
compiled=0
cd "$source_dir"
for file in src/assert_filter/*.cpp src/bug_report/*.cpp src/module/*.cpp; do
  if is_skipped "$file"; then continue; fi
  object=$work_dir/$(printf '%s' "$file" | tr '/' '_' | sed 's/\.cpp$/.obj/')
  if ! "$clang" "$@" -fsyntax-only "$file" >"$work_dir/log" 2>&1 ||
     ! "$clang" "$@" -O2 -DNDEBUG -c "$file" -o "$object" >>"$work_dir/log" 2>&1; then
    echo "FAILED  $file" >&2
    head -n 40 "$work_dir/log" >&2
    status=1
    continue
  fi
  compiled=$((compiled + 1))
done
echo "compiled in MSVC mode (-fms-compatibility-version=$msvc_version), for syntax and into COFF objects: $compiled files"
[ "$status" -eq 0 ] || fail "sources failed to compile in MSVC mode"

# A listed file must exist and must still fail, or the list and the docs say too much.
if [ -n "$skipped" ]; then
  echo "not compiled (tests/module/msvc/known-skips.txt):"
  printf '%s\n' "$skipped" | while IFS= read -r entry; do
    file=${entry%%:*}
    echo "  $entry"
    [ -f "$file" ] || { echo "  ^ no such file" >&2; exit 1; }
    if "$clang" "$@" -fsyntax-only "$file" >/dev/null 2>&1; then
      echo "  ^ compiles now: drop it from the list and from docs/windows.md" >&2
      exit 1
    fi
  done || fail "tests/module/msvc/known-skips.txt is out of date"
fi

# Every dllexport leaves a /EXPORT: directive in its object's .drectve section.
found=$work_dir/exports-found
: >"$found"
for object in "$work_dir"/*.obj; do
  "$readobj" --coff-directives "$object" |
    grep -o '/EXPORT:\("[^"]*"\|[^ "]*\)' | sed -e 's|^/EXPORT:||' -e 's|"||g' -e 's|,.*||' |
    while IFS= read -r name; do
      "$nm" --defined-only --extern-only "$object" | awk -v n="$name" '$3 == n { found = 1 } END { exit !found }' ||
        { echo "exported but not defined in $object: $name" >&2; exit 1; }
      echo "$name" >>"$found"
    done || status=1
done
sort -u -o "$found" "$found"

# docs/windows.md: table rows "| `function` | `?decorated name` |".
listed=$work_dir/exports-listed
awk -F'|' '$3 ~ /^ *`\?/ {
  f = $2; d = $3
  gsub(/^ *`|` *$/, "", f); gsub(/^ *`|` *$/, "", d)
  print d "|" f
}' "$docs" | sort -u >"$listed.rows"
cut -d'|' -f1 "$listed.rows" >"$listed"
[ -s "$listed" ] || fail "docs/windows.md lists no decorated export names"

echo "exports (MSVC decorated name = meaning):"
while IFS= read -r name; do
  echo "  $name = $("$undname" "$name" | sed -n 2p)"
done <"$found"

if ! cmp -s "$found" "$listed"; then
  echo "the objects export:" >&2; sed 's/^/  /' "$found" >&2
  echo "docs/windows.md lists:" >&2; sed 's/^/  /' "$listed" >&2
  fail "exports and docs/windows.md disagree"
fi
# Each row's function is the one its name decorates.
while IFS='|' read -r name function; do
  "$undname" "$name" | sed -n 2p | grep -Fq " $function(" ||
    { echo "docs/windows.md: '$name' does not decorate $function" >&2; status=1; }
done <"$listed.rows"
[ "$status" -eq 0 ] || fail "export check failed"
echo "exports match docs/windows.md"
