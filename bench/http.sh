#!/bin/sh
# The watch-page benchmarks: page analysis speed, and the stream download against curl (speed
# and peak memory). Each prints its figures with their targets; the script fails when a target
# is missed.
#   bench/http.sh [build folder]      (default: build; configured with -DCMAKE_BUILD_TYPE=Release
#                                      or RelWithDebInfo for meaningful figures)
set -u
build=${1:-build}
cmake --build "$build" --target PageAnalysisBench HttpDownloadBench -j2 >/dev/null || exit 2
status=0
"$build/bin/PageAnalysisBench" || status=1
echo "  (target >= 50.0 MB/s on a 5 MB page)"
"$build/bin/HttpDownloadBench" || status=1
exit $status
