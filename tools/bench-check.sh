#!/usr/bin/env bash
# Runs every benchmark of a build once, for the shortest time each allows, and fails when one
# crashes, reports an error or does not run. No budget is checked here: the figures that count
# come from the release preset.
# The process benchmarks fork a thousand idle children and end them; they run in a process group
# of their own beside a sentinel in that group and one in another group, and both sentinels must
# outlive the run: ending the children signals nothing else.
#   tools/bench-check.sh [velnor-bench binary, default build/test/bench/velnor-bench]
set -euo pipefail
cd "$(dirname "$0")/.."
bench="${1:-build/test/bench/velnor-bench}"
[[ -x "$bench" ]] || { echo "no $bench: build a preset with VELNOR_BUILD_BENCH=ON" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# What registerProcessBenchmarks adds (bench/process_bench.cpp).
processes='^BM_(RawStatAndStatusReads|ProcessListPass|DiskUsagePass|SocketCountPass|SampleCall)(/|$)'
once=(--benchmark_min_time=0.01 --benchmark_out_format=json)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "bench-check: $*" >&2; status=1; }

"$bench" --benchmark_list_tests | sort >"$work/listed"
[[ -s "$work/listed" ]] || { echo "bench-check: $bench lists no benchmark" >&2; exit 1; }

echo "== every benchmark but the process benchmarks"
if ! timeout -k 10 900 "$bench" --benchmark_filter="-$processes" "${once[@]}" \
    --benchmark_out="$work/others.json"; then
  fail "the benchmarks ended with an error (above)"
fi

echo "== the process benchmarks in a process group of their own, beside two sentinels"
# A sentinel answers each line written to its pipe and ends by itself when this script closes the
# pipe: nothing here signals anything. An answer after the benchmark has exited proves that no
# signal the benchmark sent reached it (a fatal signal lets no process run on).
cat >"$work/sentinel" <<'EOF'
echo "$$" >"$1"
while read -r line; do echo "$line" >>"$2"; done
EOF
mkfifo "$work/same.in" "$work/other.in"
exec 3<>"$work/same.in" 4<>"$work/other.in"
wait_for() { for _ in $(seq 100); do grep -qx "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done; return 1; }
group_of() { sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f3; }
setsid sh "$work/sentinel" "$work/other.pid" "$work/other.out" <"$work/other.in" 3>&- 4>&- &
# Started by the shell that becomes the benchmark, in the group setsid made.
timeout -k 10 600 setsid -w sh -c 'sh "$1" "$2" "$3" <"$4" & shift 4; exec "$@"' sh \
  "$work/sentinel" "$work/same.pid" "$work/same.out" "$work/same.in" \
  "$bench" --benchmark_filter="$processes" "${once[@]}" --benchmark_out="$work/processes.json" \
  3>&- 4>&- &
runner=$!
wait_for "$work/other.pid" '[0-9][0-9]*' && wait_for "$work/same.pid" '[0-9][0-9]*' ||
  { echo "bench-check: a sentinel did not start" >&2; exit 1; }
same="$(<"$work/same.pid")" other="$(<"$work/other.pid")"
same_group="$(group_of "$same")" other_group="$(group_of "$other")" own_group="$(group_of $$)"
if [[ -z "$same_group" || -z "$other_group" || "$same_group" == "$own_group" ||
      "$other_group" == "$own_group" || "$same_group" == "$other_group" ]]; then
  fail "the sentinels are not in groups of their own (this script $own_group, the benchmark's $same_group, the other $other_group)"
fi
rc=0
wait "$runner" || rc=$?
[[ $rc -eq 0 ]] || fail "the process benchmarks exited with $rc"
echo alive >&3
echo alive >&4
wait_for "$work/same.out" alive || fail "the sentinel beside the benchmark (pid $same, group $same_group) did not survive"
wait_for "$work/other.out" alive || fail "the sentinel of another group (pid $other, group $other_group) did not survive"
exec 3>&- 4>&-
wait

# The benchmarks a JSON report names, and the errors it reports (none when the run left no report).
ran() { if [[ -f "$1" ]]; then grep '"run_name"' "$1" | cut -d'"' -f4 || true; fi; }
errors() { if [[ -f "$1" ]]; then awk -F'"' '$2 == "run_name" { name = $4 } $2 == "error_message" { print name ": " $4 }' "$1"; fi; }
{ ran "$work/others.json"; ran "$work/processes.json"; } | sort -u >"$work/ran"
if missing="$(comm -23 "$work/listed" "$work/ran")" && [[ -n "$missing" ]]; then
  fail "did not run: $(tr '\n' ' ' <<<"$missing")"
fi
if reported="$(errors "$work/others.json"; errors "$work/processes.json")" && [[ -n "$reported" ]]; then
  fail "errors reported: $reported"
fi
[[ $status -eq 0 ]] && echo "bench-check: $(wc -l <"$work/ran") benchmarks ran, both sentinels survived"
exit $status
