#!/bin/sh
# The watch-page benchmarks: page analysis speed, and the stream download against curl (speed
# and peak memory). Each prints its figures with their targets; the script fails when a target
# is missed. Runs from any folder.
#   bench/http.sh [build folder]      (default: build/bench, configured in release mode when it
#                                      is not configured yet; give a Release or RelWithDebInfo
#                                      build for meaningful figures)
set -u
build=$(realpath -m "${1:-$(dirname "$0")/../build/bench}")
cd "$(dirname "$0")/.." || exit 2
bash scripts/install-deps.sh || exit 2
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 2
cmake --build "$build" --target PageAnalysisBench HttpDownloadBench -j2 >/dev/null || exit 2
status=0
"$build/bin/PageAnalysisBench" || status=1
echo "  (target >= 50.0 MB/s on a 5 MB page)"
"$build/bin/HttpDownloadBench" || status=1
exit $status
