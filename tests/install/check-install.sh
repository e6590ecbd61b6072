#!/usr/bin/env bash
# Installs the built library into a private prefix, then configures, builds
# and runs a small agent executable that finds it with find_package(oradbagent).
set -euo pipefail
build_dir=$1
consumer_src=$2
sanitized=${3:-0}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
flags=()
if [ "$sanitized" = 1 ]; then
  flags+=(-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined)
fi
cmake -S "$consumer_src" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" "${flags[@]}" >/dev/null
cmake --build "$work/build" >/dev/null
out=$(ORA_SYSTEM_TEMP_DIR="$work" "$work/build/consumer_agent")
echo "$out"
[ "$out" = "consumer agent: first." ]
