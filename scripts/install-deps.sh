#!/usr/bin/env bash
# Installs the Debian packages Clipora builds, runs and tests with. Safe to run again.
set -euo pipefail
# yt-dlp: downloads the watch pages that hold none of the old markers. curl: the download
# benchmark measures the client against it. xvfb, xdotool, x11-utils: the desktop tests run the
# real program on a display of their own. dbus: the notification test runs a session bus of its own.
# libarchive-dev unpacks a fetched deno; gnupg (gpg) turns yt-dlp's release key into the keyring at
# build time and signs the tests' own releases; gpgv checks a fetched yt-dlp's signature; python3
# runs that yt-dlp. dosfstools, fusefat, fuse: the tests make a small FAT volume (a PSP's Memory
# Stick) and mount it in user space, since the kernel has no vfat driver. ninja-build: the
# builds' generator; dpkg-dev gives Debian's build flags, with which the tests' build is made
# as the package's is. fonts-dejavu-core: libass draws subtitles into the picture with a font
# that has the letters of most scripts. libicu-dev: ICU's transliteration writes a title's letters in
# ASCII for a volume that refuses every other. libavformat-dev, libavcodec-dev, libavutil-dev
# and pkg-config build clipora-probe, the prober that stays running for every source a job asks about.
packages=(cmake g++ make ninja-build dpkg-dev fonts-dejavu-core qt6-base-dev libcurl4-openssl-dev libgtest-dev libarchive-dev libicu-dev libavformat-dev libavcodec-dev libavutil-dev pkg-config ffmpeg mencoder fonts-wine
          yt-dlp gnupg gpgv python3 curl xvfb xdotool x11-utils dbus dosfstools fusefat fuse)
exec bash "$(dirname "$0")/apt-install.sh" "${packages[@]}"
