#!/usr/bin/env bash
# Installs what is missing, builds the demo agent and runs its jobs against the
# simulated Varnhub server of tools/demo/varnhub.scenario, printing what each
# job reports; then a backup through the older agent (--legacy) on the same
# scenario. Exits non-zero when a step fails.
#
#   bash scripts/demo.sh
#   bash scripts/demo.sh --home /root/demo-home
#
# The jobs share one client installation: the --home folder (kept as it is
# from one run to the next), else $BUILD_DIR/demo-home, made afresh on each run. Their
# debug lines are appended to demo.log in it; ORA_DEBUG_STDERR=1 also shows
# them on stderr.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
scenario=$root/tools/demo/varnhub.scenario
jobs=(backup restore)
steps=4

usage() {
  echo "usage: bash scripts/demo.sh [--home <folder>]" >&2
  exit 2
}
home=
while [ $# -gt 0 ]; do
  case $1 in
    --home)
      [ -z "$home" ] || { echo "demo: --home is given twice" >&2; usage; }
      [ $# -ge 2 ] && [ -n "$2" ] || { echo "demo: --home needs a folder" >&2; usage; }
      case $2 in -*) echo "demo: --home needs a folder, not $2" >&2; usage ;; esac
      home=$2
      shift 2
      ;;
    *) echo "demo: unknown option $(printf '%q' "$1")" >&2; usage ;;
  esac
done

step() { echo "== demo step $1/$steps: $2 =="; }

# The build is the long part while much of what the demo agent compiles
# remains (a first run, or one after a configure alone); README.md gives its
# time, measured as the hint says it.
source "$root/scripts/build-steps.sh"
read -r remaining total left work < <(build_steps "$build_dir" ora_demo_agent) || true
if [ -z "${remaining:-}" ]; then
  echo "== the first run builds the library and the demo agent (step 3), the long part:" \
    "about 4.5 minutes on two cores of a busy machine; later runs rebuild only what changed =="
elif long_part_remains "$left" "$work"; then
  echo "== $remaining of the demo agent's $total build steps remain (step 3), the long part: a whole build takes" \
    "about 4.5 minutes on two cores of a busy machine; later runs rebuild only what changed =="
fi
step 1 "the Debian packages the build needs (scripts/install-deps.sh)"
bash "$root/scripts/install-deps.sh"
step 2 "configuring the build in $build_dir"
cmake -S "$root" -B "$build_dir" -G Ninja >/dev/null
read -r remaining total left work < <(build_steps "$build_dir" ora_demo_agent)
if [ "$remaining" -eq "$total" ]; then
  step 3 "building the demo agent: all $total build steps remain, the long part (ninja counts them as [done/total])"
elif long_part_remains "$left" "$work"; then
  step 3 "building the demo agent: $remaining of its $total build steps remain, the long part (ninja counts them as [done/total])"
else
  step 3 "building the demo agent: what changed since the last build, $remaining of its $total steps (ninja counts them as [done/total])"
fi
cmake --build "$build_dir" -j"$(nproc)" --target ora_demo_agent

if [ -z "$home" ]; then
  home=$build_dir/demo-home
  rm -rf "$home"
fi
step 4 "running the jobs of $scenario"
echo
status=0
for job in "${jobs[@]}"; do
  "$build_dir/ora_demo_agent" "$scenario" "$job" --home "$home" || { status=$?; echo "== $job job failed (exit $status) =="; break; }
  echo
done
if [ $status -eq 0 ]; then
  "$build_dir/ora_demo_agent" "$scenario" legacy-backup --legacy --home "$home" ||
    { status=$?; echo "== legacy-backup job failed (exit $status) =="; }
fi
if [ -f "$home/demo.log" ]; then
  echo
  echo "== the jobs' debug lines: $(cd "$home" && pwd)/demo.log =="
fi
exit $status
