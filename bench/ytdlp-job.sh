#!/usr/bin/env bash
# A watch-page job through yt-dlp in the real window against yt-dlp and ffmpeg run alone on the
# same page and file. Prints the figure with its target; exits non-zero when it is missed. Runs
# from any folder.
# Usage: bench/ytdlp-job.sh [build-folder] [runs]
#   (defaults: build/bench, configured in release mode when it is not configured yet; 5 runs)
set -euo pipefail
runs=${2:-5}
source "$(dirname "$0")/prepare.sh"
bench_prepare "${1:-}" YtDlpJobBench
QT_QPA_PLATFORM=offscreen exec "$build/bin/YtDlpJobBench" "$runs"
