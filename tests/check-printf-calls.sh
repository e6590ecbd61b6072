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
#
# The same rules then judge each core source as the compiler read it
# (tests/preprocess-core.sh, given with --compiled): a name made by token
# pasting or by a macro of another name, or written in a file of another kind
# that a source includes, is a call there. The entry's own macros that make
# such a call are read unexpanded (--entry-shadow writes the header that keeps
# them so), so what they expand to is the entry's, not the caller's.
#   check-printf-calls.sh [--root <tree>] [--compiled <preprocessed folder>]
#   check-printf-calls.sh --files <file>...      (the check's own samples)
#   check-printf-calls.sh --entry-shadow <tree> <folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
export LC_ALL=C
mode=tree
compiled=
files=()
while [ $# -gt 0 ]; do
  case $1 in
    --files) mode=files; shift; files=("$@"); break ;;
    --root) root=$(cd "$2" && pwd -P); shift 2 ;;
    --compiled) compiled=$(cd "$2" && pwd -P); shift 2 ;;
    --entry-shadow) mode=shadow; root=$(cd "$2" && pwd -P); shadow=$3; shift 3 ;;
    *) echo "usage: check-printf-calls.sh [--root <tree>] [--compiled <folder>] | --files <file>... | --entry-shadow <tree> <folder>"; exit 2 ;;
  esac
done
cd "$root"
if [ "$mode" = tree ]; then
  mapfile -t core < <(grep -v '^#' "$here/boundary/core-folders.txt")
  mapfile -t files < <(find "${core[@]}" \( -name '*.cpp' -o -name '*.h' \) -type f 2>/dev/null | sort)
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

MODE=$mode ROOT=$root COMPILED=$compiled SHADOW=${shadow:-} ALLOWED=$allowed MEMBERS=$members FUNCTIONS=$functions \
  perl -I"$here" - "${files[@]}" <<'PERL'
use strict;
use warnings;
use CompiledUnits;
use SourceText;
use File::Path qw(make_path);
use File::Basename qw(dirname);

my @allowed = map { [ (split /\t/)[0, 1] ] } split /\n/, $ENV{ALLOWED};
my $qualified = qr/(?:template\s+)?(?:(?:\w+\s*)?::\s*)*/;
my $calls = qr/(?:(?:\.|->)\s*$qualified($ENV{MEMBERS})|\bg_ptrLogWriter\s*->\s*(Write)|(?<![\w.>])(?:[\w:]*::)?($ENV{FUNCTIONS}))\s*\(/;
# Taken by address: called later through a pointer that no check reads.
my $address = qr/&\s*$qualified\b($ENV{MEMBERS}|$ENV{FUNCTIONS})\b(?!\s*\()/;
# Words after which `operator<<` is an expression, not a declared name.
my $expressionWords = qr/^(?:return|using|throw|else|do|case|co_return|co_yield|co_await|new|delete|sizeof|typeid|template|not|and|or|xor|bitand|bitor|compl)$/;
my $precision = qr/%[-+ #0]*(?:\d+|\*)?\.(?:\d+|\*)?s/;
my $status = 0;
my %said;
my $mayName = sub {
  my ($file, $name) = @_;
  grep { $_->[0] eq $file && $name =~ /$_->[1]/ } @allowed;
};

# Judges one file's text; $shown holds the lines a report quotes (the file's
# own, where the text is what the compiler read of it), $as what the text is.
sub Judge {
  my ($file, $text, $shown, $as) = @_;
  my $say = sub {
    my ($n, $what) = @_;
    my $line = "$file:$n: $what$as: " . ($shown->[$n - 1] // "") . "\n";
    print $line unless $said{$line}++;
    $status = 1;
  };
  # Comments and literals blanked, their line breaks kept: they say nothing
  # about calls. Where each begins and ends is where the compiler finds it
  # (SourceText::Scan).
  my $scan = SourceText::Scan($text);
  my $code = $scan->{plain};
  my $codeSay = sub { my ($at, $what) = @_; $say->(1 + (substr($code, 0, $at) =~ tr/\n//), $what) };
  for my $literal (@{ $scan->{literals} }) {
    my ($start, undef, $kind, $body) = @$literal;
    $codeSay->($start, "a text cut by its format's precision") if $kind ne "'" && $body =~ $precision;
  }
  while ($code =~ /$calls/g) {
    my $name = $1 // $2 // $3;
    $codeSay->($-[0], "a printf-style call outside the formatting entry ($name)") unless $mayName->($file, $name);
  }
  while ($code =~ /$address/g) {
    $codeSay->($-[0], "a printf-style function taken by address ($1)") unless $mayName->($file, $1);
  }
  # Preprocessor directives, continued lines included: a macro may spell
  # what the code then does not.
  my @directives = map { [ $_->{start}, $_->{end} ] } @{ $scan->{directives} };
  while ($code =~ /\boperator\b(\s*<<(?!=))?/g) {
    my ($at, $shift) = ($-[0], defined $1);
    if (grep { $at >= $_->[0] && $at < $_->[1] } @directives) {
      $codeSay->($at, "an operator named in a macro");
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
    $codeSay->($at, "operator<< named outside a declaration") unless $declared;
  }
}

sub Read {
  my ($file) = @_;
  open(my $in, "<", $file) or die "$file: $!\n";
  my $text = do { local $/; <$in> };
  close $in;
  return $text;
}

# The allowed headers' macros that make a call they may name, kept as a call
# of a name of their own: a shadow header, found before the real one, takes
# the real one in and defines them again.
if ($ENV{MODE} eq "shadow") {
  for my $entry (@allowed) {
    my ($file, $names) = @$entry;
    next unless $file =~ /\.h$/ && -f "$ENV{ROOT}/$file";
    my @kept;
    for my $directive (@{ SourceText::Scan(Read("$ENV{ROOT}/$file"))->{directives} }) {
      next unless $directive->{name} eq "define" && $directive->{rest} =~ /^\s+(\w+)(\(?)(.*)$/s;
      my ($macro, $takes, $body) = ($1, $2, $3);
      my $makes = 0;
      while ($body =~ /$calls/g) { $makes = 1 if ($1 // $2 // $3) =~ /$names/ }
      push @kept, $takes ? "#undef $macro\n#define $macro(...) ${macro}_entry_call_(__VA_ARGS__)\n"
                         : "#undef $macro\n#define $macro ${macro}_entry_call_\n" if $makes;
    }
    next unless @kept;
    make_path(dirname("$ENV{SHADOW}/$file"));
    open(my $out, ">", "$ENV{SHADOW}/$file") or die "$ENV{SHADOW}/$file: $!\n";
    print $out "#pragma once\n#include \"$ENV{ROOT}/$file\"\n", @kept;
    close $out;
  }
  exit 0;
}

Judge($_, Read($_), [ split /\n/, Read($_) ], "") for @ARGV;

# Each core source as compiled: the lines of every file it read but the
# platform's declarations (the product's own code), each file's lines put
# back at their numbers.
if ($ENV{COMPILED} ne "") {
  my %judged;
  CompiledUnits::Each($ENV{COMPILED}, sub {
    my ($unit, $items) = @_;
    my %lines;
    for my $item (@$items) {
      next unless $item->[0] eq "text";
      my (undef, $file, $n, $text) = @$item;
      next if $n < 1 || $file =~ m{^(?:/|<|platform/)};
      my $at = \$lines{$file}[$n - 1];
      $$at = defined $$at ? "$$at $text" : $text;
    }
    for my $file (sort keys %lines) {
      my $text = join("\n", map { $_ // "" } @{ $lines{$file} }) . "\n";
      next if $judged{$file}{$text}++;
      Judge($file, $text, [ split /\n/, Read($file) ], " (as $unit->{source} compiles it)");
    }
  });
}
print "printf-style calls go through the formatting entry\n" unless $status;
exit $status;
PERL
