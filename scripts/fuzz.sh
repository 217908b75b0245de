#!/usr/bin/env bash
# Fuzzes the panel's reading of module replies through a real loopback
# connection (libFuzzer, with address and undefined-behaviour sanitizers).
#   bash scripts/fuzz.sh [SECONDS]     default 60; e.g. 3600 for a long run
# Builds into build-fuzz/ (or $R2T6_FUZZ_BUILD) with clang-14. New inputs go
# into build-fuzz/fuzz-corpus/ (kept between runs); a failing input is saved
# as build-fuzz/fuzz-artifacts/crash-* and the script fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
dir=${R2T6_FUZZ_BUILD:-$root/build-fuzz}

bash "$root/scripts/deps.sh" clang-14 libclang-rt-14-dev
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DCMAKE_CXX_COMPILER=clang++-14 -DR2T6_FUZZ=ON >/dev/null
cmake --build "$dir" --target fuzz_reply -j"$(nproc)"

mkdir -p "$dir/fuzz-corpus" "$dir/fuzz-artifacts"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The committed seeds (real exchanges) are read, never written.
set +e
"$dir/tests/fuzz/fuzz_reply" -max_total_time="$seconds" -max_len=256 -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$dir/fuzz-artifacts/" \
    "$dir/fuzz-corpus" "$root/tests/fuzz/corpus" >"$dir/fuzz.log" 2>&1
status=$?
set -e
if [ "$status" -ne 0 ]; then
    tail -n 60 "$dir/fuzz.log" >&2
    echo "fuzz: FALHOU (status $status); veja $dir/fuzz.log e $dir/fuzz-artifacts/" >&2
    exit "$status"
fi
grep -E '^(INFO: seed corpus|stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|Done )' \
    "$dir/fuzz.log" || true
echo "fuzz: ${seconds}s sem falhas"
