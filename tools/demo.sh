#!/usr/bin/env bash
# Sets up what is missing on a Debian or Ubuntu machine, installs morvi into
# R's site library and runs a short demo. Run as root (or with sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
R CMD INSTALL --no-test-load . >/tmp/morvi-install.log 2>&1 || { cat /tmp/morvi-install.log; exit 1; }
Rscript --vanilla tools/demo.R
