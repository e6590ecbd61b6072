#!/usr/bin/env bash
# Every log line, failure text, first error, screen line and event argument of
# the core goes through the formatting entry (common/ShownFormat.h), which
# shows each text value from outside: no core file calls a printf-style
# function of the product's libraries, or one of the core's own, directly, nor
# hands an event its arguments. Calls are judged, not lines: each file is read
# whole, with its comments and literals blanked, and every call of such a
# function counts, whatever shape its line has (a one-line lambda, a call
# split over lines, a parameter list beside it). Only the entry and the files
# that declare or define a function (for that function alone) may name it.
# A format's precision on %s cuts a shown text, maybe inside an escape, and is
# refused in every literal: the raw value is cut with ShownText::Of(text, n).
# With --files, checks the given files instead (the check's own test).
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
# file<TAB>the functions it may name (a pattern)<TAB>why.
allowed=$'common/ShownFormat.h\t.\tthe entry itself
common/MakeString.h\tMakeString\tdeclares it
common/MakeString.cpp\tMakeString\tdefines it; the entry\x27s failure texts share its rules
common/LogWriter.h\t^(Writer|WriteV)$\tthe log writer\x27s line, reached only through ORA_LOG
agentshared/FirstError.h\t^Record$\tdeclares it
agentshared/FirstError.cpp\t^Record$\tdefines it: composes the text an executable passes to SetFirstErr, then shows it whole
agent/OraAgentBase20.h\t^SetFirstErr$\tdeclares it
legacy/OraAgentBase.h\t^SetFirstErr$\tdeclares it
agent/OraAgentBase20JobObject.cpp\t^(SetFirstErr|Record)$\tSetFirstErr hands its values on
legacy/OraAgentBaseJobObject.cpp\t^(SetFirstErr|Record)$\tSetFirstErr hands its values on
agentshared/OraInfoRequests.h\t^Fail$\tdeclares it
agentshared/OraInfoRequests.cpp\t^(Fail|Record)$\tFail hands its values on
common/TAVError.cpp\t^AppendArguments$\traises an event message whose arguments came through the entry'
# Called on an object: the event library's debug log; the log writer's line;
# the core's first error and failed information request; an event's
# arguments.
members='Debug|DebugLvl|Error|WriteV|SetFirstErr|Fail|addArgument|AddArgument|AppendArguments'
# Called by name, qualified or not: the utility library's error, MakeString,
# the first error and its record, the log writer's line, the C library's
# printing; and the process-wide log writer's Write.
functions='ErrorErrNo|MakeString|SetFirstErr|Record|Writer|printf|fprintf|dprintf|vprintf|vfprintf|vdprintf|puts|fputs|syslog|vsyslog'

ALLOWED=$allowed MEMBERS=$members FUNCTIONS=$functions perl -e '
  my @allowed = map { [ (split /\t/)[0, 1] ] } split /\n/, $ENV{ALLOWED};
  my $calls = qr/(?:(?:\.|->)\s*($ENV{MEMBERS})|\bg_ptrLogWriter\s*->\s*(Write)|(?<![\w.>])(?:[\w:]*::)?($ENV{FUNCTIONS}))\s*\(/;
  my $precision = qr/%[-+ #0]*(?:\d+|\*)?\.(?:\d+|\*)?s/;
  my $status = 0;
  for my $file (@ARGV) {
    open(my $in, "<", $file) or die "$file: $!\n";
    my $text = do { local $/; <$in> };
    close $in;
    my @lines = split /\n/, $text;
    my $lineOf = sub { 1 + (substr($text, 0, $_[0]) =~ tr/\n//) };
    my $report = sub {
      my ($at, $what) = @_;
      my $n = $lineOf->($at);
      print "$file:$n: $what: $lines[$n - 1]\n";
      $status = 1;
    };
    # Comments and literals blanked, their line breaks kept: they say nothing
    # about calls.
    my $code = "";
    while ($text =~ m{\G(?:(//[^\n]*)|(/\*.*?\*/)|(R"([^(\s]*)\(.*?\)\4")|("(?:[^"\\\n]|\\.)*")|(\x27(?:[^\x27\\\n]|\\.)*\x27)|([^/"\x27R]+|.))}gs) {
      my $start = $-[0];
      if (defined $1 || defined $2) {
        (my $kept = $&) =~ s/[^\n]//g;
        $code .= $kept;
      } elsif (defined $3 || defined $5) {
        $report->($start, "a text cut by its format\x27s precision") if $& =~ $precision;
        (my $kept = $&) =~ s/[^\n]//g;
        $code .= "\"\"" . $kept;
      } elsif (defined $6) {
        $code .= "\x27\x27";
      } else {
        $code .= $&;
      }
    }
    while ($code =~ /$calls/g) {
      my $name = $1 // $2 // $3;
      next if grep { $_->[0] eq $file && $name =~ /$_->[1]/ } @allowed;
      my $n = 1 + (substr($code, 0, $-[0]) =~ tr/\n//);
      print "$file:$n: a printf-style call outside the formatting entry ($name): $lines[$n - 1]\n";
      $status = 1;
    }
  }
  print "printf-style calls go through the formatting entry\n" unless $status;
  exit $status;
' "${files[@]}"
