#!/usr/bin/env bash
# From a dictation's press to the first recorded block on sway, with a plain-text clipboard and with one
# whose owner offers 30 types and answers only the 5 text ones (a busy or hung application): the real
# recorder, clipboard and selection capture in a headless sway, inside a private desktop session. Prints
# each run, then the medians of both and of their difference (target: the same within 50 ms).
#
# Measure an optimised build without sanitizers:
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVELLAN_BUILD_BENCHMARKS=OFF
#   cmake --build build/release -j2 --target platform_e2e_tests clipboard-owner text-target make-test-models corvellan
#   scripts/desktop-session bench/wayland-press-to-sample.sh build/release [runs]
set -euo pipefail

build=${1:?usage: wayland-press-to-sample.sh BUILD_DIR [RUNS]}
runs=${2:-5}
program=$build/tests/platform_e2e_tests
[[ -x $program ]] || { echo "no $program: build it first" >&2; exit 1; }

median() {
  sort -n | awk '{v[NR] = $1} END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%d %d %d\n", m, v[1], v[NR]
  }'
}

plain="" slow="" extra=""
for ((i = 1; i <= runs; i++)); do
  out=$("$program" --gtest_filter='WaylandStart.*' 2>&1) || { echo "$out" >&2; exit 1; }
  line=$(grep -o 'plain clipboard [0-9]* ms, 30-type slow owner [0-9]* ms' <<<"$out")
  echo "run $i: $line"
  read -r p s <<<"$(grep -o '[0-9]* ms' <<<"$line" | grep -o '[0-9]*' | tr '\n' ' ')"
  plain+="$p " slow+="$s " extra+="$((s - p)) "
done
for name in plain slow extra; do
  read -r m low high < <(tr ' ' '\n' <<<"${!name}" | grep . | median)
  printf '%s: median %d ms, min %d ms, max %d ms over %d runs\n' "$name" "$m" "$low" "$high" "$runs"
done
