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

# One pass over every file: a process per file and line made this check take
# tens of seconds.
ALLOWED=$allowed CALLS=$calls perl -e '
  my @allowed = map { [ (split /\t/)[0, 1] ] } split /\n/, $ENV{ALLOWED};
  my $calls = qr/$ENV{CALLS}/;
  # Declarations and definitions of the printf-style functions themselves.
  my $declaration = qr/\((const char\*|int level|const Holder&|const FXCodeLocation&) [a-z]/;
  my $status = 0;
  for my $file (@ARGV) {
    open(my $in, "<", $file) or die "$file: $!\n";
    while (my $line = <$in>) {
      chomp $line;
      # Comments and string literals say nothing about calls.
      $line =~ s{//.*$}{};
      # A precision cuts the shown form, maybe inside an escape, so that two
      # values give one line: the raw value is cut before it is shown
      # (ShownText::Of(text, n)).
      for my $literal ($line =~ /"((?:[^"\\]|\\.)*)"/g) {
        next unless $literal =~ /%[-+ #0]*(?:\d+|\*)?\.(?:\d+|\*)?s/;
        print "$file:$.: a text cut by its format\x27s precision: $line\n";
        $status = 1;
      }
      $line =~ s/"(?:[^"\\]|\\.)*"/""/g;
      next unless $line =~ $calls;
      next if $line =~ $declaration;
      next if grep { $_->[0] eq $file && $line =~ /$_->[1]/ } @allowed;
      print "$file:$.: a printf-style call outside the formatting entry: $line\n";
      $status = 1;
    }
    close $in;
  }
  print "printf-style calls go through the formatting entry\n" unless $status;
  exit $status;
' "${files[@]}"
