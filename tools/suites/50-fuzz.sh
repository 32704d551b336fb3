#!/usr/bin/env bash
# Fuzz targets of the C++ core (tests/cpp/fuzz/*_fuzz.cpp), built with clang's
# libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer and run for a
# bounded time each, the targets side by side. A target starts from a copy of
# its committed corpus (tests/cpp/fuzz/corpus/NAME), so the committed corpus
# never grows. Each target counts as one test: it passes when the fuzzer ran
# for its time and found nothing. A failing input is kept in
# OUTDIR/fuzz-artifacts.
#   MORVI_FUZZ_SECONDS  time per target (default 60)
# needs: clang-14 libclang-rt-14-dev
# limit: 1800
set -uo pipefail
out="$1"
cd "$(dirname "$0")/../.."
repo="$PWD"
seconds="${MORVI_FUZZ_SECONDS:-60}"
cxx=clang++-14
command -v "$cxx" >/dev/null || { echo "$cxx not found"; echo "0 1" >"$out/50-fuzz.count"; exit 1; }

build="$out/fuzz-build"
artifacts="$out/fuzz-artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$build" "$artifacts"
mkdir -p "$build/objects" "$artifacts"

flags=(-std=c++17 -O1 -g -fno-omit-frame-pointer -fno-sanitize-recover=all -I"$repo/src")
sanitizers=address,undefined

# The core sources once, instrumented for coverage, then one link per target.
core=("$repo"/src/uuid/*.cpp "$repo"/src/inspect/*.cpp)
jobs=$(nproc)
for source in "${core[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link,$sanitizers -c "$source" \
    -o "$build/objects/$(basename "$source" .cpp).o" >>"$build/compile.log" 2>&1 &
done
wait
if [ "$(ls "$build/objects" | wc -l)" -ne "${#core[@]}" ]; then
  tail -40 "$build/compile.log"
  echo "0 1" >"$out/50-fuzz.count"
  exit 1
fi

targets=()
for source in tests/cpp/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" _fuzz.cpp)
  targets+=("$name")
  "$cxx" "${flags[@]}" -fsanitize=fuzzer,$sanitizers "$source" "$build"/objects/*.o \
    -o "$build/$name" >"$build/$name.link.log" 2>&1 || { tail -40 "$build/$name.link.log"; }
done

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# Each target on its own core where there are two. An input that runs two
# minutes is a hang (inputs take microseconds); a shorter per-input limit
# would fail a busy machine.
for name in "${targets[@]}"; do
  [ -x "$build/$name" ] || continue
  mkdir -p "$work/$name"
  [ -d "tests/cpp/fuzz/corpus/$name" ] && cp "tests/cpp/fuzz/corpus/$name"/* "$work/$name/"
  "$build/$name" "$work/$name" -max_total_time="$seconds" -timeout=120 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/$name-" \
    >"$out/fuzz-$name.log" 2>&1 &
  echo $! >"$work/$name.pid"
done

passed=0
failed=0
for name in "${targets[@]}"; do
  if [ ! -x "$build/$name" ]; then
    echo "$name: did not build"
    failed=$((failed + 1))
    continue
  fi
  wait "$(cat "$work/$name.pid")"
  status=$?
  log="$out/fuzz-$name.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  corpus=$(ls "$work/$name" | wc -l)
  if [ "$status" -eq 0 ] && [ -n "$runs" ] && [ "$runs" -gt 0 ]; then
    echo "$name: ${runs} executions in ${seconds} s, corpus ${corpus} inputs, no finding"
    passed=$((passed + 1))
  else
    echo "$name: FAILED (exit $status, ${runs:-0} executions)"
    grep -E '^==[0-9]+==|SUMMARY|runtime error|deadly signal|Test unit written' "$log" | head -20
    for artifact in "$artifacts/$name-"*; do
      [ -f "$artifact" ] && { echo "input $artifact:"; od -An -c "$artifact" | head -10; }
    done
    failed=$((failed + 1))
  fi
done

echo "$passed $failed" >"$out/50-fuzz.count"
[ "$failed" -eq 0 ] && [ "${#targets[@]}" -gt 0 ]
