#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
# clang and its runtime libraries build the sanitizer and libFuzzer configurations of CI;
# clang-format is CI's first check; ccache spares CI compiling the library twice; the checks
# read the compiler's own syntax tree through libclang's Python bindings.
packages=(g++ cmake ninja-build libgtest-dev libgmock-dev libboost-dev libxerces-c-dev binutils clang libclang-rt-dev
  clang-format ccache python3 python3-clang-14)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
