#!/usr/bin/env bash
# Installs what is missing, builds Orvandel with its tests and runs them all;
# runs each fuzz target for a bounded time from its seed corpus; then builds
# and runs every test again under AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer. Exits non-zero when anything fails.
#
# ORVANDEL_FUZZ_SECONDS sets how long each fuzz target runs (30 by default;
# 0 skips fuzzing).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --test
jobs="$(nproc)"
root="$PWD"

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"

# Sanitizer reports end the process with a non-zero status; the leak
# suppressions name only leaks of the system's libraries.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"

fuzz_seconds="${ORVANDEL_FUZZ_SECONDS:-30}"
if (( fuzz_seconds > 0 )); then
    CXX=clang++ cmake -S fuzz -B build/fuzz >/dev/null
    cmake --build build/fuzz -j"$jobs"
    # All targets at once, each on its own core. New inputs go to a scratch
    # corpus; the seeds in the repository stay as they are.
    targets=(property_list val send_address row_text)
    pids=()
    for target in "${targets[@]}"; do
        rm -rf "build/fuzz/work/$target"
        mkdir -p "build/fuzz/work/$target"
        build/fuzz/"${target}_fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=4096 \
            -artifact_prefix="build/fuzz/$target-" \
            "build/fuzz/work/$target" "fuzz/corpus/$target" >"build/fuzz/$target.log" 2>&1 &
        pids+=($!)
    done
    failed=0
    for i in "${!targets[@]}"; do
        if wait "${pids[$i]}"; then
            echo "fuzz ${targets[$i]}: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "build/fuzz/${targets[$i]}.log" || true)"
        else
            echo "fuzz ${targets[$i]} FAILED; its log, build/fuzz/${targets[$i]}.log, ends:"
            tail -n 60 "build/fuzz/${targets[$i]}.log"
            failed=1
        fi
    done
    (( failed == 0 ))
fi

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANDEL_SANITIZE=ON >/dev/null
cmake --build build/asan -j"$jobs"
ctest --test-dir build/asan --output-on-failure -j"$jobs"
