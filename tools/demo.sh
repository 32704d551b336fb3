#!/usr/bin/env bash
# Sets up what building and running morvi needs on a Debian or Ubuntu machine
# (R, a C++17 compiler and the package's Imports; none of the test tools),
# installs morvi into R's site library and runs a short demo. Run as root (or
# with sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh demo
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "building and installing morvi"
MAKEFLAGS="${MAKEFLAGS:--j$(nproc)}" R CMD INSTALL --no-test-load . >"$log" 2>&1 || { cat "$log"; exit 1; }
Rscript --vanilla tools/demo.R
