#!/usr/bin/env bash
# The core compiles with common/RawEventArguments.h in front of each source, so
# a raw text handed to an event object, a job client, an event message or an
# argument list with `<<` does not compile, while the entry's ORA_EVENT_ARGS
# does: each sample of boundary/event-argument-samples.cpp is compiled so.
set -euo pipefail
compiler=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$here/..
samples=$here/boundary/event-argument-samples.cpp
compile() {
  "$compiler" -std=c++17 -fsyntax-only -Wall -Werror -I"$root" -I"$root/platform" \
    -include "$root/common/RawEventArguments.h" -DSAMPLE="$1" "$samples" 2>&1
}
status=0
if ! out=$(compile 0); then
  echo "the entry's samples do not compile:"; echo "$out"; status=1
fi
for sample in $(grep -oE '^#elif SAMPLE == [0-9]+' "$samples" | grep -oE '[0-9]+$'); do
  if out=$(compile "$sample"); then
    echo "raw sample $sample compiles"; status=1
  elif ! grep -qE "ambiguous|deleted" <<<"$out"; then
    echo "raw sample $sample fails for another reason:"; echo "$out"; status=1
  fi
done
[ $status -eq 0 ] && echo "raw event arguments are refused"
exit $status
