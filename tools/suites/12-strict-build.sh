#!/usr/bin/env bash
# The package's own sources under clang's conversion warnings, as errors:
# an implicit conversion that loses digits (an int taken through a float, a
# 64-bit count cut to 32 bits, a double into an integer, a change of sign)
# fails the build. -Wdouble-promotion catches a float that a conditional
# made of an int and a float constant (`c ? NAN : i`) before it widens to a
# double. Each source file is one test; only the syntax pass runs, so the
# suite takes seconds.
# needs: clang
set -uo pipefail
out="$1"
cd "$(dirname "$0")/../.."
count="$out/12-strict-build.count"
logs="$out/strict-build"
mkdir -p "$logs"
rm -f "$logs"/*.log

cxx=${MORVI_STRICT_CXX:-clang++}
if ! command -v "$cxx" >/dev/null; then
  echo "$cxx not found"
  echo "0 1" >"$count"
  exit 1
fi
"$cxx" --version | head -1

r_include=$(R CMD config --cppflags)
flags=(-std=c++17 -fsyntax-only -Isrc $r_include -DNDEBUG
       -Werror -Wall
       -Wimplicit-int-float-conversion -Wfloat-conversion -Wshorten-64-to-32
       -Wconversion -Wsign-conversion -Wdouble-promotion)

# One job per source file (and the getentropy() form of the entropy source,
# which Linux builds only on request); each writes its log.
jobs=()
while IFS= read -r file; do jobs+=("$file|"); done < <(find src -name '*.cpp' | sort)
jobs+=("src/uuid/entropy.cpp|-DMORVI_ENTROPY_GETENTROPY")
printf '%s\n' "${jobs[@]}" | xargs -P "$(nproc)" -I{} bash -c '
  file=${1%%|*}; extra=${1#*|}
  log="$2/$(tr / _ <<<"$file")${extra:+.getentropy}.log"
  shift 2
  "$@" $extra "$file" >"$log" 2>&1 || echo "FAILED $file $extra" >>"$log"
' _ {} "$logs" "$cxx" "${flags[@]}"

passed=0
failed=0
for log in "$logs"/*.log; do
  if grep -q '^FAILED ' "$log"; then
    failed=$((failed + 1))
    cat "$log"
  else
    passed=$((passed + 1))
  fi
done
echo "strict build: $passed files clean, $failed with warnings"
echo "$passed $failed" >"$count"
[ "$failed" -eq 0 ]
