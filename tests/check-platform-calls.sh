#!/usr/bin/env bash
# The core calls only what the product's libraries offer, and a new call is a
# deliberate change: the symbols the built liboradbagent.so takes from the
# platform's implementation (those it imports and the implementation defines)
# are exactly the lines of boundary/platform-calls.txt, and the call table of
# platform/README.md names exactly the calls of that list (a name without its
# arguments; a class's name stands for its virtual table).
set -euo pipefail
lib=$1
implementation=$2
here=$(cd "$(dirname "$0")" && pwd)
list=$here/boundary/platform-calls.txt
readme=$here/../platform/README.md
export LC_ALL=C

# Demangled, with the standard library's long spellings shortened as in the list.
readable() {
  c++filt | sed -E 's/std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >/std::string/g;
                    s/std::__cxx11::/std::/g; s/\[abi:cxx11\]//g'
}
# Type information is left out: which of it a build takes depends on the
# compiler's checks (the undefined-behaviour sanitizer takes that of every
# class it checks), and it is the class's, no call.
no_type_information() { grep -vE '^typeinfo (name )?for ' || true; }
# A call's name: the symbol without its arguments and qualifiers.
names() { sed -E 's/^(vtable|VTT) for //; s/\(.*$//' | sort -u; }

status=0
imported=$(comm -12 <(nm -D --undefined-only "$lib" | awk '{print $2}' | sed 's/@.*//' | sort -u) \
                    <(nm -D --defined-only "$implementation" | awk '{print $3}' | sed 's/@.*//' | sort -u) |
           readable | no_type_information | sort -u)
listed=$(grep -vE '^(#|$)' "$list" | sort -u)
while IFS= read -r call; do
  [ -n "$call" ] && { echo "imported but not listed: $call"; status=1; }
done < <(comm -23 <(echo "$imported") <(echo "$listed"))
while IFS= read -r call; do
  [ -n "$call" ] && { echo "listed but not imported: $call"; status=1; }
done < <(comm -13 <(echo "$imported") <(echo "$listed"))

# The README's table: the third column of the rows under its heading.
tabled=$(awk '/^## What the core calls/ { on = 1; next } /^## / { on = 0 } on && /^\|/' "$readme" |
         awk -F'|' 'NR > 2 { print $4 }' | grep -oE '`[^`]+`' | tr -d '`' | sort -u)
while IFS= read -r name; do
  [ -n "$name" ] && { echo "listed but not in the README's table: $name"; status=1; }
done < <(comm -23 <(echo "$listed" | names) <(echo "$tabled"))
while IFS= read -r name; do
  [ -n "$name" ] && { echo "in the README's table but not listed: $name"; status=1; }
done < <(comm -13 <(echo "$listed" | names) <(echo "$tabled"))
[ $status -eq 0 ] && echo "platform calls ok"
exit $status
