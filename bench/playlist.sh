#!/usr/bin/env bash
# A feed that yt-dlp reads as a playlist, in the real window: its listing against yt-dlp listing it
# alone, and a row of its five clips against the same five addresses converted one by one. Prints
# each figure with its target; exits non-zero when one is missed. Runs from any folder.
# Usage: bench/playlist.sh [build-folder] [runs]
#   (defaults: build/bench, configured in release mode when it is not configured yet; 5 runs)
set -euo pipefail
runs=${2:-5}
source "$(dirname "$0")/prepare.sh"
bench_prepare "${1:-}" PlaylistBench
QT_QPA_PLATFORM=offscreen exec "$build/bin/PlaylistBench" "$runs"
