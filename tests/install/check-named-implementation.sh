#!/usr/bin/env bash
# The swap to the product's libraries, as a user who has them makes it: a
# second configuration names the platform implementation on the command line
# as library files, builds the library alone, and its installed package must
# carry those files so that an outside project links and runs on it
# (check-install.sh). The files are the stand-ins' shared libraries of a
# finished build, installed into a folder of their own as a product's lie
# there (the stand-ins load the simulated server's library, so both are
# named).
#   check-named-implementation.sh <finished build> <new build folder>
# ORA_BUILD_TYPE and ORA_WERROR are passed on as scripts/build.sh does.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
main_build=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

product="$work/product"
cmake --install "$main_build" --component standins --prefix "$product" >/dev/null
named=()
for lib in liboraplatform_standins liboraplatform_sim; do
  file=$(find "$product" -name "$lib.so" -print -quit)
  [ -n "$file" ] || { echo "$main_build installs no $lib.so"; exit 1; }
  named+=("$file")
done
implementation=$(IFS=';'; echo "${named[*]}")

cmake -S "$root" -B "$build_dir" -G Ninja -DORA_PLATFORM_IMPLEMENTATION="$implementation" \
  -DORA_WERROR="${ORA_WERROR:-OFF}" -DCMAKE_BUILD_TYPE="${ORA_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build_dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target oradbagent
bash "$root/tests/install/check-install.sh" "$build_dir" "$root/tests/install/consumer"
