#!/usr/bin/env bash
# Every log line, failure text, first error and screen line of the core goes
# through the formatting entry (common/ShownFormat.h), which shows each text
# value from outside: no core file calls a printf-style function of the
# product's libraries, or one of the core's own, directly. The entry itself and
# the printf-style functions it reaches (their definitions) are the only places
# that do. With --files, checks the given files instead (the check's own test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export LC_ALL=C
if [ "${1:-}" = "--files" ]; then
  shift
  files=("$@")
else
  mapfile -t files < <(git ls-files 'common/*' 'context/*' 'contexts/*' 'job/*' 'agentshared/*' 'agent/*' 'legacy/*' |
    grep -E '\.(cpp|h)$')
fi
# file<TAB>pattern of a line that may call directly, with why.
allowed=$'common/ShownFormat.h\t.\tthe entry itself
common/MakeString.cpp\t.\tMakeString and the entry\x27s failure texts share its rules
context/ContextLog.h\tWriteV\tthe log writer\x27s line, reached only through ORA_LOG
agentshared/FirstError.cpp\t.\tformats what ORA_FIRST_ERR and ORA_FAIL passed
agent/OraAgentBase20JobObject.cpp\tFirstError::Record\tSetFirstErr hands its values on
legacy/OraAgentBaseJobObject.cpp\tFirstError::Record\tSetFirstErr hands its values on
agentshared/OraInfoRequests.cpp\tFirstError::Record\tFail hands its values on'
# The product's: the event library's debug log, the log writer, the utility
# library's error; the core's own: MakeString, the agents' first error, the
# Oracle information requests' failure, the first error's record, the log
# writer's line; and the C library's printing.
printing='[.>](Debug|DebugLvl|Error)|->WriteV?|\bErrorErrNo|\bMakeString|\bSetFirstErr|\bFirstError::Record|\bctxlog::Writer|\bv?f?printf|\bputs'
calls="($printing)[[:space:]]*\\(|\\bFail[[:space:]]*\\(tag\\b"

status=0
for file in "${files[@]}"; do
  # Comments and string literals say nothing about calls.
  hits=$(sed -E 's://.*$::; s/"([^"\\]|\\.)*"/""/g' "$file" | grep -nE "$calls" || true)
  [ -n "$hits" ] || continue
  while IFS= read -r hit; do
    line=${hit#*:}
    # Declarations and definitions of the printf-style functions themselves.
    if echo "$line" | grep -qE '\((const char\*|int level|const Holder&|const FXCodeLocation&) [a-z]'; then
      continue
    fi
    # snprintf builds a value (a name, a path, a number), not a text for a reader.
    ok=0
    while IFS=$'\t' read -r afile apattern _; do
      if [ "$afile" = "$file" ] && echo "$line" | grep -qE "$apattern"; then ok=1; fi
    done <<<"$allowed"
    [ "$ok" = 1 ] && continue
    echo "$file:${hit%%:*}: a printf-style call outside the formatting entry: $line"
    status=1
  done <<<"$hits"
done
[ "$status" = 0 ] && echo "printf-style calls go through the formatting entry"
exit "$status"
