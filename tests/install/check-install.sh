#!/usr/bin/env bash
# Installs the built library into a private prefix, says what the package
# ships (its libraries and the platform implementation its config names),
# then configures, builds and runs a small agent executable that finds it with
# find_package(oradbagent) and reads what the library hands it. Works for
# either implementation the build names:
# the stand-ins, or library files (which the package must then carry).
set -euo pipefail
build_dir=$1
consumer_src=$2
sanitized=${3:-0}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
status=0

named=$(sed -n 's/^ORA_PLATFORM_IMPLEMENTATION:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
[ -n "$named" ] || { echo "no ORA_PLATFORM_IMPLEMENTATION in $build_dir"; exit 1; }
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
shipped=$(find "$prefix" -name '*.so*' \( -type f -o -type l \) -printf '%f\n' | sort | tr '\n' ' ')
echo "shipped: $shipped"

# The libraries the package must carry, by the names a consumer links.
expected=(liboradbagent.so)
if [ "$named" = oraplatform_standins ]; then
  # The stand-ins come with the simulated server they load.
  expected+=(liboraplatform_standins.so liboraplatform_sim.so)
else
  IFS=';' read -r -a files <<<"$named"
  for file in "${files[@]}"; do expected+=("${file##*/}"); done
fi
for lib in "${expected[@]}"; do
  found=$(find "$prefix" -name "$lib" | head -1)
  if [ -z "$found" ] || [ ! -e "$found" ]; then
    echo "not shipped: $lib"; status=1
  fi
done
# Neither the stand-ins' nor the simulated server's own headers are installed.
while IFS= read -r dir; do
  echo "machinery headers installed: ${dir#"$prefix/"}"; status=1
done < <(find "$prefix" -type d \( -name sim -o -name standin \))

flags=()
if [ "$sanitized" = 1 ]; then
  flags+=(-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined)
fi
configured=$(cmake -S "$consumer_src" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" "${flags[@]}")
implementation=$(sed -n 's/^-- oradbagent platform implementation: //p' <<<"$configured")
echo "platform implementation: $implementation"
if [ "$named" = oraplatform_standins ]; then
  [ "$implementation" = oraplatform_standins ] || { echo "the package names no stand-ins"; status=1; }
else
  # The config names the package's own copies of the named files.
  IFS=';' read -r -a named_files <<<"$named"
  IFS=';' read -r -a package_files <<<"$implementation"
  [ ${#package_files[@]} -eq ${#named_files[@]} ] || { echo "the package names other libraries"; status=1; }
  for i in "${!package_files[@]}"; do
    file=${package_files[$i]}
    if [[ $file != "$prefix"/* || ${file##*/} != "${named_files[$i]##*/}" ]]; then
      echo "the package names a library it does not carry: $file"; status=1
    fi
  done
fi
cmake --build "$work/build" >/dev/null
out=$(ORA_SYSTEM_TEMP_DIR="$work" "$work/build/consumer_agent")
echo "$out"
# The agent's first error, and the Oracle properties its context hands out.
[ "$out" = "consumer agent: first.
consumer agent: SID ORCL, Oracle home /u01/app/oracle, mode UNKNOWN" ] || status=1

# Whatever the package carries is loaded from the package, nothing from where
# the build found it.
while IFS= read -r line; do
  name=$(awk '{print $1}' <<<"$line")
  path=$(awk '{print $3}' <<<"$line")
  [ -n "$(find "$prefix" -name "$name" -print -quit)" ] || continue
  [[ $path == "$prefix"/* ]] || { echo "loaded from outside the package: $name => $path"; status=1; }
done < <(ldd "$work/build/consumer_agent" | grep '=>')
while IFS= read -r line; do
  echo "not found: $line"; status=1
done < <(ldd "$work/build/consumer_agent" | grep 'not found' || true)
exit $status
