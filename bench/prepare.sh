# Sourced by the scripts of single benchmarks: bench_prepare BUILD TARGET... installs what the
# project needs, configures BUILD in release mode when it is not configured yet (default
# build/bench), builds the targets, and leaves the shell at the repository's root with the build
# folder's absolute path in $build.
bench_prepare() {
  local root
  root="$(dirname "${BASH_SOURCE[0]}")/.."
  build=$(realpath -m "${1:-$root/build/bench}")
  shift
  cd "$root"
  bash scripts/install-deps.sh
  [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target "$@" -j2 >/dev/null
}
