#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking morvi
# need, quietly, and only those that are missing. Run as root (or with sudo).
#   bash tools/install-deps.sh            what the package and its tests need
#   bash tools/install-deps.sh bench      also what bench/ needs
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(r-base-dev r-cran-testthat cmake g++ make libgtest-dev googletest)
# Every test suite names the extra packages it needs in a line "# needs: ...".
for suite in tools/suites/*.sh; do
  packages+=($(sed -n 's/^# needs: //p' "$suite"))
done
for extra in "$@"; do
  case "$extra" in
    bench) packages+=(r-cran-bench r-cran-uuid r-cran-ids r-cran-lobstr python3) ;;
    docs) packages+=(r-cran-roxygen2) ;;
    *) echo "unknown extra: $extra" >&2; exit 2 ;;
  esac
done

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
