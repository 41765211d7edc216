#!/usr/bin/env bash
# A local PSP job with subtitles drawn into the picture against the same job without them. Prints
# the figure with its target; exits non-zero when it is missed. Runs from any folder.
# Usage: bench/subtitles.sh [build-folder] [runs]
#   (defaults: build/bench, configured in release mode when it is not configured yet; 5 runs)
set -euo pipefail
build=$(realpath -m "${1:-$(dirname "$0")/../build/bench}")
runs=${2:-5}
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target SubtitleJobBench -j2 >/dev/null
QT_QPA_PLATFORM=offscreen exec "$build/bin/SubtitleJobBench" "$runs"
