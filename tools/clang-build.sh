#!/usr/bin/env bash
# Builds the app and its tools with clang (preset "clang"): the project's warnings as errors, no
# optimisation and no debug info, since the build is there to show that clang takes the code.
#   tools/clang-build.sh        (CLANG_BUILD_JOBS sets the parallel jobs, default all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${CLANG_BUILD_JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
cmake --preset clang >/dev/null
cmake --build --preset clang -j "$jobs"
