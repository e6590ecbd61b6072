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
# A name counts however it is reached: through an object with or without its
# class's name, qualified, or taken by address. An event's `operator<<` is
# named by the core only where one is declared: `x.operator<<(text)`,
# `&EvEvent::operator<<` or a using-declaration of it step round the deleted
# overloads of common/RawEventArguments.h, which only the `<<` form meets.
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
agentshared/ShownFirstError.h\t^Fail$\tORA_FAIL, the entry\x27s form for a failed request
agentshared/OraInfoRequests.cpp\t^(Fail|Record)$\tFail hands its values on
common/TAVError.cpp\t^AppendArguments$\traises an event message whose arguments came through the entry
common/EvMessageContainer.h\t^AddArgument$\tthe event message\x27s own appenders, which the core cannot call'
# Called on an object: the event library's debug log; the log writer's line;
# the core's first error and failed information request; an event's
# arguments.
members='Debug|DebugLvl|Error|WriteV|SetFirstErr|Fail|addArgument|AddArgument|AppendArguments'
# Called by name, qualified or not: the utility library's error, MakeString,
# the first error and its record, the log writer's line, the C library's
# printing, an event's appenders (from a class derived from one); and the
# process-wide log writer's Write.
functions='ErrorErrNo|MakeString|SetFirstErr|Record|Writer|printf|fprintf|dprintf|vprintf|vfprintf|vdprintf|puts|fputs|syslog|vsyslog|addArgument|AddArgument|AppendArguments'

ALLOWED=$allowed MEMBERS=$members FUNCTIONS=$functions perl -e '
  my @allowed = map { [ (split /\t/)[0, 1] ] } split /\n/, $ENV{ALLOWED};
  my $qualified = qr/(?:template\s+)?(?:(?:\w+\s*)?::\s*)*/;
  my $calls = qr/(?:(?:\.|->)\s*$qualified($ENV{MEMBERS})|\bg_ptrLogWriter\s*->\s*(Write)|(?<![\w.>])(?:[\w:]*::)?($ENV{FUNCTIONS}))\s*\(/;
  # Taken by address: called later through a pointer that no check reads.
  my $address = qr/&\s*$qualified\b($ENV{MEMBERS}|$ENV{FUNCTIONS})\b(?!\s*\()/;
  # Words after which `operator<<` is an expression, not a declared name.
  my $expressionWords = qr/^(?:return|using|throw|else|do|case|co_return|co_yield|co_await|new|delete|sizeof|typeid|template|not|and|or|xor|bitand|bitor|compl)$/;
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
    my $codeReport = sub {
      my ($at, $what) = @_;
      my $n = 1 + (substr($code, 0, $at) =~ tr/\n//);
      print "$file:$n: $what: $lines[$n - 1]\n";
      $status = 1;
    };
    my $mayName = sub { my $name = shift; grep { $_->[0] eq $file && $name =~ /$_->[1]/ } @allowed };
    while ($code =~ /$calls/g) {
      my $name = $1 // $2 // $3;
      $codeReport->($-[0], "a printf-style call outside the formatting entry ($name)") unless $mayName->($name);
    }
    while ($code =~ /$address/g) {
      $codeReport->($-[0], "a printf-style function taken by address ($1)") unless $mayName->($1);
    }
    # Preprocessor directives, continued lines included: a macro may spell
    # what the code then does not.
    my @directives;
    push @directives, [ $-[0], $+[0] ] while $code =~ /^[ \t]*#(?:[^\n]*\\\n)*[^\n]*/mg;
    while ($code =~ /\boperator\b(\s*<<(?!=))?/g) {
      my ($at, $shift) = ($-[0], defined $1);
      if (grep { $at >= $_->[0] && $at < $_->[1] } @directives) {
        $codeReport->($at, "an operator named in a macro");
        next;
      }
      next unless $shift;
      # What stands before the name, its qualification (`EvEvent::`, `::`)
      # set aside: a type (or `&`/`*` behind one) declares it; anything else
      # calls it, refers to it or takes its address.
      my $before = substr($code, 0, $at);
      1 while $before =~ s/\s*::\s*$// && $before =~ s/\s*(?:\w+\s*(?:<[^<>;{}()]*>)?)?$//;
      $before =~ s/\s+$//;
      my $declared = 0;
      if ($before =~ /(\w+)$/) {
        $declared = $1 !~ $expressionWords;
      } elsif ($before =~ /(?:\w|>)\s*(?:&&?|\*)$/) {
        $declared = 1 unless $before =~ /(\w+)\s*(?:&&?|\*)$/ && $1 =~ $expressionWords;
      } elsif ($before =~ /\w\s*<[^<>;{}()]*>$/) {
        $declared = 1;
      }
      $codeReport->($at, "operator<< named outside a declaration") unless $declared;
    }
  }
  print "printf-style calls go through the formatting entry\n" unless $status;
  exit $status;
' "${files[@]}"
