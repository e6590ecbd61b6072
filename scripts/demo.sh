#!/usr/bin/env bash
# Installs what is missing, builds the demo agent and runs its jobs against the
# simulated Varnhub server of tools/demo/varnhub.scenario, printing what each
# job reports. Exits non-zero when a job fails.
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
exit $status
