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
#   theirs calls what the library hides; what they declare out of line is
#   exported, but for the names of internal.txt (what an exported class holds
#   and the executables do not call); and every core type that an exported
#   function takes or returns (or an exported class shows a caller) is defined
#   in an installed header, so a consumer can use what it is handed.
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
# The host library's headers install with the core's that include them.
typed=(host "${core[@]}")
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

# The core types an exported function takes or returns, and those of an
# exported class's public and protected members, are defined in an installed
# header: a consumer handed a pointer to a type it only sees declared can do
# nothing with it. Clang's view of the declarations names the exported ones
# (the export mark's visibility attribute) and their members' access.
clang=$cxx
[[ $("$clang" --version 2>/dev/null) == *clang* ]] || clang=$(command -v clang++ || true)
if [ -z "$clang" ]; then
  echo "clang++ is needed to read what the exported declarations name"; status=1
elif ! "$clang" -std=c++17 -fsyntax-only -DORADBAGENT_BUILDING -I"$include" -I"$include/platform" \
  -Xclang -ast-dump "$work/all.cpp" >"$work/ast" 2>"$work/ast.err"; then
  echo "the installed headers do not compile together under clang"; cat "$work/ast.err"; status=1
else
  # One line per exported function, data or reachable member: its name, a
  # tab, its type as clang writes it (the quoted texts of the node).
  awk '
    function depth() { match($0, /^[| `]*[|`]-/); return RLENGTH / 2 }
    function typeof_node(line) { sub(/^[^'\'']*/, "", line); return line }
    function nameof_node(line, n, w) { sub(/ '\''.*/, "", line); n = split(line, w, " "); return w[n] }
    function flush(  i) {
      if (exported) for (i = 1; i <= count; i++) print owner kept[i]
      owner = ""; exported = 0; count = 0; inrecord = 0
    }
    {
      d = depth()
      if (d == 1) {
        flush()
        if ($0 ~ /^[|`]-CXXRecordDecl .* (class|struct|union) [A-Za-z_][A-Za-z0-9_]* definition$/) {
          inrecord = 1
          owner = $(NF - 1) "::"
          access = ($(NF - 2) == "class") ? "private" : "public"
        } else if ($0 ~ /^[|`]-(FunctionDecl|VarDecl) /) {
          kept[++count] = nameof_node($0) "\t" typeof_node($0)
        }
      } else if (d == 2) {
        if ($0 ~ /-VisibilityAttr .* Default$/ && $0 !~ / Implicit /) exported = 1
        else if (inrecord && $0 ~ /-AccessSpecDecl /) access = $NF
        else if (inrecord && access != "private" && $0 !~ / implicit / &&
                 $0 ~ /-(CXXMethodDecl|CXXConstructorDecl|CXXConversionDecl|FieldDecl|VarDecl) /)
          kept[++count] = nameof_node($0) "\t" typeof_node($0)
      }
    }
    END { flush() }' "$work/ast" >"$work/exported.types"
  [ -s "$work/exported.types" ] || { echo "clang shows no exported declaration"; status=1; }
  # Core types by the header that defines them, less those an installed
  # header defines.
  defines='match($0, /^[ \t]*(class|struct|union|enum([ \t]+class)?)[ \t]+(ORA_EXPORT[ \t]+)?[A-Za-z_][A-Za-z0-9_]*([^;A-Za-z0-9_][^;]*)?$/) {
    sub(/^[ \t]*(class|struct|union|enum([ \t]+class)?)[ \t]+(ORA_EXPORT[ \t]+)?/, ""); sub(/[^A-Za-z0-9_].*/, "")
    print $0 "\t" FILENAME }'
  (cd "$root" && find "${typed[@]}" -name '*.h' -print0 | sort -z | xargs -0 awk "$defines") >"$work/core.types"
  (cd "$include" && find . -name '*.h' ! -path './platform/*' -print0 | xargs -0 awk "$defines") >"$work/installed.types"
  hits=$(awk -F'\t' '
    FILENAME == ARGV[1] { shown[$1] = 1; next }
    FILENAME == ARGV[2] { if (!($1 in shown)) hidden[$1] = $2; next }
    {
      type = $2
      while (match(type, /[A-Za-z_][A-Za-z0-9_]*/)) {
        name = substr(type, RSTART, RLENGTH); type = substr(type, RSTART + RLENGTH)
        if (name in hidden && !((name, $1) in told)) {
          told[name, $1] = 1
          print "an exported declaration hands out a type no installed header defines: " $1 " uses " name " (" hidden[name] ")"
        }
      }
    }' "$work/installed.types" "$work/core.types" "$work/exported.types")
  [ -z "$hits" ] || { echo "$hits"; status=1; }
fi

[ $status -eq 0 ] && echo "installed headers ok"
exit $status
