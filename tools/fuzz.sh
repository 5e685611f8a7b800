#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and runs each for a while.
#   tools/fuzz.sh [seconds per target, default 20] [target name pattern, default all]
# New inputs go to build/fuzz/corpus/<target>; crashes to build/fuzz/findings/<target>. A
# damaged input found this way belongs in tests/fuzz/corpus/<target> as a regression seed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
pattern="${2:-}"
jobs="${FUZZ_BUILD_JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

cmake --preset fuzz >/dev/null
cmake --build build/fuzz --target velnor_fuzz -j "$jobs"

status=0
for seeds in tests/fuzz/corpus/*/; do
  target="$(basename "$seeds")"
  [[ -n "$pattern" && "$target" != *$pattern* ]] && continue
  exe="build/fuzz/tests/fuzz/$target"
  [[ -x "$exe" ]] || { echo "missing fuzz target $target" >&2; status=1; continue; }
  work="build/fuzz/corpus/$target"
  findings="build/fuzz/findings/$target"
  mkdir -p "$work" "$findings"
  echo "== $target (${seconds}s)"
  if ! "$exe" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" -print_final_stats=1 "$work" "$seeds" \
      2>"build/fuzz/$target.log"; then
    echo "FINDING in $target: see build/fuzz/$target.log and $findings" >&2
    tail -40 "build/fuzz/$target.log" >&2
    status=1
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "build/fuzz/$target.log" || true
done
exit $status
