#!/usr/bin/env bash
# Installs the Debian packages Clipora builds, runs and tests with. Safe to run again.
set -euo pipefail
# yt-dlp: downloads the watch pages that hold none of the old markers. curl: the download
# benchmark measures the client against it. xvfb, xdotool, x11-utils: the desktop tests run the
# real program on a display of their own. dosfstools, fusefat, fuse: the tests make a small FAT
# volume (a PSP's Memory Stick) and mount it in user space, since the kernel has no vfat driver.
packages=(cmake g++ make qt6-base-dev libcurl4-openssl-dev libgtest-dev ffmpeg mencoder fonts-wine yt-dlp
          curl xvfb xdotool x11-utils dosfstools fusefat fuse)
exec bash "$(dirname "$0")/apt-install.sh" "${packages[@]}"
