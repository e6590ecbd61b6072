#!/usr/bin/env bash
# Sourced by demo.sh and test.sh: how much of a build remains, so that each
# says "the long part" while most of it does, not only before the first run.
#
#   build_steps <build folder> [target]
#
# prints "<remaining> <total>": the build steps of the target (default: all)
# that ninja would run now, and all the target has; nothing when the folder
# holds no configured build. Ninja's dry run first rebuilds its manifest,
# which the check of the source folders always marks stale, and stops there:
# it reads a copy of the manifest, which nothing marks stale.
build_steps() {
  local dir=$1 target=${2:-all} copy remaining total
  [ -f "$dir/build.ninja" ] || return 0
  copy=$(mktemp "${TMPDIR:-/tmp}/build-steps.XXXXXX")
  cp "$dir/build.ninja" "$copy"
  remaining=$( (cd "$dir" && ninja -f "$copy" -n "$target") 2>/dev/null | grep -c '^\[' || true)
  total=$( (cd "$dir" && ninja -f "$copy" -t commands "$target") 2>/dev/null | wc -l || true)
  rm -f "$copy"
  echo "$remaining $total"
}

# Whether most of a build remains: more than half of its steps.
most_remains() { [ $(($1 * 2)) -gt "$2" ]; }
