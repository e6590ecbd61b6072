#!/usr/bin/env bash
# The benchmark refuses what it cannot run before it measures anything: an
# unknown option (a mistyped --quick among them) and a row-name fragment that
# no row holds exit 2 with a line naming it and, for an option, the usage.
#
#   check-bench-options.sh <ora_bench>
set -uo pipefail
bench=$1
status=0

# name | arguments | exit code | a part of stderr ("" for none)
cases=(
  "an unknown option|--bogus|2|unknown option --bogus"
  "a mistyped --quick|--quik|2|unknown option --quik"
  "a fragment no row holds|no-row-is-named-so|2|no row's name holds no-row-is-named-so"
  "two fragments|registry read|2|one row-name fragment at most, not also read"
  "the usage asked for|--help|0|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name args expected_rc expected_err <<<"$entry"
  read -ra words <<<"$args"
  err=$(timeout 60 "$bench" "${words[@]}" 2>&1 >/dev/null)
  rc=$?
  [ "$rc" -eq "$expected_rc" ] || { echo "$name: exited $rc, not $expected_rc"; status=1; }
  if [ -n "$expected_err" ]; then
    grep -qF -- "$expected_err" <<<"$err" || { echo "$name: no [$expected_err] in [$err]"; status=1; }
    case $args in
      -*) grep -q '^usage: ' <<<"$err" || { echo "$name: no usage on stderr"; status=1; } ;;
    esac
  fi
done
[ $status -eq 0 ] && echo "bench options ok"
exit $status
