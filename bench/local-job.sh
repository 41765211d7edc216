#!/usr/bin/env bash
# A local PSP job in the real window against ffmpeg alone, and the delay from the converter's
# exit to the monitor's handling of it. Prints each figure with its target; exits non-zero when
# one is missed. Runs from any folder.
# Usage: bench/local-job.sh [build-folder] [runs]
#   (defaults: build/bench, configured in release mode when it is not configured yet; 5 runs)
set -euo pipefail
runs=${2:-5}
source "$(dirname "$0")/prepare.sh"
bench_prepare "${1:-}" LocalJobBench
QT_QPA_PLATFORM=offscreen exec "$build/bin/LocalJobBench" "$runs"
