#!/usr/bin/env bash
# The demo command says, before its long first build, that the build is the
# long part and how many build steps remain; a run on a built tree says it
# rebuilds only what changed. The test command says what it does before its
# build too. The command runs on a copy of itself with
# stand-ins for the package step, cmake and ninja, so nothing is installed
# or built.
#
#   check-demo-steps.sh <source folder>
set -uo pipefail
source_dir=$1
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/root/scripts" "$work/root/tools/demo" "$work/bin" "$work/build"
cp "$source_dir/scripts/demo.sh" "$work/root/scripts/"
cp "$source_dir/tools/demo/varnhub.scenario" "$work/root/tools/demo/"
printf '#!/usr/bin/env bash\nexit 0\n' >"$work/root/scripts/install-deps.sh"
printf '#!/usr/bin/env bash\nexit 0\n' >"$work/bin/cmake"
# Ninja's list of the demo agent's build commands: seven of them.
printf '#!/usr/bin/env bash\nfor i in 1 2 3 4 5 6 7; do echo "c++ -c step$i.cpp"; done\n' >"$work/bin/ninja"
chmod +x "$work/bin/cmake" "$work/bin/ninja"

run() { PATH="$work/bin:$PATH" BUILD_DIR="$work/build" bash "$work/root/scripts/demo.sh" --home "$work/home" 2>&1; }

first=$(run)
grep -q '^== the first run builds the library and the demo agent (step 3), the long part: about [0-9]* minutes on two idle cores, [0-9]* on eight' <<<"$first" ||
  { echo "a first run does not say that its build is the long part: $(head -3 <<<"$first")"; status=1; }
grep -q '^== demo step 3/4: building the demo agent: all 7 build steps remain' <<<"$first" ||
  { echo "a first run does not count the build steps: $(grep 'step 3' <<<"$first")"; status=1; }
[ "$(grep -n 'the long part' <<<"$first" | head -1 | cut -d: -f1)" = 1 ] ||
  { echo "the long part is not told first"; status=1; }

# A built tree: the demo agent is there (here one that only exits).
printf '#!/usr/bin/env bash\nexit 0\n' >"$work/build/ora_demo_agent"
chmod +x "$work/build/ora_demo_agent"
again=$(run)
grep -q 'the first run builds' <<<"$again" && { echo "a later run says it is the first"; status=1; }
grep -q '^== demo step 3/4: building the demo agent: what changed since the last build, of its 7 steps' <<<"$again" ||
  { echo "a later run does not say it rebuilds what changed: $(grep 'step 3' <<<"$again")"; status=1; }
# The test command says what it does before its build prints anything, and
# that a first build is the long part.
cp "$source_dir/scripts/test.sh" "$source_dir/scripts/build.sh" "$work/root/scripts/"
printf '#!/usr/bin/env bash\necho "cmake $*"\n' >"$work/bin/cmake"
printf '#!/usr/bin/env bash\necho "ctest $*"\n' >"$work/bin/ctest"
chmod +x "$work/bin/ctest"
mkdir -p "$work/test-build"
tested=$(PATH="$work/bin:$PATH" BUILD_DIR="$work/test-build" bash "$work/root/scripts/test.sh" 2>&1)
grep -q '^== the first run builds everything (step 1), the long part: about [0-9]* minutes on two cores' <<<"$tested" ||
  { echo "a first test run does not say that its build is the long part: $(head -3 <<<"$tested")"; status=1; }
first_build=$(grep -n '^cmake ' <<<"$tested" | head -1 | cut -d: -f1)
told=$(grep -n '^== test step 1/2: building everything' <<<"$tested" | cut -d: -f1)
[ -n "$told" ] && [ -n "$first_build" ] && [ "$told" -lt "$first_build" ] ||
  { echo "the test command does not say what it does before its build: $(head -4 <<<"$tested")"; status=1; }
grep -q '^== test step 2/2: running every test' <<<"$tested" || { echo "the test command does not say it runs the tests"; status=1; }
[ $status -eq 0 ] && echo "demo steps ok"
exit $status
