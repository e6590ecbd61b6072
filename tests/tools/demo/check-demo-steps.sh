#!/usr/bin/env bash
# The demo command says, before its build, that the build is the long part
# while most of its steps remain (a first run, or a configured build that
# has not run) and how many remain; a run on a built tree says it rebuilds
# only what changed. The test command says what it does before its build
# too, and that the build is the long part on the same terms. The commands
# run on copies of themselves with stand-ins for the package step, cmake and
# ninja, so nothing is installed or built.
#
#   check-demo-steps.sh <source folder>
set -uo pipefail
source_dir=$1
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/root/scripts" "$work/root/tools/demo" "$work/bin" "$work/build"
cp "$source_dir/scripts/demo.sh" "$source_dir/scripts/build-steps.sh" "$work/root/scripts/"
cp "$source_dir/tools/demo/varnhub.scenario" "$work/root/tools/demo/"
printf '#!/usr/bin/env bash\nexit 0\n' >"$work/root/scripts/install-deps.sh"
# Configuring makes the build's manifest.
printf '#!/usr/bin/env bash\n[ "$3" = -B ] && touch "$4/build.ninja"\nexit 0\n' >"$work/bin/cmake"
# Ninja's list of a target's build commands ($work/commands: seven compiles
# unless it holds others), and its dry run, which runs the last as many of
# them as $work/remaining holds (all when it holds nothing).
for i in 1 2 3 4 5 6 7; do echo "c++ -o step$i.o -c step$i.cpp"; done >"$work/commands"
cat >"$work/bin/ninja" <<NINJA
#!/usr/bin/env bash
case " \$* " in
  *" -t commands "*) cat "$work/commands" ;;
  *" -n "*) n=\$(cat "$work/remaining" 2>/dev/null || wc -l <"$work/commands")
    i=0; tail -n "\$n" "$work/commands" | while IFS= read -r line; do i=\$((i + 1)); echo "[\$i/\$n] \$line"; done ;;
esac
exit 0
NINJA
chmod +x "$work/bin/cmake" "$work/bin/ninja"

run() { PATH="$work/bin:$PATH" BUILD_DIR="$work/build" bash "$work/root/scripts/demo.sh" --home "$work/home" 2>&1; }

first=$(run)
grep -q '^== the first run builds the library and the demo agent (step 3), the long part: about [0-9.]* minutes on two cores' <<<"$first" ||
  { echo "a first run does not say that its build is the long part: $(head -3 <<<"$first")"; status=1; }
grep -q '^== demo step 3/4: building the demo agent: all 7 build steps remain' <<<"$first" ||
  { echo "a first run does not count the build steps: $(grep 'step 3' <<<"$first")"; status=1; }
[ "$(grep -n 'the long part' <<<"$first" | head -1 | cut -d: -f1)" = 1 ] ||
  { echo "the long part is not told first"; status=1; }

# A configured build whose steps mostly remain: still the long part.
rm -f "$work/build/ora_demo_agent"
echo 5 >"$work/remaining"
configured=$(run)
grep -q '^== 5 of the demo agent.s 7 build steps remain (step 3), the long part' <<<"$configured" ||
  { echo "a configured build does not say that its build is the long part: $(head -3 <<<"$configured")"; status=1; }
grep -q '^== demo step 3/4: building the demo agent: 5 of its 7 build steps remain, the long part' <<<"$configured" ||
  { echo "a configured build does not count the build steps: $(grep 'step 3' <<<"$configured")"; status=1; }
# A built tree: the demo agent is there (here one that only exits), and one
# step remains.
printf '#!/usr/bin/env bash\nexit 0\n' >"$work/build/ora_demo_agent"
chmod +x "$work/build/ora_demo_agent"
echo 1 >"$work/remaining"
again=$(run)
grep -q 'the long part' <<<"$again" && { echo "a later run says its build is the long part"; status=1; }
grep -q '^== demo step 3/4: building the demo agent: what changed since the last build, 1 of its 7 steps' <<<"$again" ||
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
# After the demo has configured the build and built its part, most of the
# whole build remains: the test command still says it is the long part; a
# build with little left is not.
: >"$work/test-build/build.ninja"
for left in 5 1; do
  echo "$left" >"$work/remaining"
  tested=$(PATH="$work/bin:$PATH" BUILD_DIR="$work/test-build" bash "$work/root/scripts/test.sh" 2>&1)
  told=$(grep -c 'the long part' <<<"$tested")
  [ "$left" -eq 5 ] && ! grep -q "^== 5 of the 7 build steps remain (step 1), 71% of what it compiles, the long part" <<<"$tested" &&
    { echo "a configured build with most of it left: no long part told: $(head -2 <<<"$tested")"; status=1; }
  [ "$left" -eq 1 ] && [ "$told" -ne 0 ] && { echo "a build with one step left is told as the long part"; status=1; }
done
# What remains is weighed by what it compiles: two unity batches of the test
# binaries, eight files each, are most of a build whose five other steps
# compile a file each, though they are two steps of seven; two such steps
# are not.
for i in 1 2; do
  for f in 1 2 3 4 5 6 7 8; do echo "#include \"/src/t${i}_$f.cpp\""; done >"$work/test-build/unity_${i}_cxx.cxx"
done
{ for i in 1 2 3 4 5; do echo "c++ -o step$i.o -c step$i.cpp"; done
  for i in 1 2; do echo "c++ -o unity_$i.o -c unity_${i}_cxx.cxx"; done; } >"$work/commands"
echo 2 >"$work/remaining"
tested=$(PATH="$work/bin:$PATH" BUILD_DIR="$work/test-build" bash "$work/root/scripts/test.sh" 2>&1)
grep -q "^== 2 of the 7 build steps remain (step 1), 76% of what it compiles, the long part" <<<"$tested" ||
  { echo "the test batches left are not told as the long part: $(head -2 <<<"$tested")"; status=1; }
{ for i in 1 2; do echo "c++ -o unity_$i.o -c unity_${i}_cxx.cxx"; done
  for i in 1 2 3 4 5; do echo "c++ -o step$i.o -c step$i.cpp"; done; } >"$work/commands"
tested=$(PATH="$work/bin:$PATH" BUILD_DIR="$work/test-build" bash "$work/root/scripts/test.sh" 2>&1)
grep -q 'the long part' <<<"$tested" && { echo "two plain steps left of seven are told as the long part"; status=1; }
[ $status -eq 0 ] && echo "demo steps ok"
exit $status
