#!/usr/bin/env bash
# A row of five clips in the real window against ffmpeg alone five times, and the time Stop takes
# to leave no process of the job. Prints each figure with its target; exits non-zero when one is
# missed. Runs from any folder.
# Usage: bench/row-stop.sh [build-folder] [rows] [stops]
#   (defaults: build/bench, configured in release mode when it is not configured yet; 5 rows, 11 stops)
set -euo pipefail
build=$(realpath -m "${1:-$(dirname "$0")/../build/bench}")
rows=${2:-5}
stops=${3:-11}
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target RowAndStopBench -j2 >/dev/null
QT_QPA_PLATFORM=offscreen exec "$build/bin/RowAndStopBench" "$rows" "$stops"
