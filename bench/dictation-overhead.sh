#!/usr/bin/env bash
# The program's own share of a cloud dictation: from the moment it gets the hotkey's release to the text
# arriving in another process's text field, minus the recorder's fixed 1.25 s tail (the fake provider
# answers at once). The specified paste timing (0.2 s wait, 50 ms Ctrl+V hold) is included. Runs the cloud
# end-to-end test several times inside a private desktop session and prints each run and the median.
#
# Measure an optimised build without sanitizers:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVELLAN_BUILD_BENCHMARKS=OFF
#   cmake --build build/release -j2 --target session_e2e_tests text-target make-test-models
#   scripts/desktop-session bench/dictation-overhead.sh build/release [runs]
set -euo pipefail

build=${1:?usage: dictation-overhead.sh BUILD_DIR [RUNS]}
runs=${2:-5}
test=$build/tests/session_e2e_tests
[[ -x $test ]] || { echo "no $test: build the session_e2e_tests target first" >&2; exit 1; }

overheads=()
for ((i = 1; i <= runs; i++)); do
  out=$("$test" --gtest_filter='Dictation.CloudRoad*' 2>&1) || { echo "$out" >&2; exit 1; }
  line=$(grep -o 'release to text [0-9]* ms, program overhead -\?[0-9]* ms' <<<"$out")
  request=$(grep -o 'request at -\?[0-9]* ms' <<<"$out")
  echo "run $i: $line; $request"
  overheads+=("$(grep -o 'overhead -\?[0-9]*' <<<"$line" | grep -o -- '-\?[0-9]*$')")
done
printf '%s\n' "${overheads[@]}" | sort -n | awk '{v[NR] = $1} END {
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "program overhead over %d runs: median %d ms, min %d ms, max %d ms\n", NR, m, v[1], v[NR]
}'
