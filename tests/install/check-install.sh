#!/usr/bin/env bash
# Installs the built library into a private prefix, says what the package
# ships (its libraries and the platform implementation its config names),
# then configures, builds and runs a small agent executable that finds it with
# find_package(oradbagent).
set -euo pipefail
build_dir=$1
consumer_src=$2
sanitized=${3:-0}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
shipped=$(find "$work/prefix" -name '*.so.*.*' -printf '%f\n' | sort | tr '\n' ' ')
echo "shipped: $shipped"
# The stand-ins come with the simulated server they read; neither's own
# headers are installed, only the declarations.
for lib in liboradbagent liboraplatform_standins liboraplatform_sim; do
  [[ " $shipped" == *" $lib.so."* ]] || { echo "not shipped: $lib"; status=1; }
done
while IFS= read -r dir; do
  echo "machinery headers installed: ${dir#"$work/prefix/"}"; status=1
done < <(find "$work/prefix" -type d \( -name sim -o -name standin \))

flags=()
if [ "$sanitized" = 1 ]; then
  flags+=(-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined)
fi
configured=$(cmake -S "$consumer_src" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" "${flags[@]}")
implementation=$(sed -n 's/^-- oradbagent platform implementation: //p' <<<"$configured")
echo "platform implementation: $implementation"
[ "$implementation" = oraplatform_standins ] || { echo "the package names no stand-ins"; status=1; }
cmake --build "$work/build" >/dev/null
out=$(ORA_SYSTEM_TEMP_DIR="$work" "$work/build/consumer_agent")
echo "$out"
[ "$out" = "consumer agent: first." ] || status=1
exit $status
