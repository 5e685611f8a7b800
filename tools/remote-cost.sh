#!/usr/bin/env bash
# CPU cost of remote monitoring: two remote-peers (release build) on one fresh folder, each
# publishing and polling the other; prints each peer's CPU seconds per minute, measured over a
# window that starts after sign-in. Several runs: the median is the figure to quote.
#   tools/remote-cost.sh [seconds per run, default 60] [runs, default 3] [remote-peer binary]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
runs="${2:-3}"
peer="${3:-build/release/tests/remote-peer}"
[[ -x "$peer" ]] || { echo "no $peer: build the release preset with -DVELNOR_BUILD_TESTS=ON" >&2; exit 1; }
work="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
# Nanoseconds on the CPU, all threads of the process.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }
# Times a thread of the process went to sleep and was woken, all threads.
wakes() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s }'; }
for run in $(seq "$runs"); do
  dir="$work/$run"
  mkdir -p "$dir/folder"
  pids=()
  for who in A B; do
    sleep $((seconds + 20)) | "$peer" --folder "$dir/folder" --config "$dir/$who" --id "PEER-$who" \
      --name "Peer $who" --model "Model $who" >"$dir/$who.out" 2>&1 &
    pids+=($!)
    sleep 1
  done
  sleep 8
  a0=$(cpu_ns "${pids[0]}"); b0=$(cpu_ns "${pids[1]}")
  wa0=$(wakes "${pids[0]}"); wb0=$(wakes "${pids[1]}")
  sleep "$seconds"
  a1=$(cpu_ns "${pids[0]}"); b1=$(cpu_ns "${pids[1]}")
  wa1=$(wakes "${pids[0]}"); wb1=$(wakes "${pids[1]}")
  polls=$(grep -c '"stats"' "$dir/A.out" || true)
  awk -v a=$((a1 - a0)) -v b=$((b1 - b0)) -v s="$seconds" -v p="$polls" -v r="$run" \
    -v wa=$((wa1 - wa0)) -v wb=$((wb1 - wb0)) \
    'BEGIN { printf "run %d: A %.3f  B %.3f CPU-s/min (A polled %d times; wakes/min A %d  B %d)\n",
             r, a/1e9*60/s, b/1e9*60/s, p, wa*60/s, wb*60/s }'
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  # Reaped: their pids may name other processes now, and the exit handler must not signal them.
  pids=()
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
