#!/usr/bin/env bash
# A test binary compiles its area's files in unity batches (tests/README.md),
# so a name a test file keeps to itself (in its anonymous namespace, or
# static) must be its own within the area: two files with one such name fail
# to build once the batches put them together, which may happen in files
# nobody touched. Refuses every such name, naming both files. A function
# counts with its parameter types, as overloads of one name do not clash; an
# alias may be declared again for what it already names.
#   check-test-names.sh [<tests folder>]
set -euo pipefail
tests=${1:-$(cd "$(dirname "$0")" && pwd)}
cd "$tests"
status=0
# The areas as tests/CMakeLists.txt builds them; platform/ leaves out net/.
for area in harness host platform platform/net common context contexts job agentshared agent legacy tools; do
  [ -d "$area" ] || continue
  files=$(find "$area" -name '*.cpp' | { if [ "$area" = platform ]; then grep -v '^platform/net/'; else cat; fi; } | sort)
  [ -n "$files" ] || continue
  # shellcheck disable=SC2086
  clashes=$(awk -f "$tests/file-local-names.awk" $files | LC_ALL=C sort -u | awk -F'\t' '
    $1 == key && $2 != file && !($3 != "" && $3 == target) { print "  " $1 ": " file " and " $2 }
    { key = $1; file = $2; target = $3 }')
  if [ -n "$clashes" ]; then
    printf 'tests/%s: file-local names defined in two files of one unity build:\n%s\n' "$area" "$clashes"
    status=1
  fi
done
[ $status -eq 0 ] && echo "test file-local names ok"
exit $status
