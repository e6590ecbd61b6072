#!/usr/bin/env bash
# Sourced by demo.sh and test.sh: how much of a build remains, so that each
# says "the long part" while much of it does, not only before the first run.
#
#   build_steps <build folder> [target]
#
# prints "<remaining> <total> <remaining work> <total work>": the build steps
# of the target (default: all) that ninja would run now and all the target
# has, then what they compile: each compile step counts the sources it
# compiles, a unity batch of the test binaries (unity_N_cxx.cxx) as many as
# it includes, and a link counts nothing. The steps alone mislead: once the
# demo built its part, two fifths of the steps remain but half of the
# compiling, most of it in the test batches. Nothing when the folder holds no
# configured build. Ninja's dry run first rebuilds its manifest, which the
# check of the source folders always marks stale, and stops there: it reads
# a copy of the manifest, which nothing marks stale.
build_steps() {
  local dir=$1 target=${2:-all} copy remaining total
  [ -f "$dir/build.ninja" ] || return 0
  copy=$(mktemp "${TMPDIR:-/tmp}/build-steps.XXXXXX")
  cp "$dir/build.ninja" "$copy"
  (cd "$dir" && ninja -f "$copy" -n -v "$target") 2>/dev/null | grep '^\[' | sed 's/^\[[0-9]*\/[0-9]*\] //' >"$copy.left" || true
  (cd "$dir" && ninja -f "$copy" -t commands "$target") >"$copy.all" 2>/dev/null || true
  remaining=$(wc -l <"$copy.left")
  total=$(wc -l <"$copy.all")
  echo "$remaining $total $(compile_work "$dir" <"$copy.left") $(compile_work "$dir" <"$copy.all")"
  rm -f "$copy" "$copy.left" "$copy.all"
}

# What the build commands on stdin compile, counted as above; a unity batch's
# source is read from the build folder, as ninja runs the command there.
compile_work() {
  local dir=$1 line source work=0 files
  while IFS= read -r line; do
    case " $line " in *" -c "*) ;; *) continue ;; esac
    source=${line##* -c }
    source=${source%% *}
    files=1
    case $source in
      *unity_*_cxx.cxx)
        files=$( (cd "$dir" && grep -c '^#include' "$source") 2>/dev/null) || true
        [ "${files:-0}" -gt 0 ] || files=1
        ;;
    esac
    work=$((work + files))
  done
  echo "$work"
}

# Whether the long part of a build remains: a third of what it compiles or
# more (after the demo built its part, the test build's half does).
long_part_remains() { [ $(($1 * 3)) -ge "$2" ] && [ "$1" -gt 0 ]; }
