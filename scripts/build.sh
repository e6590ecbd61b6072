#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default build); ORA_SANITIZE=ON adds ASan
# and UBSan, ORA_WERROR=ON makes warnings errors, ORA_BUILD_TYPE picks the CMake
# build type (default RelWithDebInfo).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build_dir" -G Ninja -DORA_SANITIZE="${ORA_SANITIZE:-OFF}" \
    -DORA_WERROR="${ORA_WERROR:-OFF}" -DCMAKE_BUILD_TYPE="${ORA_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
