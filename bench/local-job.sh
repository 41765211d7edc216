#!/usr/bin/env bash
# A local PSP job in the real window against ffmpeg alone, and the delay from the converter's
# exit to the monitor's handling of it. Prints each figure with its target; exits non-zero when
# one is missed.
# Usage: bench/local-job.sh [build-folder] [runs]     (defaults: build, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
cmake --build "$build" --target LocalJobBench -j2 >/dev/null
QT_QPA_PLATFORM=offscreen exec "$build/bin/LocalJobBench" "$runs"
