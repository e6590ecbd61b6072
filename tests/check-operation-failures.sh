#!/usr/bin/env bash
# A context fails an operation one way: through the operation's
# OperationFailures (context/OperationFailures.h), whose builders take the
# line of their call. This refuses the spellings that came before it, so
# that none comes back:
# - the read macro with its hidden return (ORA_READ_OR_RETURN) and the class
#   it read through (ValueReads);
# - a call through ctxfail::, which holds only the names a failure carries;
# - __LINE__ in context/ and contexts/: a failure there is located by its
#   builder;
# - a read's answer tested by hand for a failed query (PropertyQueryFailed,
#   Failed, < 0) and then failed with Unread: Read judges the answer itself;
# - a TAVError built from its parts (report flag, operation, line, text,
#   cause) outside common/.
# Code only: comments and literals are blanked first (where the compiler finds
# them, tests/SourceText.pm), so a comment may name what it replaced.
#   check-operation-failures.sh                     checks the core
#   check-operation-failures.sh --files <folder> F  checks F as files of <folder>/
#   check-operation-failures.sh --samples           refuses exactly the lines of
#                                                   tests/boundary/operation-failure-samples.cpp
#                                                   marked "// refused", judged as
#                                                   a file of context/ and again
#                                                   as one of contexts/
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
cd "$root"
export LC_ALL=C

samples=tests/boundary/operation-failure-samples.cpp
if [ "${1:-}" = "--samples" ]; then
  expected=$(grep -n '// refused' "$samples" | cut -d: -f1 | sort -n | tr '\n' ' ')
  status=0
  # Judged as context/ and again as contexts/, so that each folder the rules
  # bind fails the samples when a rule leaves it out.
  for folder in context contexts; do
    failed=0
    report=$(bash "$0" --files "$folder" "$samples") || failed=$?
    got=$(echo "$report" | grep -oE "^$samples:[0-9]+:" | cut -d: -f2 | sort -un | tr '\n' ' ')
    if [ "$failed" -eq 0 ] || [ "$expected" != "$got" ]; then
      echo "judged as a file of $folder/: expected refusals on lines: $expected"
      echo "reported:"
      echo "$report"
      status=1
    fi
  done
  [ $status -eq 0 ] && echo "operation failure samples ok"
  exit $status
fi

files=()
if [ "${1:-}" = "--files" ]; then
  folder=$2
  shift 2
  for file in "$@"; do files+=("$file=$folder"); done
else
  # Every source of the core's folders, tracked or not: a tree that is no
  # checkout is judged whole too.
  while IFS= read -r file; do
    files+=("$file=${file%%/*}")
  done < <(find common context contexts job agentshared agent legacy -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
  [ ${#files[@]} -gt 0 ] || { echo "no source of the core found under $root"; exit 1; }
fi

perl -I"$here" -MSourceText -e '
  my $status = 0;
  sub refuse {
    my ($file, $text, $at, $why) = @_;
    my $line = 1 + (substr($text, 0, $at) =~ tr/\n//);
    print "$file:$line: $why\n";
    $status = 1;
  }
  for my $entry (@ARGV) {
    my ($file, $folder) = $entry =~ /^(.*)=([^=]*)$/;
    open(my $in, "<", $file) or die "$file: $!\n";
    my $text = do { local $/; <$in> };
    close $in;
    # Comments and literals blanked, line breaks kept.
    $text = SourceText::Scan($text)->{plain};
    while ($text =~ /\b(ORA_READ_OR_RETURN|ValueReads)\b/g) {
      refuse($file, $text, $-[0], "$1: a read is judged by its operation\x27s OperationFailures::Read");
    }
    while ($text =~ /\bctxfail\s*::\s*(\w+)\s*\(/g) {
      refuse($file, $text, $-[0], "ctxfail::$1(): failures are built by the operation\x27s OperationFailures");
    }
    if ($folder ne "common") {
      while ($text =~ /\bTAVError\s*\(\s*(?:true|false)\s*,/g) {
        refuse($file, $text, $-[0], "a TAVError built from its parts: build it with the operation\x27s OperationFailures");
      }
    }
    next unless $folder eq "context" || $folder eq "contexts";
    while ($text =~ /\b__LINE__\b/g) {
      refuse($file, $text, $-[0], "__LINE__: a failure takes the line of its builder\x27s call");
    }
    # An if whose condition tests an answer and whose statement fails with Unread.
    while ($text =~ /\bif\s*\(/g) {
      my $open = $+[0] - 1;
      my ($depth, $at) = (0, $open);
      for (; $at < length $text; ++$at) {
        my $c = substr($text, $at, 1);
        ++$depth if $c eq "(";
        last if $c eq ")" && --$depth == 0;
      }
      my $condition = substr($text, $open, $at - $open + 1);
      next unless $condition =~ /\bPropertyQueryFailed\s*\(|\bFailed\s*\(|<\s*0\b/;
      if (substr($text, $at + 1) =~ /^\s*\{?\s*return\s+[\w:]+(?:\.|->)Unread\s*\(/) {
        refuse($file, $text, $at + 1 + index($&, "return"),
               "a read\x27s answer tested by hand and failed with Unread: OperationFailures::Read judges it");
      }
    }
  }
  exit $status;
' "${files[@]}" && echo "operation failures ok"
