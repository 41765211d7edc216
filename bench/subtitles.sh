#!/usr/bin/env bash
# A local PSP job with subtitles drawn into the picture against the same job without them. Prints
# the figure with its target; exits non-zero when it is missed. Runs from any folder.
# Usage: bench/subtitles.sh [build-folder] [runs]
#   (defaults: build/bench, configured in release mode when it is not configured yet; 5 runs)
set -euo pipefail
runs=${2:-5}
source "$(dirname "$0")/prepare.sh"
bench_prepare "${1:-}" SubtitleJobBench
QT_QPA_PLATFORM=offscreen exec "$build/bin/SubtitleJobBench" "$runs"
