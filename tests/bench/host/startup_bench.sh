#!/usr/bin/env bash
# Start-up and memory benchmark of the real program under Xvfb:
#  - process start → first screen (the loading screen) painted, median of N runs
#  - resident memory at the loading screen (the program and its WebKit helpers)
#  - binary size and page bundle size (raw and Brotli)
# Usage: startup_bench.sh BUILD_DIR [RUNS]
set -euo pipefail
build="${1:?build folder}"
runs="${2:-7}"
bin="$build/bin/quavel"
[ -x "$bin" ] || { echo "no program at $bin" >&2; exit 1; }

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache"
export QUAVEL_API_ORIGIN="http://127.0.0.1:9"

measure() {
  dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    start=$(date +%s%N)
    line=$("'"$bin"'" --measure-startup 2>/dev/null | grep -m1 first-screen-ms)
    end=$(date +%s%N)
    echo "RESULT $(( (end - start) / 1000000 )) ${line#first-screen-ms }"
  ' 2>/dev/null | grep "^RESULT "
}

measure >/dev/null # warm the page cache once
wall=(); inproc=()
for _ in $(seq 1 "$runs"); do
  read -r _ w p < <(measure)
  wall+=("$w"); inproc+=("$p")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "start to first screen, wall clock incl. Xvfb/D-Bus session (ms): median $(median "${wall[@]}") of ${runs}: ${wall[*]}"
echo "start to first screen, measured in the program from main() (ms): median $(median "${inproc[@]}") of ${runs}: ${inproc[*]}"

# Memory at the loading screen: start normally, wait for the first paint, sum
# VmRSS of the program and its WebKit processes.
dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  "'"$bin"'" --verbose 2>"'"$home"'/log" &
  pid=$!
  for _ in $(seq 1 300); do grep -q "first screen drawn" "'"$home"'/log" 2>/dev/null && break; sleep 0.05; done
  sleep 1
  rss() { awk "/VmRSS/ {print \$2}" /proc/$1/status 2>/dev/null || echo 0; }
  main=$(rss $pid)
  children=0
  for c in $(pgrep -P $pid); do children=$((children + $(rss $c))); done
  echo "resident memory at the loading screen: program $((main / 1024)) MB, WebKit helper processes $((children / 1024)) MB"
  kill $pid
' 2>/dev/null | grep "^resident"

strip -o "$home/stripped" "$bin"
echo "binary size: $(stat -c %s "$bin") bytes as built, $(stat -c %s "$home/stripped") bytes stripped"
dist="$build/ui-dist"
if [ -d "$dist" ]; then
  raw=$(find "$dist" -type f -printf '%s\n' | awk '{s+=$1} END {print s}')
  packed=0
  for f in $(find "$dist" -type f); do packed=$((packed + $(brotli -c -q 11 "$f" | wc -c))); done
  echo "page bundle: $(find "$dist" -type f | wc -l) files, ${raw} bytes raw, ${packed} bytes Brotli"
fi
