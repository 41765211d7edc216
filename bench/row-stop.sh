#!/usr/bin/env bash
# A row of six clips in the real window on 4 and on 2 processors, against the same six ffmpeg
# commands one after another and all at once, with the peak memory of each; and the time Stop takes
# to leave no process of a row of six long clips converting. Prints each figure with its target;
# exits non-zero when one is missed. Runs from any folder.
# Usage: bench/row-stop.sh [build-folder] [rows] [stops]
#   (defaults: build/bench, configured in release mode when it is not configured yet; 5 runs of
#    each row figure (10 s and 30 s clips, 4 and 2 processors), 11 stops)
set -euo pipefail
rows=${2:-5}
stops=${3:-11}
source "$(dirname "$0")/prepare.sh"
bench_prepare "${1:-}" RowAndStopBench
QT_QPA_PLATFORM=offscreen exec "$build/bin/RowAndStopBench" "$rows" "$stops"
