#!/usr/bin/env bash
# check-run-paths.sh refuses exactly the ELF files whose run path holds an
# empty or a relative entry, each with its message, whether the linker wrote
# it as RPATH or as RUNPATH, in a library or a program, and passes those whose
# entries are all absolute or reached from $ORIGIN; it fails on a file it
# cannot read, on a folder that holds no ELF file and on one that is missing.
# The samples are linked here, out of the build folder that run_paths reads.
#   check-run-path-samples.sh <compiler>
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: check-run-path-samples.sh <compiler>"; exit 2; }
compiler=$1
here=$(cd "$(dirname "$0")" && pwd)
export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A run path, then what the check says of it: nothing for a good one.
samples=(
  '/usr/lib' ''
  '/usr/lib:/opt/lib' ''
  '$ORIGIN' ''
  '$ORIGIN/../lib' ''
  '${ORIGIN}' ''
  '${ORIGIN}/lib:/usr/lib' ''
  '' 'has an empty entry (the current folder)'
  ':/usr/lib' 'has an empty entry (the current folder)'
  '/usr/lib:' 'has an empty entry (the current folder)'
  '/usr/lib::/opt/lib' 'has an empty entry (the current folder)'
  'lib' 'has the relative entry "lib"'
  './lib' 'has the relative entry "./lib"'
  '/usr/lib:../lib' 'has the relative entry "../lib"'
  '$ORIGINAL/lib' 'has the relative entry "$ORIGINAL/lib"'
  '$LIB/x' 'has the relative entry "$LIB/x"'
)
# The linker's flag for each kind of entry.
declare -A tags=([RPATH]=--disable-new-dtags [RUNPATH]=--enable-new-dtags)

echo 'int Sample() { return 1; }' >"$work/sample.cpp"
echo 'int main() { return 0; }' >"$work/main.cpp"
"$compiler" -fPIC -c -o "$work/sample.o" "$work/sample.cpp"
"$compiler" -c -o "$work/main.o" "$work/main.cpp"
mkdir -p "$work/all" "$work/good"
"$compiler" -o "$work/good/none" "$work/main.o"

status=0
declare -A expected
for ((i = 0; i < ${#samples[@]}; i += 2)); do
  path=${samples[i]}
  said=${samples[i + 1]}
  for kind in RPATH RUNPATH; do
    # Each run path in a library; the first bad and the first good in a
    # program too.
    files=("lib$((i / 2))-$kind.so")
    if [ $i -eq 0 ] || [ "$path" = lib ]; then
      files+=("program$((i / 2))-$kind")
    fi
    for file in "${files[@]}"; do
      # -Xlinker, not -Wl: a driver drops an empty element of -Wl's list.
      if [[ $file == *.so ]]; then
        "$compiler" -shared -o "$work/all/$file" "$work/sample.o" -Xlinker -rpath -Xlinker "$path" "-Wl,${tags[$kind]}"
      else
        "$compiler" -o "$work/all/$file" "$work/main.o" -Xlinker -rpath -Xlinker "$path" "-Wl,${tags[$kind]}"
      fi
      if ! readelf -d "$work/all/$file" | grep -qF "($kind)"; then
        echo "the linker wrote no $kind for $file [$path]"; status=1
      fi
      if [ -n "$said" ]; then
        expected[$file]="$kind [$path] $said"
      else
        cp "$work/all/$file" "$work/good/$file"
      fi
    done
  done
done

# Each bad file alone, so that each refusal shows in the exit status too.
for file in "${!expected[@]}"; do
  mkdir -p "$work/one/$file"
  cp "$work/all/$file" "$work/one/$file/"
  if report=$(bash "$here/check-run-paths.sh" "$work/one/$file"); then
    echo "the check passes $file, which it must refuse: $report"; status=1
  elif [ "$report" != "$work/one/$file/$file: ${expected[$file]}" ]; then
    echo "the check refuses $file not as it must (${expected[$file]}):"; echo "$report"; status=1
  fi
done
if ! report=$(bash "$here/check-run-paths.sh" "$work/good"); then
  echo "the check refuses good run paths:"; echo "$report"; status=1
fi

# A file the check cannot read, and folders with nothing to read.
mkdir -p "$work/broken" "$work/none"
printf '\177ELF broken' >"$work/broken/program"
echo 'not a program' >"$work/none/notes.txt"
for sample in "broken|cannot read $work/broken/program" "none|no ELF file in $work/none" "missing|no folder $work/missing"; do
  folder=${sample%%|*}
  said=${sample#*|}
  if report=$(bash "$here/check-run-paths.sh" "$work/$folder"); then
    echo "the check passes $folder: $report"; status=1
  elif ! grep -qxF "$said" <<<"$report"; then
    echo "the check fails $folder without \"$said\": $report"; status=1
  fi
done
[ $status -eq 0 ] && echo "run-path samples refused as they must, good ones passed"
exit $status
