#!/usr/bin/env bash
# Builds the Debian package of Clipora: build/package/clipora_<version>_<arch>.deb. Install it
# with: sudo apt-get install ./build/package/clipora_*.deb
# The package links to the converters of this machine and its build check holds the bytes of
# exactly those builds, so build it on the machine (or the same distribution release, kept up
# to date alike) where it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# Packaging tools: dpkg-shlibdeps finds the packages of the libraries the program uses.
bash scripts/apt-install.sh dpkg-dev file

# Debian's hardening flags, as its own packages are built with.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
# Only the program is built; tests and benchmarks are not part of the package.
cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build build/package --target clipora -j"$(nproc)"
(cd build/package && cpack -G DEB)
ls build/package/clipora_*.deb
