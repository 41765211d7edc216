#!/usr/bin/env bash
# Installs what Clipora needs, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target clipora -j"$(nproc)"
exec build/release/bin/clipora
