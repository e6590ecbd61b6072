#!/usr/bin/env bash
# The check of shown texts reports exactly the sample calls marked "refused"
# and fails on them, so that it can fail where it must.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
samples=tests/boundary/shown-samples.txt
cd "$here/.."
expected=$(grep -n '// refused' "$samples" | cut -d: -f1 | sort -n | tr '\n' ' ')
status=0
report=$(bash tests/check-shown.sh --samples tests/boundary/shown-samples-exempt.txt "$samples") || status=$?
got=$(echo "$report" | grep -oE "^$samples:[0-9]+:" | cut -d: -f2 | sort -un | tr '\n' ' ')
if [ "$status" -eq 0 ] || [ "$expected" != "$got" ]; then
  echo "expected refusals on lines: $expected"
  echo "reported:"
  echo "$report"
  exit 1
fi
echo "shown-text samples ok"
