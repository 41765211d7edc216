#!/usr/bin/env bash
# A row of five clips in the real window against ffmpeg alone five times, and the time Stop takes
# to leave no process of the job. Prints each figure with its target; exits non-zero when one is
# missed. Runs from any folder.
# Usage: bench/row-stop.sh [build-folder] [rows] [stops]
#   (defaults: build/bench, configured in release mode when it is not configured yet; 5 rows, 11 stops)
set -euo pipefail
rows=${2:-5}
stops=${3:-11}
source "$(dirname "$0")/prepare.sh"
bench_prepare "${1:-}" RowAndStopBench
QT_QPA_PLATFORM=offscreen exec "$build/bin/RowAndStopBench" "$rows" "$stops"
