#!/usr/bin/env bash
# Every scenario the format's README shows (a fenced block marked
# "scenario") runs as written: the block is written to a file, and the job
# its first line names ("# job: <name> [--legacy]") runs on the built demo
# agent and succeeds with no first error. The README and this check cannot
# drift apart: the blocks are taken from the README itself.
#
#   check-format-scenarios.sh <demo agent> <format README>
set -uo pipefail
demo=$1
readme=$2
# A job of the demo ends in seconds; a hang fails the check instead.
job_seconds=120
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v dir="$work" '
  /^```scenario$/ { n++; file = sprintf("%s/readme-%d.scenario", dir, n); inside = 1; next }
  /^```/ && inside { inside = 0; close(file); next }
  inside { print > file }' "$readme"

ran=0
for file in "$work"/readme-*.scenario; do
  [ -e "$file" ] || break
  first=$(head -1 "$file")
  case $first in
    '# job: '*) read -ra job <<<"${first#'# job: '}" ;;
    *) echo "$(basename "$file"): the block does not start with \"# job: <name>\": [$first]"; status=1; continue ;;
  esac
  out=$(timeout "$job_seconds" "$demo" "$file" "${job[@]}" 2>&1)
  rc=$?
  if [ $rc -ne 0 ] || ! grep -qx '  first error: (none)' <<<"$out"; then
    echo "the README's scenario of job [${job[*]}] exited $rc:"
    grep -v '^      >' <<<"$out" | tail -8
    status=1
  fi
  ran=$((ran + 1))
done
# The jobs the README promises a scenario for.
for want in backup logs-backup restore catalog-restore legacy-backup rac-backup; do
  grep -q "^# job: $want\( \|$\)" "$work"/readme-*.scenario 2>/dev/null ||
    { echo "the README shows no scenario of job $want"; status=1; }
done
[ $status -eq 0 ] && echo "format README scenarios ok ($ran run)"
exit $status
