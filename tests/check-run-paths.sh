#!/usr/bin/env bash
# No program or library built here, nor an installed copy, makes the loader
# search a folder that depends on where it is started: every entry of an ELF
# file's run path (RUNPATH, or the older RPATH) is an absolute folder or one
# reached from the file's own ($ORIGIN). An empty entry (a leading, trailing
# or doubled ":") reads as the current folder and a relative one as a folder
# below it, so run from /tmp the file would load another user's library.
#   check-run-paths.sh <folder>...
set -euo pipefail
export LC_ALL=C
[ $# -gt 0 ] || { echo "usage: check-run-paths.sh <folder>..."; exit 2; }
status=0
checked=0
for dir in "$@"; do
  [ -d "$dir" ] || { echo "no folder $dir"; exit 1; }
  while IFS= read -r -d '' file; do
    magic=
    IFS= read -r -n 4 -d '' magic <"$file" 2>/dev/null || true
    [ "$magic" = $'\x7fELF' ] || continue
    # A file another test removes while this one runs is no longer built.
    if ! dynamic=$(readelf -d "$file" 2>/dev/null); then
      [ ! -e "$file" ] && continue
      echo "cannot read $file"; status=1; continue
    fi
    checked=$((checked + 1))
    while IFS= read -r line; do
      kind=$(sed -E 's/.*\((RUNPATH|RPATH)\).*/\1/' <<<"$line")
      value=$(sed -E 's/^[^[]*\[(.*)\]$/\1/' <<<"$line")
      # Each entry on a line of its own; an empty value is one empty entry.
      while IFS= read -r entry; do
        case $entry in
          /*|'$ORIGIN'|'$ORIGIN/'*|'${ORIGIN}'|'${ORIGIN}/'*) ;;
          '') echo "$file: $kind [$value] has an empty entry (the current folder)"; status=1 ;;
          *) echo "$file: $kind [$value] has the relative entry \"$entry\""; status=1 ;;
        esac
      done < <(awk -F: '{ if (NF == 0) print ""; for (i = 1; i <= NF; i++) print $i }' <<<"$value")
    done < <(grep -E '\((RUNPATH|RPATH)\)' <<<"$dynamic" || true)
  done < <(find "$dir" -type f ! -name '*.o' -print0)
done
[ $checked -gt 0 ] || { echo "no ELF file in $*"; exit 1; }
[ $status -eq 0 ] && echo "run paths of $checked ELF files: no empty or relative entry"
exit $status
