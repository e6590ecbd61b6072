#!/usr/bin/env bash
# The check of printf-style calls reports exactly the sample lines marked
# "refused" and fails on them, so that it can fail where it must.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/.."
samples=tests/boundary/printf-call-samples.cpp
expected=$(grep -n '// refused' "$samples" | cut -d: -f1 | sort -n | tr '\n' ' ')
status=0
report=$(bash tests/check-printf-calls.sh --files "$samples") || status=$?
got=$(echo "$report" | grep -oE "^$samples:[0-9]+:" | cut -d: -f2 | sort -un | tr '\n' ' ')
if [ "$status" -eq 0 ] || [ "$expected" != "$got" ]; then
  echo "expected refusals on lines: $expected"
  echo "reported:"
  echo "$report"
  exit 1
fi
echo "printf-style call samples ok"
