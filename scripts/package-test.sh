#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian and desktop-file-validate, installs it with
# apt as a user would, and uses the installed Clipora the way a person does: an ordinary user
# that this script creates starts it from its menu entry's command on a virtual display (Xvfb)
# and clicks and types with xdotool. That user converts a local Flash video through the
# installed converters (MEncoder, then FFmpeg) and closes the program; the next run's job lands
# in the output folder it remembered; a third run chooses the web page as the input kind, which
# the fourth finds again. Then root runs it once, and the package is purged and the user removed.
#
# Installing, the user and running programs as others need root: another user builds the package
# and then runs the rest through sudo. A Clipora package installed before is purged by this test.
set -euo pipefail
cd "$(dirname "$0")/.."
source_root="$PWD"

# The package is built in BUILD-FOLDER (default build/package): scripts/package-test.sh [BUILD-FOLDER]
if [ "${1:-}" = --package-built ]; then
  build="$2"
else
  build="${1:-build/package}"
  bash scripts/package.sh "$build"
  [ "$(id -u)" -ne 0 ] && exec sudo bash "$source_root/scripts/package-test.sh" --package-built "$build"
fi
rm -f "$build/package-test-failure.png"
deb="$(ls "$build"/clipora_*_*.deb)"
[ "$(echo "$deb" | wc -l)" -eq 1 ] || { echo "expected one package in $build: $deb" >&2; exit 1; }

# The tools of this test: a virtual display and a way to click on it, and the package checkers.
bash scripts/apt-install.sh xvfb xdotool lintian desktop-file-utils

work="$(mktemp -d)"
chmod 755 "$work"
user=clipora-pkgtest
marker="Clipora package test"
program_folder=/usr/lib/clipora
xvfb_pid=""
program_pid=""

fail() {
  echo "package test: $*" >&2
  [ -s "$work/program.log" ] && { echo "what the program said:" >&2; tail -n 20 "$work/program.log" >&2; }
  if [ -n "$xvfb_pid" ] && command -v import >/dev/null; then
    DISPLAY=":$display" import -window root "$source_root/$build/package-test-failure.png" 2>/dev/null &&
      echo "the screen at the failure: $build/package-test-failure.png" >&2
  fi
  exit 1
}

remove_user() {
  # Only a user this test made (its comment says so) is ever removed.
  if getent passwd "$user" >/dev/null; then
    if [ "$(getent passwd "$user" | cut -d: -f5)" = "$marker" ]; then
      userdel -r "$user" 2>/dev/null || true
    else
      echo "a user named $user exists and is not this test's; choose another name" >&2
      exit 1
    fi
  fi
}

purge_package() {
  if dpkg-query -W -f='${Status}' clipora 2>/dev/null | grep -q "install ok installed\|deinstall"; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq clipora >/dev/null
  fi
}

cleanup() {
  # Every step runs, whatever the one before it did.
  set +e
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; fi
  purge_package
  remove_user
  rm -rf "$work"
}
trap cleanup EXIT

echo "== package checks"
desktop-file-validate resources/clipora.desktop
# An error or a warning fails the test; the manual page is among what lintian reads.
lintian --fail-on error,warning "$deb"

echo "== install"
purge_package
remove_user
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null

# The program folder holds exactly the program, its prober, its release keyring and the build's
# links to the converters (the build's folder holds the tests too), and every link there leads to
# the same system file as the build's link.
diff <( (echo clipora; echo clipora-probe; echo yt-dlp-release.gpg; find "$build/bin" -maxdepth 1 -type l -printf '%f\n') | sort) \
     <(ls -A "$program_folder" | sort) ||
  fail "the installed program folder differs from the build's"
# A file of the program's own that is no link (the release keyring) is installed as it was built;
# the programs are stripped.
for name in $(ls -A "$program_folder"); do
  [ "$name" = clipora ] || [ "$name" = clipora-probe ] && continue
  if [ -L "$build/bin/$name" ]; then
    [ "$(readlink -e "$program_folder/$name")" = "$(readlink -e "$build/bin/$name")" ] ||
      fail "$program_folder/$name does not lead to the build's file"
  else
    cmp -s "$program_folder/$name" "$build/bin/$name" || fail "$program_folder/$name differs from the build's file"
  fi
done
[ "$(readlink -e /usr/bin/clipora)" = "$program_folder/clipora" ] || fail "/usr/bin/clipora is not the program"
if dpkg -L clipora | grep -E -i "test|fake|bench"; then
  fail "test programs are installed"
fi
entry=/usr/share/applications/clipora.desktop
desktop-file-validate "$entry"
grep -qx "Categories=.*AudioVideo;.*" "$entry" || fail "the menu entry is not in AudioVideo"
icon="$(sed -n 's/^Icon=//p' "$entry")"
for size in 16x16 32x32 48x48 64x64 128x128 256x256; do
  [ -f "/usr/share/icons/hicolor/$size/apps/$icon.png" ] || fail "no $size icon"
done
[ -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon"
# The menu starts the command of the entry; this test starts the program the same way.
command="$(sed -n 's/^Exec=//p' "$entry")"
# %F stands for the files the menu hands over; the test's runs start with none.
command="${command%% %F}"
[ "$(command -v "$command")" = /usr/bin/clipora ] || fail "the entry's command $command is not on PATH"
# lintian has read the manual page; here it is where man looks.
manual_page=/usr/share/man/man1/clipora.1.gz
[ -f "$manual_page" ] || fail "no manual page"

echo "== a user"
useradd --create-home --comment "$marker" --shell /bin/bash "$user"
home="$(getent passwd "$user" | cut -d: -f6)"
# As the user, with the clean environment of a fresh login and a runtime folder of the user's
# own, as a login session has. A command started in the background is started as one simple
# command, so that $! is the program itself.
install -d -m 700 -o "$user" -g "$user" "$work/runtime-user"
install -d -m 700 "$work/runtime-root"
as_user_command=(setpriv --reuid="$user" --regid="$user" --init-groups --reset-env
                 env XDG_RUNTIME_DIR="$work/runtime-user")
as_user() { "${as_user_command[@]}" "$@"; }

# A virtual display of the user's own; Xvfb says which display number it took. It must not
# reset when its last client leaves: a program starting in that moment could not connect.
"${as_user_command[@]}" Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  [ -d "/proc/$xvfb_pid" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  sleep 0.1
done
display="$(tr -d '\n' <"$work/display")"
[ -n "$display" ] || fail "Xvfb gave no display number"
on_display() { as_user env DISPLAY=":$display" "$@"; }

source "$source_root/scripts/wait-for.sh"

window=""
program_window() {
  program_ended && fail "the program ended before its window showed"
  window="$(on_display xdotool search --all --onlyvisible --pid "$program_pid" --name "Clipora" 2>/dev/null |
            head -n 1)" && [ -n "$window" ]
}

start_program() {
  "${as_user_command[@]}" env DISPLAY=":$display" "$command" >>"$work/program.log" 2>&1 &
  program_pid=$!
  wait_for 30 "the window showing" program_window
}

# Clicks at a point of the window (in the layout's own coordinates).
click() { on_display xdotool mousemove --window "$window" --sync "$1" "$2" click 1; }
type_text() { on_display xdotool type --delay 10 "$1"; }

# Where the layout puts the controls: the middle of each.
open_edit=(284 161)
page_edit=(320 198)
folder_edit=(224 297)
convert_button=(388 542)
close_button=(480 542)

program_ended() { [ ! -d "/proc/$program_pid" ] || [ "$(cut -d' ' -f3 "/proc/$program_pid/stat" 2>/dev/null)" = Z ]; }
close_program() {
  # Closing is refused while a job runs; the click is repeated until the program has ended.
  local deadline=$((SECONDS + 60))
  until program_ended; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the program did not close"
    click "${close_button[@]}" || true
    for _ in $(seq 10); do program_ended && break; sleep 0.2; done
  done
  wait "$program_pid" || fail "the program ended with $?"
  program_pid=""
}

outputs() { as_user find "$home/PSP" -maxdepth 1 -name '*.mp4' | sort; }
job_done() {
  # The expected number of outputs is there and no converter of the program runs any more (its
  # prober, clipora-probe, stays for the program's life).
  [ "$(outputs | wc -l)" -eq "$1" ] && ! ps --no-headers --ppid "$program_pid" -o comm= | grep -qvx clipora-probe
}
settings() { as_user cat "$home/.config/Clipora/Clipora.ini" 2>/dev/null; }

# A terminal without a display still gets its answer.
as_user "$command" --version | grep -qx "Clipora [0-9.]*" || fail "the installed program does not tell its version"
as_user mkdir "$home/PSP"
as_user ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 \
  -t 2 -c:v flv -c:a libmp3lame -ar 44100 -shortest "$home/clip.flv"

echo "== first run: a Flash video through MEncoder and FFmpeg"
start_program
click "${open_edit[@]}"
type_text "$home/clip.flv"
click "${folder_edit[@]}"
type_text "$home/PSP"
click "${convert_button[@]}"
wait_for 120 "the first job" job_done 1
close_program
first="$(outputs)"
probe="$(as_user ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 "$first")"
[ "$probe" = "$(printf 'h264,480,272\naac')" ] || fail "the output is not a PSP video: $probe"
# The installed prober answers the user with the same streams, its libraries found as installed:
# a question is two netstrings (the readers that may open the source, its path), the answer comes
# on descriptor 3.
readers="mov,mp4,m4a,3gp,3g2,mj2"
question="$(printf '%d:%s,%d:%s,' "${#readers}" "$readers" "$(printf '%s' "$first" | wc -c)" "$first")"
own_probe="$(printf '%s' "$question" | as_user sh -c '"$1" 3>&1 >/dev/null' sh "$program_folder/clipora-probe")"
case "$own_probe" in
  *'"codec_name":"h264","codec_type":"video"'*'"codec_name":"aac","codec_type":"audio"'*) ;;
  *) fail "the installed clipora-probe does not say what the output holds: $own_probe" ;;
esac
[ "$(settings)" = "$(printf '[convert]\nfolder=%s\ninput=0' "$home/PSP")" ] ||
  fail "unexpected settings after the first run: $(settings)"
[ ! -e "$program_folder/Clipora.ini" ] || fail "the user's settings went into the program folder"
[ "$(stat -c %a "$home/.config/Clipora")" = 700 ] || fail "the settings folder is open to others"

echo "== second run: the output folder is remembered"
start_program
click "${open_edit[@]}"
type_text "$home/clip.flv"
click "${convert_button[@]}"
wait_for 120 "the second job" job_done 2
close_program
[ "$(settings)" = "$(printf '[convert]\nfolder=%s\ninput=0' "$home/PSP")" ] ||
  fail "unexpected settings after the second run: $(settings)"

echo "== third and fourth runs: the input kind is remembered"
start_program
# Focusing the page address selects the web page as the input kind.
click "${page_edit[@]}"
close_program
[ "$(settings)" = "$(printf '[convert]\nfolder=%s\ninput=1' "$home/PSP")" ] ||
  fail "unexpected settings after the third run: $(settings)"
start_program
close_program
[ "$(settings)" = "$(printf '[convert]\nfolder=%s\ninput=1' "$home/PSP")" ] ||
  fail "the fourth run lost the settings: $(settings)"

echo "== root: the program folder is root's to write"
env -u QT_QPA_PLATFORM -u XDG_CONFIG_HOME XDG_RUNTIME_DIR="$work/runtime-root" DISPLAY=":$display" \
  /usr/bin/clipora >>"$work/program.log" 2>&1 &
program_pid=$!
wait_for 30 "root's window showing" program_window
close_program
test -f "$program_folder/Clipora.ini" || fail "root's settings are not in the program folder"

echo "== removal"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq clipora >/dev/null
for path in "$program_folder" /usr/bin/clipora "$entry" "$manual_page"; do
  [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is still there after the purge"
done
echo "The package installs, converts, remembers its settings for an ordinary user and uninstalls cleanly."
