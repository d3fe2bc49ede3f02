#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang and runs each one briefly.
#   tests/fuzz/run-fuzzers.sh [build-dir] [seconds-per-target]
# Exits non-zero when a target crashes; the input that did it is left in
# <build-dir>/artifacts. Skips (exit 0) when clang++ is not installed.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build_dir=${1:-${TMPDIR:-/tmp}/orbin-fuzz}
seconds=${2:-5}
targets="fuzz_openvault fuzz_decodepocket fuzz_opensealed fuzz_rowreaders"

if ! command -v clang++ >/dev/null 2>&1; then
    echo "run-fuzzers: clang++ not found, skipping the fuzz targets (they need clang's libFuzzer)."
    exit 0
fi

CXX=clang++ cmake -S "$source_dir" -B "$build_dir" -G Ninja \
    -DORBIN_BUILD_FUZZ=ON -DORBIN_BUILD_APP=OFF -DORBIN_BUILD_TESTS=OFF -DORBIN_BUILD_BENCH=OFF
# shellcheck disable=SC2086
cmake --build "$build_dir" -j2 --target $targets

mkdir -p "$build_dir/artifacts"
failed=""
for target in $targets; do
    # Work on a copy of the seeds so that the fuzzer's finds stay out of the source tree.
    corpus="$build_dir/corpus/$target"
    mkdir -p "$corpus"
    cp "$here/seeds/$target/"* "$corpus/"
    echo "run-fuzzers: $target for ${seconds}s"
    if ! "$build_dir/tests/fuzz/$target" -max_total_time="$seconds" -artifact_prefix="$build_dir/artifacts/$target-" "$corpus"; then
        failed="$failed $target"
    fi
done

if [ -n "$failed" ]; then
    echo "run-fuzzers: crashed:$failed (inputs in $build_dir/artifacts)"
    exit 1
fi
echo "run-fuzzers: no crashes"
