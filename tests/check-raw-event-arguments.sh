#!/usr/bin/env bash
# A core source that includes the event classes includes
# common/RawEventArguments.h beside them (tests/check-includes.sh), so a raw
# text, a number or an argument list handed to an event object, a job client,
# an event message or an argument list with `<<` does not compile, while the
# entry's ORA_EVENT_ARGS does; tests/check-printf-calls.sh refuses what the
# compiler cannot, `operator<<` named outright. Each sample of
# boundary/event-argument-samples.cpp is compiled as a core source is, and
# each raw one must be refused by one of the two.
set -euo pipefail
compiler=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$here/..
samples=$here/boundary/event-argument-samples.cpp
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compile() {
  "$compiler" -std=c++17 -fsyntax-only -Wall -Werror -I"$root" -I"$root/platform" \
    -DORADBAGENT_BUILDING -DSAMPLE="$1" "$samples" 2>&1
}
# The lines of one sample, as the printf-call check reads a core file.
sample_lines() {
  awk -v want="$1" '/^#(elif|endif)/ { inside = 0 }
                    inside { print }
                    $0 ~ "^#elif SAMPLE == " want "$" { inside = 1 }' "$samples"
}
status=0
if ! out=$(compile 0); then
  echo "the entry's samples do not compile:"; echo "$out"; status=1
fi
for sample in $(grep -oE '^#elif SAMPLE == [0-9]+' "$samples" | grep -oE '[0-9]+$'); do
  if out=$(compile "$sample"); then
    sample_lines "$sample" >"$work/sample$sample.cpp"
    if bash "$here/check-printf-calls.sh" --files "$work/sample$sample.cpp" >/dev/null; then
      echo "raw sample $sample compiles and passes the printf-call check:"; sample_lines "$sample"; status=1
    fi
  elif ! grep -qE "ambiguous|deleted" <<<"$out"; then
    echo "raw sample $sample fails for another reason:"; echo "$out"; status=1
  fi
done
[ $status -eq 0 ] && echo "raw event arguments are refused"
exit $status
