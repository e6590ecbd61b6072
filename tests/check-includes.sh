#!/usr/bin/env bash
# Keeps the seam plain:
# - the core includes only the platform's declaration headers, never the
#   simulated server (sim/) nor a stand-in's machinery (standin/);
# - call names are made only in platform/sim/CallNames.h, so every other file
#   names a call through its constant.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
status=0
core=(common context contexts job agent legacy)
existing=()
for dir in "${core[@]}"; do
  [ -d "$dir" ] && existing+=("$dir")
done
if [ ${#existing[@]} -gt 0 ]; then
  while IFS= read -r hit; do
    echo "core includes stand-in machinery: $hit"; status=1
  done < <(grep -rnE '#include *"(sim/|[A-Za-z0-9_]+/standin/)' --include='*.cpp' --include='*.h' "${existing[@]}" || true)
fi
while IFS= read -r hit; do
  echo "call name made outside sim/CallNames.h: $hit"; status=1
done < <(grep -rnE '\bCallName( +[A-Za-z_][A-Za-z0-9_]*)? *[({] *"|SIM_(FREE_)?CALL\(' --include='*.cpp' --include='*.h' \
           common context contexts job agent legacy platform tests bench tools 2>/dev/null \
         | grep -v '^platform/sim/CallNames.h:' || true)
[ $status -eq 0 ] && echo "includes ok"
exit $status
