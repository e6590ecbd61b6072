#!/usr/bin/env bash
# A row's goal catches what the row is there to catch: each row named here
# reads within its goal as built, and OVER when its own path does ten times
# its work (--slowed; a row of growth grows ten times worse), so that a goal
# moved to a figure that passes anything, or fails everything, fails here.
# These are the rows whose goals were set by what they catch rather than by
# a figure read once. A loaded machine adds time to either side of a ratio:
# each verdict gets a few runs, and the first that reads as expected settles
# it; a goal out of place reads wrong every time.
#
#   check-bench-goals.sh <ora_bench>
set -uo pipefail
bench=$1
tries=5
status=0

rows=(
  "agent: progress call with no update due vs empty call"
  "context restore: archive-file list ordering"
)

# The verdict (ok or OVER) of the one row `name` in a quick run with the
# further options given; the whole output when it shows no such row.
verdict() {
  local name=$1
  shift
  local out
  out=$(timeout 120 "$bench" --quick "$@" "$name" 2>&1)
  local line
  line=$(grep -F -- "$name" <<<"$out")
  if [ "$(grep -c . <<<"$line")" -ne 1 ] || ! grep -q '^summary: 1 rows' <<<"$out"; then
    echo "no single row: $out"
    return
  fi
  # The word after the goal's figure.
  awk '{ for (i = 1; i + 3 <= NF; ++i) if ($i == "goal" && $(i + 1) == "<=") { print $(i + 3); exit } }' <<<"$line"
}

for name in "${rows[@]}"; do
  for expected in "ok|" "OVER|--slowed"; do
    IFS='|' read -r want option <<<"$expected"
    seen=()
    for ((try = 1; try <= tries; ++try)); do
      # shellcheck disable=SC2086 # no option is one word less
      got=$(verdict "$name" $option)
      seen+=("$got")
      [ "$got" = "$want" ] && break
    done
    if [ "$got" != "$want" ]; then
      echo "$name${option:+ ($option)}: not $want in $tries runs: ${seen[*]}"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "bench goals ok"
exit $status
