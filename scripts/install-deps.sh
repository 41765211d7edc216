#!/usr/bin/env bash
# Installs the Debian packages Clipora builds, runs and tests with. Safe to run again.
set -euo pipefail
# yt-dlp: downloads the watch pages that hold none of the old markers. curl: the download
# benchmark measures the client against it. xvfb, xdotool, x11-utils: the desktop tests run the
# real program on a display of their own.
packages=(cmake g++ make qt6-base-dev libcurl4-openssl-dev libgtest-dev ffmpeg mencoder fonts-wine yt-dlp
          curl xvfb xdotool x11-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
