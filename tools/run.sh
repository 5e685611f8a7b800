#!/usr/bin/env bash
# Installs what is missing, builds the release preset and launches Velnor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
if [ -x build/release/src/velnor ]; then
  exec build/release/src/velnor "$@"
else
  exec build/release/tools/velnor-probe/velnor-probe "$@"
fi
