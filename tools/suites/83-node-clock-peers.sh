#!/usr/bin/env bash
# Versions 1 and 6 with a node and clock sequence of one's own, against the
# peers' own generators, both directions, on 1,000 cases of a time (1970 to
# 2100, to the 100 ns tick, each one a double can carry), a node and a clock
# sequence: Python's
# uuid.uuid1(node, clock_seq) (run with its time source set to the case's
# time) and npm uuid's v1() and v6() with node, clockseq, msecs and nsecs
# write what morvi writes; Python and morvi read each other's time, node and
# clock sequence; npm's v1ToV6() and v6ToV1() of morvi's UUIDs are morvi's
# others. And uuid_timestamp(from = "ulid") against npm ulid's decodeTime()
# on 1,000 ULIDs across the 48-bit range. Each comparison is one test. The
# npm packages are installed into a temporary folder; without npm or the
# registry the suite fails.
# needs: python3 nodejs
# limit: 600
set -uo pipefail
out="$1"
count="$out/83-node-clock-peers.count"
cd "$(dirname "$0")/../.."
repo="$PWD"
. tools/suites/common.bash
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
fail() { echo "FAILED: $1"; echo "0 1" >"$count"; exit 1; }

command -v npm >/dev/null || fail "npm not found"
lib=$(installed_morvi "$out" "$work" "$repo") || fail "could not install morvi"
npm_dir="$work/npm"
npm_peers "$npm_dir" "$out/node-clock-npm.log" uuid ulid ||
  fail "npm could not install the peers (is the registry reachable?)"

data="$work/data"
mkdir -p "$data"
timeout 300 python3 tools/peers/node_clock_oracle.py cases "$data" || fail "Python could not write the cases"
R_LIBS="$lib" timeout 300 Rscript --vanilla tools/peers/node_clock.R write "$data" || fail "morvi could not make the cases' UUIDs"
timeout 300 python3 tools/peers/node_clock_oracle.py check "$data" || fail "the Python peer failed"
# Node resolves packages from the script's folder: the script runs from there.
cp tools/peers/node_clock_oracle.mjs "$npm_dir/"
(cd "$npm_dir" && timeout 300 node node_clock_oracle.mjs "$data") || fail "the npm peers failed"
R_LIBS="$lib" timeout 300 Rscript --vanilla tools/peers/node_clock.R check "$data" || fail "the comparison did not run"
[ -s "$data/count" ] || fail "the comparison wrote no count"
cp "$data/count" "$count"
read -r passed failed <"$count"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
