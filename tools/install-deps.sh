#!/usr/bin/env bash
# Installs the Debian packages that building, running, testing and
# benchmarking morvi need, quietly, and only those that are missing. The one
# place that knows the package lists. Run as root (or with sudo).
#   bash tools/install-deps.sh demo         building and running the package: R, a C++17
#                                           compiler and the package's Imports
#   bash tools/install-deps.sh [tests]      that, and everything the test suites need (the default;
#                                           what CI installs)
#   bash tools/install-deps.sh tests bench  also what bench/ needs ("docs": roxygen2)
#   bash tools/install-deps.sh --list ...   prints the packages of those modes and installs nothing
set -euo pipefail
cd "$(dirname "$0")/.."

# r-base-dev brings R, g++ and make; r-cran-vctrs is the one package in Imports.
demo=(r-base-dev r-cran-vctrs)
# The test command's base set: testthat for the R suites, CMake and GoogleTest
# for the C++ core. Every test suite names the extra packages it needs in a
# line "# needs: ..." (the R packages in Suggests are in the interop suite's).
tests=(r-cran-testthat cmake g++ make libgtest-dev googletest)
for suite in tools/suites/*.sh; do
  tests+=($(sed -n 's/^# needs: //p' "$suite"))
done

list=0
modes=()
for arg in "$@"; do
  case "$arg" in
    --list) list=1 ;;
    *) modes+=("$arg") ;;
  esac
done
[ ${#modes[@]} -gt 0 ] || modes=(tests)

packages=("${demo[@]}")
for mode in "${modes[@]}"; do
  case "$mode" in
    demo) ;;
    tests) packages+=("${tests[@]}") ;;
    bench) packages+=(r-cran-bench r-cran-uuid r-cran-ids r-cran-lobstr python3) ;;
    docs) packages+=(r-cran-roxygen2) ;;
    *) echo "unknown mode: $mode (demo, tests, bench, docs)" >&2; exit 2 ;;
  esac
done
# Each package once, in the order first named.
packages=($(printf '%s\n' "${packages[@]}" | awk '!seen[$0]++'))

if [ "$list" -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
