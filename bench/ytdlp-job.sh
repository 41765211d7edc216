#!/usr/bin/env bash
# A watch-page job through yt-dlp in the real window against yt-dlp and ffmpeg run alone on the
# same page and file. Prints the figure with its target; exits non-zero when it is missed. Runs
# from any folder.
# Usage: bench/ytdlp-job.sh [build-folder] [runs]
#   (defaults: build/bench, configured in release mode when it is not configured yet; 5 runs)
set -euo pipefail
build=$(realpath -m "${1:-$(dirname "$0")/../build/bench}")
runs=${2:-5}
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target YtDlpJobBench -j2 >/dev/null
QT_QPA_PLATFORM=offscreen exec "$build/bin/YtDlpJobBench" "$runs"
