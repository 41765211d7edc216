#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (build/fuzz) and runs each for the given
# number of seconds, one after another (default 600). Before fuzzing, each target replays the
# inputs that once made it fail (tests/fuzz/regressions/<target>/). A crash, a hang, a sanitizer
# report or a broken property stops the run; the input is kept in build/fuzz/artifacts/<target>/.
# The corpus each target grows is kept in build/fuzz/corpus/<target>/ for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
root="$PWD"

# The fuzz build needs clang and its runtime libraries (libFuzzer, the sanitizers), in Debian's
# default version: the unversioned packages follow whatever clang the release ships.
bash scripts/apt-install.sh clang libclang-rt-dev

targets=(PageAnalysisFuzz ProgressParseFuzz SettingsFuzz DialogFilterFuzz ChecksumsFuzz
         YtDlpOutputFuzz ToolVersionsFuzz PspVolumeFuzz MountTableFuzz ProbeAnswerFuzz M3uPlaylistFuzz)
bash scripts/configure.sh build/fuzz fuzz
cmake --build build/fuzz -j"$(nproc)" --target "${targets[@]}"

# Qt is built without frame pointers, so the fast unwinder reads junk frames past Qt's own
# allocation functions, and AddressSanitizer keeps every such junk stack it sees: a long run of a
# target that allocates through Qt grows past the memory limit. Two frames of each allocation's
# stack keep that bounded; an input that fails is replayed with the default for the whole stacks.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:malloc_context_size=2
# The settings target writes a file per input; a memory file system makes that fast.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in "${targets[@]}"; do
  program="build/fuzz/bin/$target"
  corpus="build/fuzz/corpus/$target"
  artifacts="build/fuzz/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  seeds=("tests/fuzz/seeds/$target")
  [ "$target" = ProgressParseFuzz ] || [ "$target" = ProbeAnswerFuzz ] && seeds+=(tests/data)
  regressions="tests/fuzz/regressions/$target"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    echo "== $target: replaying $(ls "$regressions" | wc -l) regression inputs"
    "$program" "$regressions"/*
  fi
  echo "== $target: fuzzing for $seconds s"
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -dict="tests/fuzz/$target.dict" -artifact_prefix="$root/$artifacts/" -print_final_stats=1 \
    "$corpus" "${seeds[@]}" 2>"build/fuzz/$target.log" || {
      tail -n 60 "build/fuzz/$target.log"
      echo "$target failed; the input is in $artifacts/" >&2
      exit 1
    }
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+.*DONE" "build/fuzz/$target.log" || true
done
echo "All fuzz targets ran clean for $seconds s each."
