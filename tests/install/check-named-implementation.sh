#!/usr/bin/env bash
# The swap to the product's libraries, as a user who has them makes it: a
# second configuration names the platform implementation on the command line
# as library files, builds the library alone, and its installed package must
# carry those files so that an outside project links and runs on it
# (check-install.sh). The files are the stand-ins' shared libraries of a
# finished build, installed into a folder of their own as a product's libraries lie
# there (the stand-ins load the simulated server's library, so both are
# named): the stand-ins by their versioned file, the server by its plain name.
# Before that, what would give a package that builds but cannot link or run is
# refused when configuring, naming the file: a file that is no shared library,
# a library named without one it needs, a library that needs another named
# one without a run path of its own that reaches the package's folder, and two
# files that would install under one name. The library built there has a run
# path with no empty or relative entry, as the installed copy has.
#   check-named-implementation.sh <finished build> <new build folder>
# ORA_BUILD_TYPE and ORA_WERROR are passed on as scripts/build.sh does.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
main_build=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

product="$work/product"
cmake --install "$main_build" --component standins --prefix "$product" >/dev/null
for lib in liboraplatform_standins liboraplatform_sim; do
  [ -n "$(find "$product" -name "$lib.so" -print -quit)" ] || { echo "$main_build installs no $lib.so"; exit 1; }
done
product_lib=$(dirname "$(find "$product" -name liboraplatform_standins.so -print -quit)")
standins=$(readlink -f "$product_lib/liboraplatform_standins.so")
[[ $standins == *.so.*.* ]] || { echo "the stand-ins' library is no versioned file: $standins"; exit 1; }
sim="$product_lib/liboraplatform_sim.so"
configure() {
  cmake -S "$root" -B "$1" -G Ninja -DORA_PLATFORM_IMPLEMENTATION="$2" \
    -DORA_WERROR="${ORA_WERROR:-OFF}" -DCMAKE_BUILD_TYPE="${ORA_BUILD_TYPE:-RelWithDebInfo}"
}

# Two libraries named together, one needing the other, linked with a run
# path that does not reach the package's folder (none, an absolute one, one
# from $ORIGIN to elsewhere): the package would install and the consumer
# fail at load.
pair="$work/pair"
mkdir -p "$pair"
echo 'int pair_base() { return 1; }' >"$pair/base.cpp"
echo 'int pair_base(); int pair_user() { return pair_base() + 1; }' >"$pair/user.cpp"
cxx=${CXX:-c++}
"$cxx" -shared -fPIC -o "$pair/libpairbase.so.1" -Wl,-soname,libpairbase.so.1 "$pair/base.cpp"
ln -s libpairbase.so.1 "$pair/libpairbase.so"
declare -A runpaths=([none]="" [absolute]="/opt/elsewhere/lib" [beside]='$ORIGIN/../elsewhere')
for kind in "${!runpaths[@]}"; do
  flags=()
  [ -z "${runpaths[$kind]}" ] || flags=("-Wl,-rpath,${runpaths[$kind]}")
  "$cxx" -shared -fPIC -o "$pair/libpairuser_$kind.so" "$pair/user.cpp" -L"$pair" -lpairbase "${flags[@]}"
done
# Two files the package would hold under one name: the same file name from two
# folders, and another file whose soname is the first one's.
mkdir -p "$pair/twin"
cp "$pair/libpairbase.so.1" "$pair/twin/libpairbase.so.1"
"$cxx" -shared -fPIC -o "$pair/libpairtwin.so" -Wl,-soname,libpairbase.so.1 "$pair/base.cpp"
one_name="ORA_PLATFORM_IMPLEMENTATION names two files that install as libpairbase.so.1"
needs_base="needs libpairbase.so.1, which is named too, but the loader will not find it: the package holds libpairbase.so.1 only beside this file, the loader looks for what a library needs only through that library's own run path and the system's library paths, and"

# Each case: "<named files>|<what the refusal says>"; only a configure each,
# in one folder so that the compiler is looked at once.
cases=(
  "/etc/passwd|\"/etc/passwd\" is no shared library"
  "$main_build/liboradbagent_static.a|\"$main_build/liboradbagent_static.a\" is no shared library"
  "$main_build/ora_demo_agent|\"$main_build/ora_demo_agent\" is no shared library"
  "$standins|\"$standins\" needs liboraplatform_sim.so.1, which is neither named nor found"
  "$pair/libpairuser_none.so;$pair/libpairbase.so|\"$pair/libpairuser_none.so\" $needs_base this file has no run path"
  "$pair/libpairuser_absolute.so;$pair/libpairbase.so|\"$pair/libpairuser_absolute.so\" $needs_base this file's run path \"/opt/elsewhere/lib\" does not reach its own folder"
  "$pair/libpairbase.so;$pair/libpairuser_beside.so|\"$pair/libpairuser_beside.so\" $needs_base this file's run path \"\$ORIGIN/../elsewhere\" does not reach its own folder"
  "$pair/libpairbase.so.1;$pair/twin/libpairbase.so.1|$one_name"
  "$pair/libpairbase.so;$pair/libpairtwin.so|$one_name"
)
for i in "${!cases[@]}"; do
  IFS='|' read -r named says <<<"${cases[$i]}"
  if refusal=$(configure "$work/refused" "$named" 2>&1); then
    echo "configure accepted $named"; status=1
  elif ! grep -qF -- "$says" <<<"$(tr -s ' \n' ' ' <<<"$refusal")"; then
    printf 'configure refused %s without saying: %s\n%s\n' "$named" "$says" "$refusal"; status=1
  fi
done
[ $status -eq 0 ] && echo "refused when configuring: ${#cases[@]} cases"

configure "$build_dir" "$standins;$sim" >/dev/null
cmake --build "$build_dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target oradbagent
python3 "$root/tests/checks/check.py" run_paths --folder "$build_dir" || status=1
bash "$root/tests/install/check-install.sh" "$build_dir" "$root/tests/install/consumer" || status=1
exit $status
