#!/usr/bin/env bash
# Draws docs/window.png, the README's picture of the window during a job, from the real program:
# on a virtual display (Xvfb) it types a test clip's path into the Open box, clicks Convert and,
# once FFmpeg's progress line is in the log, takes the screen and cuts the window out of it.
# Run it again whenever the window changes.
#   scripts/screenshot.sh [BUILD-FOLDER]   (default build/release, built here when needed)
set -euo pipefail
cd "$(dirname "$0")/.."
source_root="$PWD"
build="${1:-build/release}"

bash scripts/install-deps.sh
# The display and the clicks on it; ImageMagick's import takes the screen.
bash scripts/apt-install.sh xvfb xdotool imagemagick
[ -x "$build/bin/clipora" ] || bash scripts/configure.sh "$build" release
cmake --build "$build" --target clipora -j"$(nproc)"

work="$(mktemp -d)"
xvfb_pid=""
program_pid=""
cleanup() {
  set +e
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "screenshot: $*" >&2
  [ -s "$work/program.log" ] && tail -n 20 "$work/program.log" >&2
  exit 1
}

# A copy of the program folder: the program keeps its settings next to itself where it may write,
# and the build's own settings are not this picture's business. The converters are links to the
# system's, copied as links.
mkdir -p "$work/program" "$work/home" "$work/Videos" "$work/PSP/VIDEO" "$work/runtime"
chmod 700 "$work/runtime"
cp "$build/bin/clipora" "$build/bin/yt-dlp-release.gpg" "$work/program/"
find "$build/bin" -maxdepth 1 -type l -exec cp -P {} "$work/program/" \;

# A clip long enough that its conversion is still under way when the picture is taken.
clip="$work/Videos/Beach walk.mp4"
ffmpeg -v error -f lavfi -i testsrc2=size=640x360:rate=25 -f lavfi -i sine=frequency=330:sample_rate=44100 \
  -t 300 -c:v mpeg4 -q:v 4 -c:a aac -shortest "$clip"

Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  [ -d "/proc/$xvfb_pid" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  sleep 0.1
done
display=":$(tr -d '\n' <"$work/display")"

# A private home: no user's settings, clipboard or tool folder takes part.
run_env=(env -i PATH="$PATH" DISPLAY="$display" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
         XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8)
on_display() { "${run_env[@]}" "$@"; }

source "$source_root/scripts/wait-for.sh"

window=""
program_window() {
  [ -d "/proc/$program_pid" ] || fail "the program ended"
  window="$(on_display xdotool search --all --onlyvisible --pid "$program_pid" --name "Clipora" 2>/dev/null |
            head -n 1)" && [ -n "$window" ]
}
# The window's title shows the share done once FFmpeg's progress line ("Converting video format
# ...") is in the log; by 20% of this clip the line also tells the time left.
converting() {
  [ -d "/proc/$program_pid" ] || fail "the program ended"
  [[ "$(on_display xdotool getwindowname "$window")" =~ \ -\ ([0-9]+)%$ ]] && [ "${BASH_REMATCH[1]}" -ge 20 ]
}

# Started as one simple command, so that $! is the program itself.
"${run_env[@]}" "$work/program/clipora" >"$work/program.log" 2>&1 &
program_pid=$!
wait_for 30 "the window showing" program_window

# Where the layout puts the controls: the middle of each.
click() { on_display xdotool mousemove --window "$window" --sync "$1" "$2" click 1; }
type_text() { on_display xdotool type --delay 10 "$1"; }
click 284 161
type_text "$clip"
click 224 297
type_text "$work/PSP/VIDEO/"
click 388 542
wait_for 120 "FFmpeg's progress line" converting

# Without a window manager the window has no frame: its own rectangle is the picture.
eval "$(on_display xdotool getwindowgeometry --shell "$window")"
on_display import -window root "$work/screen.png"
mkdir -p "$source_root/docs"
convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip "$source_root/docs/window.png"
echo "docs/window.png: ${WIDTH} x ${HEIGHT}"
