#!/usr/bin/env bash
# Installs what Clipora needs, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/configure.sh build/release release
cmake --build build/release --target clipora -j"$(nproc)"
exec build/release/bin/clipora
