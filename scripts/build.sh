#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default build); ORA_SANITIZE=ON adds ASan and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build_dir" -G Ninja -DORA_SANITIZE="${ORA_SANITIZE:-OFF}" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
