#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UBSan) and runs each on its
# corpus.
#
#   fuzz/run.sh              a short run of 20000 inputs per target, as the test command does
#   fuzz/run.sh SECONDS      a long run: every target for SECONDS, all side by side
#   FUZZ_WORKERS=2 fuzz/run.sh 600    the same with two processes per target
#   FUZZ_BUILD=build/fuzz-long ...    in another build tree, e.g. beside a short run
#
# The seeds in fuzz/corpus/<target>/ are only read; what a run finds goes to corpus/<target>/ in
# the build tree (build/fuzz), and an input that breaks a target to crashes/ there. Prints the
# runs and the corpus size of each target; exits non-zero if any target failed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-tools.sh --fuzz

seconds="${1:-}"
workers="${FUZZ_WORKERS:-1}"
build="${FUZZ_BUILD:-build/fuzz}"
targets=(drive_map_fuzz line_editor_fuzz number_reader_fuzz text_file_fuzz uninstall_fuzz)

cmake -S . -B "$build" -DBTQCFG_FUZZ=ON -DBTQCFG_WERROR=ON -DBUILD_TESTING=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target fuzzers

mkdir -p "$build/crashes" "$build/logs"
run_one() {
  local target=$1
  local options=(-timeout=10 "-artifact_prefix=$build/crashes/$target-")
  [ -f "fuzz/$target.dict" ] && options+=("-dict=fuzz/$target.dict")
  if [ -n "$seconds" ]; then
    options+=("-max_total_time=$seconds" -print_final_stats=1)
    [ "$workers" -gt 1 ] && options+=("-fork=$workers")
  else
    options+=(-runs=20000)
  fi
  mkdir -p "$build/corpus/$target"
  "$build/$target" "${options[@]}" "$build/corpus/$target" "fuzz/corpus/$target" \
    >"$build/logs/$target.log" 2>&1
}

pids=()
for target in "${targets[@]}"; do
  run_one "$target" &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    status=ok
  else
    status=FAILED
    failed=1
  fi
  # libFuzzer's status lines start with the number of inputs run so far ("#20000 DONE ...").
  runs=$(grep -Eo '^#[0-9]+' "$build/logs/$target.log" | tail -1 | tr -d '#' || true)
  corpus=$(find "$build/corpus/$target" "fuzz/corpus/$target" -type f | wc -l)
  echo "$target: $status, ${runs:-?} runs, corpus $corpus inputs (log: $build/logs/$target.log)"
  [ "$status" = ok ] || grep -E 'broken|ERROR|SUMMARY' "$build/logs/$target.log" | head -5 || true
done
exit $failed
