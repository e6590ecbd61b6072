#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, saying each step as
# it starts it: a first build takes minutes before ninja prints anything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
steps=2
step() { echo "== test step $1/$steps: $2 =="; }

# The build is the long part while much of what it compiles remains (a first
# run, or one after the demo configured and built its part: the test batches,
# the heaviest, are left); README.md gives its time.
source "$root/scripts/build-steps.sh"
read -r remaining total left work < <(build_steps "$build_dir") || true
if [ -z "${remaining:-}" ]; then
  echo "== the first run builds everything (step 1), the long part: about 8 minutes on two cores, 11 for the whole command;" \
    "later runs rebuild only what changed =="
elif long_part_remains "$left" "$work"; then
  echo "== $remaining of the $total build steps remain (step 1), $((left * 100 / work))% of what it compiles, the long part:" \
    "a whole build takes about 8 minutes on two cores; later runs rebuild only what changed =="
fi
step 1 "building everything into $build_dir (the Debian packages the build needs, configuring, then ninja's [done/total] count)"
BUILD_DIR=$build_dir bash "$root/scripts/build.sh"
step 2 "running every test through CTest in $build_dir"
cd "$build_dir"
ctest --output-on-failure -j"$(nproc)"
