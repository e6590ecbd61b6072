#!/usr/bin/env bash
# Checks the shared library's dynamic symbol table: every line of
# boundary/exported.txt names an exported symbol, no line of
# boundary/internal.txt does. The library meets the platform at link time
# only through its declarations: it neither carries nor calls anything of the
# simulated server, and does not load that server's library.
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
while IFS= read -r hit; do
  echo "reaches the simulated server: $hit"; status=1
done < <(nm -D -C "$lib" | grep -E '[[:space:]]sim::' || true)
while IFS= read -r hit; do
  echo "loads the simulated server's library: $hit"; status=1
done < <(readelf -d "$lib" | grep -E 'NEEDED.*oraplatform_sim' || true)
[ $status -eq 0 ] && echo "boundary ok"
exit $status
