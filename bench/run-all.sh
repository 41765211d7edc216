#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs every one of them; each prints its figures with
# their targets. Exits non-zero when a figure misses its target.
#   bench/run-all.sh [runs of the local job]      (default 7)
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 2
status=0
echo "== Watch page: analysis speed, download against curl, memory during the download"
bash bench/http.sh "$build" || status=1
echo "== Local PSP job in the window against ffmpeg alone, exit-to-handling delay"
bash bench/local-job.sh "$build" "${1:-7}" || status=1
echo "== Local PSP job with subtitles drawn into the picture against the same job without them"
bash bench/subtitles.sh "$build" || status=1
echo "== A row of six clips in the window on 4 and 2 processors against ffmpeg alone six times and all at once, Stop until no process of the row is left"
bash bench/row-stop.sh "$build" || status=1
echo "== Watch page through yt-dlp in the window against yt-dlp and ffmpeg alone"
bash bench/ytdlp-job.sh "$build" || status=1
echo "== A feed listed in the window against yt-dlp listing it alone; its row of five against the five pages one by one"
bash bench/playlist.sh "$build" || status=1
exit $status
