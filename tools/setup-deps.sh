#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing.
#
#   tools/setup-deps.sh            everything, including the Windows cross
#                                  build (mingw-w64) and wine to run it
#   tools/setup-deps.sh --native   the native build only
#   tools/setup-deps.sh --bench    the native build, and what tools/bench
#                                  runs: valgrind (callgrind counts the
#                                  instructions) and python3 (the report)
#
# As root, missing packages are installed with apt-get. Otherwise the exact
# apt-get line is printed and the script fails, so that nothing half-works.
set -euo pipefail

# libcli11-dev parses qorksrx-sim's command line (headers only: the cross
# build takes them too); python3-jsonschema (under Debian's /usr/bin/python3)
# is the JSON Schema validator that the scenario format's agreement test checks
# the reader against; python3-junitparser, the JUnit reader that reads
# qorksrx-sim's JUnit XML back in a test; chromium, the headless browser that
# opens qorksrx-sim's reports in a test.
native=(cmake ninja-build g++ binutils googletest libgtest-dev libgmock-dev
        libbenchmark-dev nlohmann-json3-dev libcli11-dev clang-format clang libclang-rt-14-dev
        clang-tidy valgrind gcovr python3 python3-jsonschema python3-junitparser
        chromium lld)
# lld links the sanitized builds, the mingw-w64 build and, as lld-link, the
# DLL built for the host compiler's ABI with clang, which llvm's tools
# (llvm-dlltool, llvm-undname, llvm-nm, llvm-objdump) make and read.
# wine64 runs the 64-bit test programs; wine adds the launcher scripts.
cross=(mingw-w64 wine wine64 llvm)
bench=(valgrind python3)

packages=("${native[@]}")
case ${1:-} in
  --native) ;;
  --bench) packages+=("${bench[@]}") ;;
  "") packages+=("${cross[@]}") ;;
  *) echo "usage: tools/setup-deps.sh [--native|--bench]" >&2; exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "setup-deps: not a Debian system; install the equivalents of: ${packages[*]}" >&2
  exit 1
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done
if [[ ${#missing[@]} -eq 0 ]]; then
  echo "setup-deps: all ${#packages[@]} packages present"
  exit 0
fi

install_line="apt-get install -y --no-install-recommends ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  echo "setup-deps: missing Debian packages: ${missing[*]}" >&2
  echo "setup-deps: as root, run:" >&2
  echo "  apt-get update && $install_line" >&2
  exit 1
fi

echo "setup-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup-deps: installed ${#missing[@]} package(s)"
