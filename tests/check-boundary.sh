#!/usr/bin/env bash
# Checks the shared library's boundary, in two parts (two CTest tests):
#   check-boundary.sh symbols <library>
# - its dynamic symbol table: every line of boundary/exported.txt names an
#   exported symbol, no line of boundary/internal.txt does;
# - it meets the platform at link time only through its declarations: it
#   neither carries nor calls anything of the simulated server, and does not
#   load that server's library;
#   check-boundary.sh headers <library> <static archive of its objects> <build folder> <C++ compiler>
# - the installed headers are what a consumer can use: every header that
#   carries the export mark is installed with everything it includes,
#   transitively, and nothing else; each compiles alone; no inline code of
#   theirs calls what the library hides; and what they declare out of line is
#   exported, but for the names of internal.txt (what an exported class holds
#   and the executables do not call).
set -euo pipefail
part=$1
lib=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
status=0
# internal.txt: one name a line; "#" starts a comment line.
mapfile -t internal < <(grep -vE '^(#|$)' "$here/boundary/internal.txt")

if [ "$part" = symbols ]; then
  symbols=$(nm -D -C --defined-only "$lib")
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    grep -qF -- "$name" <<<"$symbols" || { echo "not exported: $name"; status=1; }
  done <"$here/boundary/exported.txt"
  for name in "${internal[@]}"; do
    if grep -qF -- "$name" <<<"$symbols"; then echo "exported but internal: $name"; status=1; fi
  done
  while IFS= read -r hit; do
    echo "reaches the simulated server: $hit"; status=1
  done < <(nm -D -C "$lib" | grep -E '[[:space:]]sim::' || true)
  while IFS= read -r hit; do
    echo "loads the simulated server's library: $hit"; status=1
  done < <(readelf -d "$lib" | grep -E 'NEEDED.*oraplatform_sim' || true)
  [ $status -eq 0 ] && echo "boundary ok"
  exit $status
fi
[ "$part" = headers ] || { echo "usage: check-boundary.sh symbols|headers <library> ..."; exit 2; }
archive=$3
build_dir=$4
cxx=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The installed headers, as a consumer includes them: core headers by their
# path from the include folder, declarations by their path under platform/.
cmake --install "$build_dir" --component headers --prefix "$work/prefix" >/dev/null
include=$(find "$work/prefix" -type d -name oradbagent -print -quit)
[ -n "$include" ] || { echo "no headers installed"; exit 1; }
mapfile -t installed < <(cd "$include" && find . -name '*.h' -printf '%P\n' | sort)
as_included() { echo "${1#platform/}"; }
resolve() {  # the installed header a quoted include names, or nothing
  if [ -f "$include/$1" ] && [[ $1 != platform/* ]]; then echo "$1"
  elif [ -f "$include/platform/$1" ]; then echo "platform/$1"; fi
}
quoted_includes() { sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$1"; }

core=(common context contexts job agentshared agent legacy)
mapfile -t marked < <(cd "$root" && grep -rlE --include='*.h' '^[[:space:]]*([^#/[:space:]].*)?\bORA_EXPORT\b' \
  "${core[@]}" | sort)
[ ${#marked[@]} -gt 0 ] || { echo "no header carries the export mark"; status=1; }
declare -A reached=()
pending=()
for header in "${marked[@]}"; do
  [ -f "$include/$header" ] || { echo "exported but not installed: $header"; status=1; }
  pending+=("$header")
done
while [ ${#pending[@]} -gt 0 ]; do
  header=${pending[0]}
  pending=("${pending[@]:1}")
  [ -z "${reached[$header]:-}" ] && [ -f "$include/$header" ] || continue
  reached[$header]=1
  while IFS= read -r path; do
    found=$(resolve "$path")
    if [ -z "$found" ]; then
      echo "installed without what it includes: $header includes \"$path\""; status=1
    else
      pending+=("$found")
    fi
  done < <(quoted_includes "$include/$header")
done
for header in "${installed[@]}"; do
  [ -n "${reached[$header]:-}" ] || { echo "installed but no exported header includes it: $header"; status=1; }
done

# Each header alone, as the first line of a consumer's source.
compile_alone() {
  local cxx=$1 include=$2 header=$3 out
  out=$("$cxx" -std=c++17 -fsyntax-only -I"$include" -I"$include/platform" -x c++ - <<<"#include \"$header\"" 2>&1) ||
    printf 'does not compile alone: %s\n%s\n' "$header" "$out"
}
export -f compile_alone
alone=$(for header in "${installed[@]}"; do as_included "$header"; done |
  xargs -P 2 -I{} bash -c 'compile_alone "$@"' _ "$cxx" "$include" {})
[ -z "$alone" ] || { echo "$alone"; status=1; }

# Names the library defines but hides: its objects' strong global symbols that
# the shared library does not export.
nm -D --defined-only "$lib" | awk '{print $NF}' | sort -u >"$work/exported"
nm -g --defined-only "$archive" 2>/dev/null | awk 'NF == 3 && $2 ~ /^[TDBR]$/ {print $3}' | sort -u >"$work/defined"
comm -23 "$work/defined" "$work/exported" >"$work/hidden"
listed_internal() {
  local name
  for name in "${internal[@]}"; do
    [[ $1 == *"$name"* ]] && return 0
  done
  return 1
}

# Every inline function of the installed headers, emitted (g++ alone can),
# must need nothing the library hides: a consumer's code holds it.
for header in "${installed[@]}"; do echo "#include \"$(as_included "$header")\""; done >"$work/all.cpp"
if g++ -std=c++17 -fPIC -fkeep-inline-functions -I"$include" -I"$include/platform" -c "$work/all.cpp" \
  -o "$work/all.o"; then
  while IFS= read -r name; do
    echo "inline code of an installed header calls what the library hides: $name"; status=1
  done < <(nm -u "$work/all.o" | awk '{print $NF}' | sort -u | comm -12 - "$work/hidden" | c++filt)
else
  echo "the installed headers do not compile together"; status=1
fi

# What the installed core headers declare out of line is exported, but for
# the names of internal.txt. A hidden symbol stands for its outermost name (a
# class, a namespace, a function or data); a header declares that name when
# it defines the class or namespace, or declares the function or data.
for header in "${installed[@]}"; do
  [[ $header == platform/* ]] || sed -E 's://.*$::' "$include/$header"
done >"$work/declared"
declares() {
  grep -qE "\b(class|struct|union|namespace)[[:space:]]+(ORA_EXPORT[[:space:]]+)?$1\b[^;]*$|\b$1[[:space:]]*\(|extern[^;]*\b$1\b" \
    "$work/declared"
}
c++filt <"$work/hidden" >"$work/hidden.names"
sed -E 's/^(vtable|typeinfo|typeinfo name|VTT|guard variable|construction vtable) for //
        s/^(non-)?virtual thunk to //
        tx
        :x
        s/^([A-Za-z_][A-Za-z0-9_]*).*/\1/
        t
        s/.*//' "$work/hidden.names" >"$work/hidden.outer"
declare -A outer_declared=()
while IFS= read -r outer; do
  [ -n "$outer" ] && [ "$outer" != std ] && declares "$outer" && outer_declared[$outer]=1
done < <(sort -u "$work/hidden.outer")
while IFS=$'\t' read -r outer name; do
  [ -n "${outer_declared[$outer]:-}" ] || continue
  listed_internal "$name" && continue
  echo "an installed header declares what the library hides: $name"; status=1
done < <(paste "$work/hidden.outer" "$work/hidden.names")

[ $status -eq 0 ] && echo "installed headers ok"
exit $status
