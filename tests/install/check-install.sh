#!/usr/bin/env bash
# Installs the built library into a private prefix, says what the package
# ships (its libraries and the platform implementation its config names),
# then configures, builds and runs a small agent executable that finds it with
# find_package(oradbagent) and reads what the library hands it. Works for
# either implementation the build names: the stand-ins, or library files
# (which the package must then carry, each with its soname and plain name),
# and no installed file's run path names a folder relative to where it runs.
# Then a package installed without one of its components, or without a
# platform library's soname link, the agent library's own soname link or
# plain name or the host library's soname link, is refused by its config in
# words that name it, and so is one
# where a library it needs of the system cannot be found (Boost, and the XML
# library for the stand-ins).
set -euo pipefail
build_dir=$1
consumer_src=$2
sanitized=${3:-0}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
status=0

cached() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
named=$(cached ORA_PLATFORM_IMPLEMENTATION)
[ -n "$named" ] || { echo "no ORA_PLATFORM_IMPLEMENTATION in $build_dir"; exit 1; }
libdir=$(cached CMAKE_INSTALL_LIBDIR)
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
shipped=$(find "$prefix" -name '*.so*' \( -type f -o -type l \) -printf '%f\n' | sort | tr '\n' ' ')
echo "shipped: $shipped"

soname_of() { readelf -d "$1" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p'; }
# The names a package library must be there by, each a link to (or the very)
# file it was installed as: "<file> <name>" lines.
expected=()
if [ "$named" = oraplatform_standins ]; then
  # The stand-ins come with the simulated server they load.
  component=standins
  for lib in liboraplatform_standins liboraplatform_sim; do
    for name in "$lib.so" "$lib.so.1"; do expected+=("$lib.so $name"); done
  done
else
  component=platform
  IFS=';' read -r -a files <<<"$named"
  for file in "${files[@]}"; do
    name=${file##*/}
    real=$(readlink -f "$file")
    for also in "$name" "${real##*/}" "$(soname_of "$file")" "$(sed -E 's/^(.*\.so)\..*$/\1/' <<<"$name")"; do
      [ -n "$also" ] && expected+=("$name $also")
    done
  done
fi
# The agent library and the host library it needs.
for lib in liboradbagent liborahost; do
  [ -e "$prefix/$libdir/$lib.so" ] || { echo "not shipped: $lib.so"; status=1; }
done
for pair in "${expected[@]}"; do
  read -r file name <<<"$pair"
  if [ ! -e "$prefix/$libdir/$name" ]; then
    echo "not shipped: $name"; status=1
  elif [ "$(readlink -f "$prefix/$libdir/$name")" != "$(readlink -f "$prefix/$libdir/$file")" ]; then
    echo "shipped as another file: $name"; status=1
  fi
done
# The installed copies' run paths name no folder relative to where they run.
python3 "$(dirname "$0")/../checks/check.py" run_paths --folder "$prefix" || status=1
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

# A package short of a part is refused by its config, naming what is missing:
# "<components installed>|<file removed after installing>|<what the refusal says>".
core_soname=$(soname_of "$prefix/$libdir/liboradbagent.so")
host_soname=$(soname_of "$prefix/$libdir/liborahost.so")
first=${expected[0]}
soname_link=${first#* }
for pair in "${expected[@]}"; do
  read -r file name <<<"$pair"
  if [ "$name" = "$(soname_of "$prefix/$libdir/$file")" ]; then soname_link=$name; break; fi
done
cases=(
  "Unspecified headers||the package lacks its install component \"$component\""
  "Unspecified $component||the package lacks its install component \"headers\""
  "Unspecified headers $component|$libdir/$soname_link|component \"$component\": $work/short/$libdir/$soname_link is missing"
  "Unspecified headers $component|$libdir/$core_soname|component \"Unspecified\": $work/short/$libdir/$core_soname is missing"
  "Unspecified headers $component|$libdir/liboradbagent.so|component \"Unspecified\": $work/short/$libdir/liboradbagent.so is missing"
  "Unspecified headers $component|$libdir/$host_soname|component \"Unspecified\": $work/short/$libdir/$host_soname is missing"
)
for case in "${cases[@]}"; do
  IFS='|' read -r components removed says <<<"$case"
  rm -rf "$work/short" "$work/short-build"
  for part in $components; do
    cmake --install "$build_dir" --prefix "$work/short" --component "$part" >/dev/null
  done
  [ -z "$removed" ] || rm "$work/short/$removed"
  if refusal=$(cmake -S "$consumer_src" -B "$work/short-build" -G Ninja -DCMAKE_PREFIX_PATH="$work/short" 2>&1); then
    echo "accepted a package of [$components] less [$removed]"; status=1
  elif ! grep -qF -- "$says" <<<"$(tr -s ' \n' ' ' <<<"$refusal")"; then
    printf 'refused a package of [%s] less [%s] without saying: %s\n%s\n' "$components" "$removed" "$says" "$refusal"
    status=1
  fi
done
# What the package's libraries need of the system is found by its config,
# which names what it misses: Boost for every package, the XML library for
# the stand-ins, which a package of named files does not ask for. A find
# module of the consumer's that finds nothing stands for a system without it.
xml_refused=0
[ "$named" = oraplatform_standins ] && xml_refused=1
for missing in "Boost 1" "XercesC $xml_refused"; do
  read -r package refused <<<"$missing"
  rm -rf "$work/short-build" "$work/missing"
  mkdir -p "$work/missing"
  echo "set(${package}_FOUND FALSE)" >"$work/missing/Find$package.cmake"
  if refusal=$(cmake -S "$consumer_src" -B "$work/short-build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_MODULE_PATH="$work/missing" 2>&1); then
    [ "$refused" = 1 ] && { echo "accepted the package where $package cannot be found"; status=1; }
  elif [ "$refused" = 0 ]; then
    printf 'refused the package where %s cannot be found, which it does not need:\n%s\n' "$package" "$refusal"
    status=1
  elif ! grep -qF -- "dependency $package could not be found" <<<"$(tr -s ' \n' ' ' <<<"$refusal")"; then
    printf 'refused the package where %s cannot be found without naming it:\n%s\n' "$package" "$refusal"
    status=1
  fi
done
[ $status -eq 0 ] && echo "package ok"
exit $status
