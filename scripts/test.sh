#!/usr/bin/env bash
# Installs what Clipora needs, builds it with its tests and runs every test. Window tests use
# Qt's offscreen platform, so no display is needed.
#   scripts/test.sh [--quick]    --quick: the normal build and its tests only, for daily work
set -euo pipefail
quick=false
case "${1:-}" in
  "") ;;
  --quick) quick=true ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
# The normal build is the package's build too: the tests run on the objects the package holds.
bash scripts/configure.sh build/test release
cmake --build build/test -j"$(nproc)"
# Most tests wait (on a converter, a local server, a time limit) more than they compute: twice as
# many at once as there are cores keep the cores busy. The sanitizer run below computes more, and
# runs one per core.
(cd build/test && ctest --output-on-failure -j"$((2 * $(nproc)))")
if $quick; then
  exit 0
fi

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer; the first report
# of either ends the program and fails its test. The converters the tests start are not
# instrumented.
bash scripts/configure.sh build/asan sanitize
cmake --build build/asan -j"$(nproc)"
(cd build/asan &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j"$(nproc)")

# A short run of every fuzz target (they run for long with: bash scripts/fuzz.sh).
bash scripts/fuzz.sh 10

# The Debian package, made from the normal build's objects: checked, installed, used by a new
# ordinary user, removed.
bash scripts/package-test.sh build/test
