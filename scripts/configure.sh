#!/usr/bin/env bash
# Configures a build folder of Clipora: scripts/configure.sh FOLDER [KIND] [CMAKE-OPTIONS...]
#   KIND: release (the default) builds as Debian builds its packages, with its hardening flags and
#         debugging information (stripped from the package), so the tests and the package are made
#         from the very same objects; sanitize and fuzz are the hardening builds.
# Ninja is the generator wherever it is installed; a folder made earlier with another generator
# keeps its own.
set -euo pipefail
cd "$(dirname "$0")/.."
folder="$1"
kind="${2:-release}"
shift $(( $# >= 2 ? 2 : 1 ))
command -v ninja >/dev/null && export CMAKE_GENERATOR=Ninja
# dpkg-buildflags gives Debian's flags.
bash scripts/apt-install.sh dpkg-dev
case "$kind" in
  release)
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    # Installing (the package) takes the program as it is built, not every target of the folder.
    cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "$@" >/dev/null ;;
  sanitize)
    cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Debug -DCLIPORA_SANITIZE=ON "$@" >/dev/null ;;
  fuzz)
    cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCLIPORA_FUZZ=ON "$@" >/dev/null ;;
  *) echo "usage: $0 FOLDER [release|sanitize|fuzz] [CMAKE-OPTIONS...]" >&2; exit 2 ;;
esac
