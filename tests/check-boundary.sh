#!/usr/bin/env bash
# Checks the shared library's dynamic symbol table: every line of
# boundary/exported.txt names an exported symbol, no line of
# boundary/internal.txt does.
set -euo pipefail
lib=$1
here=$(cd "$(dirname "$0")" && pwd)
symbols=$(nm -D -C --defined-only "$lib")
status=0
while IFS= read -r name; do
  [ -n "$name" ] || continue
  grep -qF -- "$name" <<<"$symbols" || { echo "not exported: $name"; status=1; }
done <"$here/boundary/exported.txt"
while IFS= read -r name; do
  [ -n "$name" ] || continue
  if grep -qF -- "$name" <<<"$symbols"; then echo "exported but internal: $name"; status=1; fi
done <"$here/boundary/internal.txt"
[ $status -eq 0 ] && echo "boundary ok"
exit $status
