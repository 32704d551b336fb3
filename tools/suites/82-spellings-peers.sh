#!/usr/bin/env bash
# morvi's spellings against independent oracles, both directions, on 12,000
# UUIDs and more (nil, max, every single bit set and cleared, each edge byte
# value at each place, versions 4 and 7, random bytes): Python's base64 and
# uuid modules (base32hex, base64url, bytes_le, the signed halves) and its
# integers (base58, Crockford, ULID); the npm packages ulid, typeid-js and
# bs58 (base58 without padding, one '1' per leading zero byte);
# PostgreSQL's base32hex through @electric-sql/pglite; and npm uuid's
# validate() against uuid_validate(strict = TRUE). Each comparison is one
# test: the oracle writes what morvi writes, the oracle reads morvi's text,
# morvi reads the oracle's text. The npm packages are installed into a
# temporary folder; without npm or the registry the suite fails. (npm comes
# with the nodejs package these machines have; with Debian's own nodejs it is
# Debian's npm package, which conflicts with the other and is not named here.)
# needs: python3 nodejs r-cran-bit64
set -uo pipefail
out="$1"
count="$out/82-spellings-peers.count"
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
npm_peers "$npm_dir" "$out/spellings-npm.log" ulid typeid-js uuid bs58 @electric-sql/pglite ||
  fail "npm could not install the oracles (is the registry reachable?)"

data="$work/data"
mkdir -p "$data"
R_LIBS="$lib" timeout 300 Rscript --vanilla tools/peers/spellings.R write "$data" || fail "morvi could not write the sample"
timeout 300 python3 tools/peers/spellings_oracle.py "$data" || fail "the Python oracle failed"
# Node resolves packages from the script's folder: the script runs from there.
cp tools/peers/spellings_oracle.mjs "$npm_dir/"
(cd "$npm_dir" && timeout 600 node spellings_oracle.mjs "$data") || fail "the npm oracles failed"
R_LIBS="$lib" timeout 300 Rscript --vanilla tools/peers/spellings.R check "$data" || fail "the comparison did not run"
[ -s "$data/count" ] || fail "the comparison wrote no count"
cp "$data/count" "$count"
read -r passed failed <"$count"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
