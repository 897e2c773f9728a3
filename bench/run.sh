#!/usr/bin/env bash
# Builds the release program and the benchmark in build/bench and prints the table of figures,
# floors, ratios and targets. Exits 1 when a target does not hold. --quick takes fewer runs;
# --startup-only measures only the start-up.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-tools.sh

build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBTQCFG_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target btqcfg btqcfg_bench minimal_menu >/dev/null
"$build/btqcfg_bench" "$build/btqcfg" "$build/minimal_menu" "$build/work" "$@"
