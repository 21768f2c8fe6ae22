#!/usr/bin/env bash
# The program's own share of a cloud dictation: from the moment it gets the hotkey's release to the text
# arriving in another process's text field, minus the recorder's fixed 1.25 s tail (the fake provider
# answers at once). The specified paste timing (0.2 s wait, 50 ms Ctrl+V hold) is included. Runs the cloud
# end-to-end test on X11 and the same road in a headless sway (the release there is the stop command
# reaching the program; the text lands in a native Wayland window), alternating, inside a private desktop
# session, and prints each run, the medians and how much later the text lands on sway.
#
# Measure an optimised build without sanitizers:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVELLAN_BUILD_BENCHMARKS=OFF
#   cmake --build build/release -j2 --target session_e2e_tests platform_e2e_tests text-target make-test-models corvellan
#   scripts/desktop-session bench/dictation-overhead.sh build/release [runs]
set -euo pipefail

build=${1:?usage: dictation-overhead.sh BUILD_DIR [RUNS]}
runs=${2:-5}
declare -A tests=([x11]="$build/tests/session_e2e_tests Dictation.CloudRoad*"
                  [sway]="$build/tests/platform_e2e_tests WaylandRoad.CloudRoad*")
for desktop in x11 sway; do
  read -r program _ <<<"${tests[$desktop]}"
  [[ -x $program ]] || { echo "no $program: build it first" >&2; exit 1; }
done

median() {
  sort -n | awk '{v[NR] = $1} END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%d %d %d\n", m, v[1], v[NR]
  }'
}

declare -A overheads=([x11]="" [sway]="")
for ((i = 1; i <= runs; i++)); do
  for desktop in x11 sway; do
    read -r program filter <<<"${tests[$desktop]}"
    out=$("$program" --gtest_filter="$filter" 2>&1) || { echo "$out" >&2; exit 1; }
    line=$(grep -o 'release to text [0-9]* ms, program overhead -\?[0-9]* ms' <<<"$out")
    echo "run $i $desktop: $line"
    overheads[$desktop]+="$(grep -o 'overhead -\?[0-9]*' <<<"$line" | grep -o -- '-\?[0-9]*$') "
  done
done
for desktop in x11 sway; do
  read -r m low high < <(tr ' ' '\n' <<<"${overheads[$desktop]}" | grep . | median)
  printf '%s program overhead over %d runs: median %d ms, min %d ms, max %d ms\n' "$desktop" "$runs" \
    "$m" "$low" "$high"
  declare "median_$desktop=$m"
done
echo "sway minus X11, medians: $((median_sway - median_x11)) ms"
