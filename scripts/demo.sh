#!/usr/bin/env bash
# Installs what is missing, builds the demo agent and runs its jobs against the
# simulated Varnhub server of tools/demo/varnhub.scenario, printing what each
# job reports; then a backup through the older agent (--legacy) on the same
# scenario. Exits non-zero when a job fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
scenario=$root/tools/demo/varnhub.scenario
jobs=(backup restore)

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target ora_demo_agent >/dev/null

status=0
for job in "${jobs[@]}"; do
  "$build_dir/ora_demo_agent" "$scenario" "$job" || { status=$?; echo "== $job job failed (exit $status) =="; break; }
  echo
done
if [ $status -eq 0 ]; then
  "$build_dir/ora_demo_agent" "$scenario" legacy-backup --legacy || { status=$?; echo "== legacy-backup job failed (exit $status) =="; }
fi
exit $status
