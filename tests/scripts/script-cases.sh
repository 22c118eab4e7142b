#!/usr/bin/env bash
# The scripts' command-line contract, one case per run:
#   script-cases.sh CASE SCRATCH
# Every program a script could use to install, build or run something (apt-get, sudo,
# dpkg-query, cmake, ctest, wine, clang...) is replaced by a stand-in in SCRATCH/fake
# that records its call in SCRATCH/calls and answers as the case says, so no case
# installs, builds or runs anything for real. "isolated" cases see only the stand-ins and
# the few real tools the scripts need, so that a program can be missing.
set -uo pipefail

case_name=${1:?usage: script-cases.sh CASE SCRATCH}
scratch=${2:?usage: script-cases.sh CASE SCRATCH}
repo=$(cd "$(dirname "$0")/../.." && pwd)
scripts=$repo/scripts

rm -rf "$scratch"
mkdir -p "$scratch/fake" "$scratch/work"
calls=$scratch/calls
failures=0

fail() {
  echo "$case_name: $*" >&2
  failures=$((failures + 1))
}

# fake NAME...: stand-ins that append "NAME ARGS" to the calls file and then do what
# FAKE_<NAME> says (a shell command; default: exit 1, as a program that cannot work).
fake() {
  local name var
  for name in "$@"; do
    var=FAKE_$(echo "$name" | tr -c 'A-Za-z0-9\n' '_')
    cat >"$scratch/fake/$name" <<EOF
#!/bin/sh
echo "$name \$*" >>"$calls"
eval "\${$var:-exit 1}"
EOF
    chmod +x "$scratch/fake/$name"
  done
}

# Everything that installs, builds or runs tests or Windows programs.
fake apt-get sudo dpkg-query cmake ctest ninja wine wine64 wineboot wineserver \
     x86_64-w64-mingw32-g++-posix clang clang++ gnuplot clang-format-14 clang-tidy-14
# dpkg-query -W -f=... PACKAGE: installed unless PACKAGE is in FAKE_MISSING.
export FAKE_dpkg_query='for p; do :; done
  case " ${FAKE_MISSING:-} " in *" $p "*) exit 1 ;; esac
  printf "install ok installed"'
export FAKE_MISSING=

# isolate: PATH holds the stand-ins and links to the real tools below, nothing else.
isolate() {
  local tool
  for tool in bash sh env grep awk sed cat tr date stat mkdir rm cp mv sleep tail head wc \
              dirname mktemp nproc tee ls chmod; do
    [ -e "$scratch/fake/$tool" ] || ln -s "$(command -v "$tool")" "$scratch/fake/$tool"
  done
  PATH=$scratch/fake
}

# run SCRIPT ARGS...: runs it in the work folder with the stand-ins first on PATH; sets
# RC, OUT and ERR.
run() {
  local script=$1
  shift
  (cd "$scratch/work" && PATH=$scratch/fake:$PATH "$script" "$@" \
     >"$scratch/out" 2>"$scratch/err" </dev/null)
  RC=$?
  # As written, final line end included.
  OUT=$(cat "$scratch/out"; echo .)
  OUT=${OUT%.}
  ERR=$(cat "$scratch/err"; echo .)
  ERR=${ERR%.}
}

expect_rc() {
  [ "$RC" = "$1" ] || fail "exit status $RC, expected $1; stdout: $OUT; stderr: $ERR"
}
expect_out() {
  case "$OUT" in *"$1"*) ;; *) fail "stdout lacks '$1'; stdout: $OUT" ;; esac
}
expect_err() {
  case "$ERR" in *"$1"*) ;; *) fail "stderr lacks '$1'; stderr: $ERR" ;; esac
}
expect_no_calls() {
  [ ! -s "$calls" ] || fail "called: $(cat "$calls")"
  rm -f "$calls"
}
expect_call() {
  grep -qxF -- "$1" "$calls" 2>/dev/null || fail "no call '$1'; calls: $(cat "$calls" 2>/dev/null)"
}

# The file of SCRIPT: an entry point in scripts/, or one of the module's checks that take
# arguments as a script does (tests/module).
script_file() {
  case "$1" in
    check-dll-*) echo "$repo/tests/module/$1" ;;
    *) echo "$scripts/$1" ;;
  esac
}

# help SCRIPT: --help and -h print the usage on standard output and exit 0, before
# anything is checked, installed or built.
help_case() {
  local script option
  script=$(script_file "$1")
  for option in --help -h; do
    run "$script" "$option"
    expect_rc 0
    expect_out "$1"
    [ -z "$ERR" ] || fail "$option wrote to stderr: $ERR"
    expect_no_calls
  done
}

# The packages of install-deps' fuzz group, on top of the ones every build needs.
fuzz_packages="clang libclang-rt-dev"

case "$case_name" in
  help-*) help_case "${case_name#help-}" ;;

  usage-errors)
    # Bad arguments are refused (exit 2, on stderr) before anything is done. A fuzz
    # target is known from the list its configured build writes.
    export IOCOMMON_FUZZ_BUILD=$scratch/build
    mkdir -p "$IOCOMMON_FUZZ_BUILD"
    printf 'fuzz_handler\nfuzz_hashset\n' >"$IOCOMMON_FUZZ_BUILD/fuzz-targets.txt"
    for args in "test nosuchsuite" "test dev --bogus" "main-job --bogus" "main-job a b" \
                "test-windows extra" "install-deps nosuchgroup" "fuzz --time soon" \
                "fuzz --jobs 0" "fuzz --runs" "fuzz --bogus" "fuzz --no-build fuzz_nosuchtarget" \
                "wine-run --prefix" "check-dll-imports.py --bogus" "check-dll-resources.py" \
                "lint --bogus" "lint --jobs 0" "lint --format-only --tidy-only"; do
      read -r script rest <<<"$args"
      # shellcheck disable=SC2086  # the words of the table
      run "$(script_file "$script")" $rest
      expect_rc 2
      [ -z "$OUT" ] || fail "$args: usage error on stdout: $OUT"
      [ -n "$ERR" ] || fail "$args: no message on stderr"
      expect_no_calls
    done
    ;;

  install-deps-no-apt-get)
    isolate
    export FAKE_MISSING="libxxhash-dev clang"
    rm "$scratch/fake/apt-get"
    run "$scripts/install-deps" linux fuzz
    expect_rc 1
    expect_err "apt-get is missing"
    expect_err "missing Debian packages: libxxhash-dev clang"$'\n'
    expect_err "sudo apt-get install libxxhash-dev clang"$'\n'
    ;;

  install-deps-no-dpkg)
    isolate
    rm "$scratch/fake/apt-get" "$scratch/fake/dpkg-query"
    run "$scripts/install-deps"
    expect_rc 1
    expect_err "no dpkg-query"
    expect_err "missing Debian packages: cmake ninja-build"
    ;;

  install-deps-not-root)
    # Not root, no sudo: nothing is tried.
    isolate
    export FAKE_MISSING="$fuzz_packages" FAKE_id='echo 1000'
    fake id
    rm "$scratch/fake/sudo"
    run "$scripts/install-deps" fuzz
    expect_rc 1
    expect_err "not root and sudo is missing"
    expect_err "missing Debian packages: $fuzz_packages"$'\n'
    expect_err "sudo apt-get install $fuzz_packages"$'\n'
    grep -q '^apt-get' "$calls" && fail "apt-get was called: $(cat "$calls")"
    ;;

  install-deps-check-only)
    # IOCOMMON_NO_INSTALL=1: the same report, even as root with apt-get; nothing missing
    # is a silent success.
    export FAKE_MISSING="$fuzz_packages" FAKE_id='echo 0' IOCOMMON_NO_INSTALL=1
    fake id
    run "$scripts/install-deps" fuzz
    expect_rc 1
    expect_err "IOCOMMON_NO_INSTALL=1"
    expect_err "missing Debian packages: $fuzz_packages"$'\n'
    grep -q '^apt-get\|^sudo' "$calls" && fail "installing was tried: $(cat "$calls")"
    rm -f "$calls"
    export FAKE_MISSING=
    run "$scripts/install-deps" linux windows fuzz bench lint
    expect_rc 0
    [ -z "$OUT$ERR" ] || fail "nothing missing, yet output: $OUT$ERR"
    grep -q '^apt-get\|^sudo' "$calls" && fail "installing was tried: $(cat "$calls")"
    ;;

  install-deps-installs)
    # As root apt-get itself, otherwise through sudo; exactly the missing packages.
    export FAKE_MISSING="$fuzz_packages" FAKE_apt_get='exit 0' FAKE_id='echo 0'
    export FAKE_sudo='"$@"'
    fake id
    run "$scripts/install-deps" fuzz
    # Each apt-get run waits a bounded time for a lock another run holds, and says so.
    expect_rc 0
    expect_call "apt-get -o DPkg::Lock::Timeout=600 update -qq"
    expect_call "apt-get -o DPkg::Lock::Timeout=600 install -y -qq $fuzz_packages"
    expect_err "waited for, up to 600 s"
    grep -q '^sudo' "$calls" && fail "sudo used by root: $(cat "$calls")"
    rm -f "$calls"
    export FAKE_id='echo 1000'
    run "$scripts/install-deps" fuzz
    expect_rc 0
    expect_call "sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq $fuzz_packages"
    expect_call "apt-get -o DPkg::Lock::Timeout=600 install -y -qq $fuzz_packages"
    ;;

  install-deps-apt-fails)
    export FAKE_MISSING="$fuzz_packages" FAKE_id='echo 0'
    export FAKE_apt_get='case " $* " in *" update "*) exit 0 ;; *) exit 100 ;; esac'
    fake id
    run "$scripts/install-deps" fuzz
    expect_rc 1
    expect_err "apt-get install failed"
    expect_err "sudo apt-get install $fuzz_packages"$'\n'
    ;;

  tools-checked-first)
    # A missing tool stops a script before it builds anything.
    isolate
    rm "$scratch/fake/wine"
    run "$scripts/test-windows"
    expect_rc 1
    expect_err "wine is missing"
    expect_no_calls
    run "$scripts/wine-run" --prefix "$scratch/prefix" program.exe
    expect_rc 1
    expect_err "wine is missing"
    expect_no_calls
    rm "$scratch/fake/clang"
    run "$scripts/fuzz" --ci
    expect_rc 1
    expect_err "clang is missing"
    grep -q '^cmake' "$calls" && fail "built without clang: $(cat "$calls")"
    IOCOMMON_FUZZ_BUILD=$scratch/no-build run "$scripts/fuzz" --no-build fuzz_handler
    expect_rc 1
    expect_err "$scratch/no-build/fuzz-targets.txt is missing"
    mkdir -p "$scratch/no-build"
    echo fuzz_handler >"$scratch/no-build/fuzz-targets.txt"
    IOCOMMON_FUZZ_BUILD=$scratch/no-build run "$scripts/fuzz" --no-build fuzz_handler
    expect_rc 1
    expect_err "$scratch/no-build/bin/fuzz_handler is missing"
    rm -f "$calls"
    rm "$scratch/fake/clang-tidy-14"
    run "$scripts/lint" --tidy-only
    expect_rc 1
    expect_err "clang-tidy-14 is missing"
    grep -q '^cmake' "$calls" && fail "configured without clang-tidy-14: $(cat "$calls")"
    ;;

  test-totals)
    # scripts/test goes on after a failing suite and adds up what ctest reported; a
    # suite that fails before its tests counts as one failure.
    export FAKE_cmake='case "$*" in *--build*--preset\ "${FAKE_BROKEN:-none}"*) exit 1 ;; esac; exit 0'
    export FAKE_ctest='case "$*" in
      *dev*) echo "90% tests passed, 1 tests failed out of 10"; exit 8 ;;
      *) echo "100% tests passed, 0 tests failed out of 5"; exit 0 ;;
    esac'
    run "$scripts/test" dev tsan
    expect_rc 1
    expect_out "== dev: FAILED (exit 8): 9 passed, 1 failed"
    expect_out "== tsan: 5 passed, 0 failed"
    expect_out $'\n'"14 tests passed, 0 fuzz targets passed, 0 lint checks passed"$'\n'"total: 14 passed, 1 failed"
    rm -f "$calls"
    export FAKE_BROKEN=tsan
    run "$scripts/test" tsan
    expect_rc 1
    expect_out "== tsan: FAILED (exit 1): 0 passed, 1 failed"
    expect_out "total: 0 passed, 1 failed"
    grep -q '^ctest' "$calls" && fail "tests run after a failed build: $(cat "$calls")"
    rm -f "$calls"
    unset FAKE_BROKEN
    run "$scripts/test" tsan
    expect_rc 0
    expect_out "total: 5 passed, 0 failed"
    ;;

  lint-totals)
    # One lint check a file: every C and C++ source git tracks is formatted, every
    # translation unit of src/ in the lint build's compile commands tidied; scripts/test
    # counts them apart from tests, their failures with the others.
    export IOCOMMON_LINT_BUILD=$scratch/lint-build FAKE_cmake='exit 0' FAKE_clang_tidy_14='exit 0'
    export FAKE_clang_format_14='case "$*" in
      *src/module/LoadEntry.cpp) echo "LoadEntry.cpp:1:1: error: code should be clang-formatted"; exit 1 ;;
    esac'
    mkdir -p "$IOCOMMON_LINT_BUILD"
    units="$repo/src/module/LoadEntry.cpp $repo/src/assert_filter/IgnoreList.cpp"
    {
      echo "["
      for unit in $units $units; do echo "{\"directory\": \"$repo\", \"file\": \"$unit\"},"; done
      echo "{\"directory\": \"$repo\", \"file\": \"$repo/tests/containers/HashSetTest.cpp\"}]"
    } >"$IOCOMMON_LINT_BUILD/compile_commands.json"
    sources=$(git -C "$repo" ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hh' '*.hpp' | wc -l)
    run "$scripts/test" lint
    expect_rc 1
    expect_out "code should be clang-formatted"
    expect_out "== format: $((sources - 1)) passed, 1 failed"
    expect_out "== tidy: 2 passed, 0 failed"
    expect_out "== lint: FAILED (exit 1): $((sources + 1)) passed, 1 failed"
    expect_out $'\n'"0 tests passed, 0 fuzz targets passed, $((sources + 1)) lint checks passed"$'\n'"total: 0 passed, 1 failed"
    expect_call "cmake --preset lint -B $IOCOMMON_LINT_BUILD"
    for unit in $units; do expect_call "clang-tidy-14 -p $IOCOMMON_LINT_BUILD --quiet $unit"; done
    rm -f "$calls"
    run "$scripts/lint" --format-only
    expect_rc 1
    grep -q '^cmake\|^clang-tidy' "$calls" && fail "--format-only configured or tidied: $(cat "$calls")"
    rm -f "$calls"
    run "$scripts/lint" --tidy-only
    expect_rc 0
    expect_out "lint: 2 passed, 0 failed"
    grep -q '^clang-format' "$calls" && fail "--tidy-only checked the format: $(cat "$calls")"
    ;;

  fuzz-status)
    # Where the log and the findings go, first; then status lines parsed from
    # libFuzzer's reports while the target runs; then its result.
    build=$scratch/build
    mkdir -p "$build/bin"
    printf 'fuzz_handler\nfuzz_hashset\n' >"$build/fuzz-targets.txt"
    cat >"$build/bin/fuzz_handler" <<EOF
#!/bin/sh
echo "\$*" >"$scratch/fuzzer-args"
echo "INFO: Seed: 1" >&2
echo "#13	INITED cov: 482 ft: 607 corp: 11/1088b exec/s: 0 rss: 33Mb" >&2
sleep 1.5
echo "#2048	pulse  cov: 500 ft: 700 corp: 20/2Kb lim: 4 exec/s: 1024 rss: 40Mb" >&2
sleep 1.5
echo "#4096	DONE   cov: 510 ft: 720 corp: 22/3Kb lim: 4 exec/s: 1000 rss: 41Mb" >&2
EOF
    chmod +x "$build/bin/fuzz_handler"
    IOCOMMON_FUZZ_BUILD=$build run "$scripts/fuzz" --no-build --status 1 --time 3 fuzz_handler
    expect_rc 0
    first=$(head -n 1 "$scratch/out")
    [ "$first" = "== fuzz_handler: log $build/logs/fuzz_handler.log, findings in $build/findings/fuzz_handler/" ] ||
      fail "first line: $first"
    expect_out "executions, cov 482, ft 607, corpus 11 inputs (1088b), 0 exec/s, rss 33Mb"
    expect_out "2048 executions, cov 500, ft 700, corpus 20 inputs (2Kb), 1024 exec/s, rss 40Mb"
    expect_out "== fuzz_handler: ok #4096"
    expect_out "fuzz: 1 passed, 0 failed"
    grep -q -- "-max_total_time=3 .*-artifact_prefix=$build/findings/fuzz_handler/ $build/corpus/fuzz_handler" \
      "$scratch/fuzzer-args" || fail "fuzzer arguments: $(cat "$scratch/fuzzer-args")"
    expect_no_calls
    ;;

  fuzz-finding)
    build=$scratch/build
    mkdir -p "$build/bin"
    printf 'fuzz_handler\nfuzz_hashset\n' >"$build/fuzz-targets.txt"
    printf '#!/bin/sh\necho "==1==ERROR: AddressSanitizer: heap-use-after-free" >&2\nexit 1\n' \
      >"$build/bin/fuzz_hashset"
    chmod +x "$build/bin/fuzz_hashset"
    IOCOMMON_FUZZ_BUILD=$build run "$scripts/fuzz" --no-build --runs 10 fuzz_hashset
    expect_rc 1
    expect_err "== fuzz_hashset: FAILED (exit 1); see $build/logs/fuzz_hashset.log and $build/findings/fuzz_hashset/"
    expect_err "ERROR: AddressSanitizer: heap-use-after-free"
    expect_out "fuzz: 0 passed, 1 failed"
    ;;

  *) echo "script-cases.sh: unknown case '$case_name'" >&2; exit 2 ;;
esac

[ "$failures" -eq 0 ]
