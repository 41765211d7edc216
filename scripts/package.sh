#!/usr/bin/env bash
# Builds the Debian package of Clipora: build/package/clipora_<version>_<arch>.deb. Install it
# with: sudo apt-get install ./build/package/clipora_*.deb
#   scripts/package.sh [BUILD-FOLDER]   (default build/package; the test run packs its own build)
# The package links to the converters of this machine and its build check holds the bytes of
# exactly those builds, so build it on the machine (or the same distribution release, kept up
# to date alike) where it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build="${1:-build/package}"
# Packaging tools: dpkg-shlibdeps finds the packages of the libraries the program uses.
bash scripts/apt-install.sh dpkg-dev file

# Debian's hardening flags, as its own packages are built with (scripts/configure.sh).
bash scripts/configure.sh "$build" release
cmake --build "$build" --target clipora -j"$(nproc)"
(cd "$build" && rm -f clipora_*.deb && cpack -G DEB)
ls "$build"/clipora_*.deb
