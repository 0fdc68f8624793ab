#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a number of seconds (default 60), all at
# once. Any crash, sanitizer report, leak beyond tests/lsan.supp, input slower than 2 seconds or
# response out of proportion to its request (the request target) fails the run. Usage:
# tools/fuzz.sh [seconds] [build-dir]; a relative build-dir lies under the repository.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
root=$PWD
build=${2:-build-fuzz}
[[ $build == /* ]] || build=$root/$build

CXX=clang++ cmake -S . -B "$build" -DZOLV_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build "$build" -j "$(nproc)" >/dev/null || { cmake --build "$build"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

pids=()
names=()
for target in "$build"/fuzz/zolv_fuzz_*; do
  name=${target##*/zolv_fuzz_}
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/$name/corpus/"
  dict=()
  [ -f "fuzz/dict/$name.dict" ] && dict=("-dict=$root/fuzz/dict/$name.dict")
  (cd "$work/$name" && "$target" "${dict[@]}" -max_total_time="$seconds" -timeout=2 \
     -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/" \
     corpus >"$work/$name/log" 2>&1) &
  pids+=($!)
  names+=("$name")
done

failed=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name/log" | grep -o '[0-9]*$')
  echo "fuzz $name: $status, ${seconds}s, ${runs:-?} executions"
  if [ "$status" = FAILED ]; then
    tail -40 "$work/$name/log"
    mkdir -p "$build/artifacts/$name" && cp -r "$work/$name/artifacts/." "$build/artifacts/$name/"
    echo "failing inputs kept in $build/artifacts/$name"
  fi
done
exit $failed
