#!/usr/bin/env bash
# Installs what is missing, builds the release preset and launches Velnor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
# Let ccache reuse objects across checkouts in other folders and with precompiled headers.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
if [ -x build/release/src/velnor ]; then
  exec build/release/src/velnor "$@"
else
  exec build/release/tools/velnor-probe/velnor-probe "$@"
fi
