#!/usr/bin/env bash
# Start-up and idle cost of the program, measured from outside inside a private desktop session:
#   - milliseconds from starting the process to its 1020-pixel main window being mapped,
#   - resident memory (VmRSS) a few seconds after start, with no model loaded,
#   - CPU share over 60 s with the main window closed (the program idles in the tray).
#
#   scripts/desktop-session bench/shell-startup-idle.sh build/bench/src/corvellan [idle-seconds]
#
# A new user's window holds the welcome; with RETURNING_USER=1 the user has finished onboarding and has a
# local model, so the window shows the launch screen and then the main content.
set -euo pipefail

program=${1:?usage: shell-startup-idle.sh PROGRAM [IDLE_SECONDS]}
idle=${2:-60}
home=$(mktemp -d "${TMPDIR:-/tmp}/corvellan-bench.XXXXXX")
trap 'kill "$pid" "$tray" 2>/dev/null || true; rm -rf "$home"' EXIT
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache"
if [ "${RETURNING_USER:-0}" = 1 ]; then
  mkdir -p "$home/.config/corvellan" "$home/.corvellan/models"
  printf '[General]\nHasCompletedOnboarding=true\nhasSeenOnboardingTutorial=true\n' \
    >"$home/.config/corvellan/corvellan.conf"
  : >"$home/.corvellan/models/ggml-tiny.en.bin"
fi

trayer --edge top --align right --widthtype request --height 24 --expand false --SetDockType true &
tray=$!
until xdotool search --class trayer >/dev/null 2>&1; do sleep 0.05; done

main_window() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    if xwininfo -id "$w" | grep -q 'Width: 1020'; then
      echo "$w"
      return 0
    fi
  done
  return 1
}

start=$(date +%s%N)
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
  "$program" &
pid=$!
until window=$(main_window "$pid"); do
  kill -0 "$pid" || { echo "the program ended before its window showed" >&2; exit 1; }
  sleep 0.005
done
shown=$(date +%s%N)
echo "start to main window shown: $(((shown - start) / 1000000)) ms"

sleep 5
echo "resident memory when idle: $(awk '/VmRSS/ {printf "%.1f MB", $2 / 1024}' "/proc/$pid/status")"

# Close the window the way the user does; the program stays in the tray.
xdotool windowfocus --sync "$window" key ctrl+w
sleep 1
if xwininfo -id "$window" | grep -q IsViewable; then
  echo "the main window did not close" >&2
  exit 1
fi
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks "$pid")
sleep "$idle"
after=$(ticks "$pid")
awk -v t=$((after - before)) -v hz="$hz" -v s="$idle" \
  'BEGIN {printf "CPU when idle for %d s with the window hidden: %.3f %%\n", s, 100 * t / hz / s}'
