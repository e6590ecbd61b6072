#!/usr/bin/env bash
# Keeps text from outside out of log lines and failure texts unless escaped:
# every "%s" of a printf-style call in the core (a log line, a failure text,
# a screen line) takes one of
# - a text shown through ShownText::Of (control characters, bytes past
#   ASCII and the backslash escaped), or
# - a text the process makes itself: a string literal, a named constant
#   (c_...), a choice between such texts, the operation's name (__func__,
#   __PRETTY_FUNCTION__), or an argument that tests/boundary/shown-exempt.txt
#   lists for its file with the reason why the process makes it.
# A call of a printf-style function whose format is neither a literal nor a
# named constant holding one is refused as well: its arguments could not be
# checked. With -l, every "%s" argument is listed with its verdict.
# Building a value (snprintf into a name or a path) is no text for a reader
# and is not checked here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export LC_ALL=C
list=0
[ "${1:-}" = "-l" ] && { list=1; shift; }
exempt="$root/tests/boundary/shown-exempt.txt"
# --samples EXEMPT FILE...: checks the given files against the given list
# instead (the check's own test).
if [ "${1:-}" = "--samples" ]; then
  exempt=$2
  shift 2
  files="$*"
else
  # The core; the platform's code stands for the product's libraries, whose
  # texts (a CXqError's among them) the core shows when it logs them.
  files=$(find common context contexts job agentshared agent legacy \( -name '*.cpp' -o -name '*.h' \) | sort)
fi
# shellcheck disable=SC2086
exec perl - "$exempt" "$list" $files <<'PERL'
use strict;
use warnings;

my ($exemptFile, $list, @files) = @ARGV;

# The printf-style operations of the tree and the index of their format among
# the arguments (the declarations carry format(printf, ...)).
my %formatAt = (
    Debug => 1, DebugLvl => 2, Error => 1, Writer => 3, Write => 3,
    MakeString => 0, Printed => 0, Fail => 2, SetFirstErr => 2, ErrorErrNo => 2, NET_ERROR => 1,
);
# Operations that only build a value (a name, a path, a number as text).
my %valueBuilders = map { $_ => 1 } qw(snprintf vsnprintf sprintf);

my %exempt;
my %exemptConversions;
my $status = 0;
open(my $ex, "<", $exemptFile) or die "cannot read $exemptFile\n";
while (my $line = <$ex>) {
    chomp $line;
    next if $line =~ /^\s*(#|$)/;
    my ($file, $expr, $why) = split /\t+/, $line;
    if (!defined $why || $why !~ /\S/) {
        print "exemption without a reason: $line\n";
        $status = 1;
        next;
    }
    # "format EXPR" names a format taken from a table, and its reason starts
    # with the conversions of every format the table holds, quoted.
    if ($expr =~ /^format\s+(.*)$/) {
        my $key = "$file\tformat " . norm($1);
        if ($why !~ /^"([^"]*)"/) {
            print "format exemption without its conversions: $line\n";
            $status = 1;
            next;
        }
        $exemptConversions{$key} = $1;
        $exempt{$key} = 0;
        next;
    }
    $exempt{"$file\t" . norm($expr)} = 0;
}
close $ex;

sub norm { my ($t) = @_; $t =~ s/\s+//g; return $t; }

# Comments become spaces (line breaks kept), literals stay.
sub strip {
    my ($src) = @_;
    my $out = "";
    my $n = length $src;
    my $i = 0;
    while ($i < $n) {
        my $c = substr($src, $i, 1);
        my $two = substr($src, $i, 2);
        if ($two eq "//") {
            my $end = index($src, "\n", $i);
            $end = $n if $end < 0;
            $out .= " " x ($end - $i);
            $i = $end;
        } elsif ($two eq "/*") {
            my $end = index($src, "*/", $i + 2);
            $end = $end < 0 ? $n : $end + 2;
            (my $gap = substr($src, $i, $end - $i)) =~ s/[^\n]/ /g;
            $out .= $gap;
            $i = $end;
        } elsif ($src =~ /\GR"([^(\s]*)\(/gc && pos($src) == $i + 3 + length($1)) {
            my $close = ")$1\"";
            my $end = index($src, $close, $i);
            $end = $end < 0 ? $n : $end + length $close;
            $out .= substr($src, $i, $end - $i);
            $i = $end;
        } elsif ($c eq "\"" || ($c eq "'" && !($i > 0 && substr($src, $i - 1, 1) =~ /[0-9A-Fa-f]/))) {
            my $j = $i + 1;
            while ($j < $n) {
                my $d = substr($src, $j, 1);
                if ($d eq "\\") { $j += 2; next; }
                last if $d eq $c;
                $j++;
            }
            $out .= substr($src, $i, $j + 1 - $i);
            $i = $j + 1;
        } else {
            $out .= $c;
            $i++;
        }
        pos($src) = $i;
    }
    return $out;
}

# The literal text of an expression made only of adjacent string literals.
sub literal {
    my ($e) = @_;
    $e =~ s/^\s+|\s+$//g;
    # PRI... macros stand for a conversion's length and letter.
    return undef unless $e =~ /^(?:(?:(?:u8|L|u|U)?"(?:[^"\\]|\\.)*"|PRI[a-zA-Z0-9]+)\s*)+$/s;
    return undef unless $e =~ /"/;
    my $text = "";
    while ($e =~ /"((?:[^"\\]|\\.)*)"|PRI[a-zA-Z]*([a-zA-Z])[0-9A-Z]*/gs) {
        $text .= defined $1 ? $1 : "ll$2";
    }
    return $text;
}

# Top-level arguments of the call whose "(" is at $open; also the index after ")".
sub arguments {
    my ($s, $open) = @_;
    my @args;
    my $depth = 0;
    my $start = $open + 1;
    my $n = length $s;
    for (my $i = $open; $i < $n; $i++) {
        my $c = substr($s, $i, 1);
        if ($c eq "\"" || $c eq "'") {
            my $j = $i + 1;
            while ($j < $n) {
                my $d = substr($s, $j, 1);
                if ($d eq "\\") { $j += 2; next; }
                last if $d eq $c;
                $j++;
            }
            $i = $j;
        } elsif ($c =~ /[(\[{]/) {
            $depth++;
        } elsif ($c =~ /[)\]}]/) {
            $depth--;
            if ($depth == 0) {
                push @args, substr($s, $start, $i - $start);
                return (\@args, $i + 1);
            }
        } elsif ($c eq "," && $depth == 1) {
            push @args, substr($s, $start, $i - $start);
            $start = $i + 1;
        }
    }
    return (\@args, $n);
}

# The conversions of a format: for each argument it takes, its letter.
sub conversions {
    my ($format) = @_;
    my @taken;
    while ($format =~ /%([-+ #0']*)(\*|\d+)?(?:\.(\*|\d*))?(hh|h|ll|l|j|z|t|L|q)?([diouxXeEfFgGaAcspn%])/g) {
        next if $5 eq "%";
        push @taken, "*" if defined $2 && $2 eq "*";
        push @taken, "*" if defined $3 && $3 eq "*";
        push @taken, $5;
    }
    return @taken;
}

# Named constants of every file that hold a literal, for formats given by name.
my %constants;
my %definitions;
my %stripped;
for my $file (@files) {
    open(my $fh, "<", $file) or die "cannot read $file\n";
    local $/;
    my $src = <$fh>;
    close $fh;
    $stripped{$file} = strip($src);
    while ($stripped{$file} =~ /\bconst\b[^;={}()]*?\b(\w+)(?:\[\])?\s*=\s*((?:"(?:[^"\\]|\\.)*"\s*)+);/g) {
        $constants{"$file\t$1"} = literal($2);
        $definitions{$1}++;
        $constants{$1} = literal($2);
    }
}

sub lineOf { my ($s, $at) = @_; return 1 + (substr($s, 0, $at) =~ tr/\n//); }

# Whether an argument is a text the process makes itself or one shown escaped.
sub accepted {
    my ($file, $e, $localShown) = @_;
    $e =~ s/^\s+|\s+$//g;
    1 while $e =~ s/^\((.*)\)$/$1/s && balanced($1);
    return "literal" if defined literal($e);
    (my $bare = $e) =~ s/\.c_str\(\)$//;
    return "shown" if $bare =~ /^ShownText::Of\((.*)\)$/s && balanced($1);
    return "shown" if $localShown && $bare =~ /^Shown\((.*)\)$/s && balanced($1);
    # The C library's fixed text for an error number.
    return "constant" if $e =~ /^std::strerror\(\w+\)$/;
    return "constant" if $e =~ /^(?:\w+::)*c_\w+(?:\.c_str\(\))?$/;
    return "constant" if $e =~ /^(?:__func__|__FUNCTION__|__PRETTY_FUNCTION__|nullptr)$/;
    if (my ($cond, $yes, $no) = ternary($e)) {
        my $a = accepted($file, $yes, $localShown);
        my $b = accepted($file, $no, $localShown);
        return "choice" if $a && $b;
    }
    my $key = "$file\t" . norm($e);
    if (exists $exempt{$key}) {
        $exempt{$key}++;
        return "listed";
    }
    return undef;
}

sub balanced {
    my ($t) = @_;
    my $depth = 0;
    for my $c (split //, $t) {
        $depth++ if $c eq "(";
        $depth-- if $c eq ")";
        return 0 if $depth < 0;
    }
    return $depth == 0;
}

# The branches of a top-level "a ? b : c".
sub ternary {
    my ($e) = @_;
    my ($depth, $q, $question) = (0, "", -1);
    my $nest = 0;
    my @chars = split //, $e;
    for (my $i = 0; $i < @chars; $i++) {
        my $c = $chars[$i];
        if ($c eq "\"" || $c eq "'") {
            my $j = $i + 1;
            while ($j < @chars) {
                if ($chars[$j] eq "\\") { $j += 2; next; }
                last if $chars[$j] eq $c;
                $j++;
            }
            $i = $j;
            next;
        }
        $depth++ if $c =~ /[(\[{]/;
        $depth-- if $c =~ /[)\]}]/;
        next if $depth != 0;
        if ($c eq "?") {
            $question = $i if $question < 0;
            $nest++ if $question != $i;
        } elsif ($c eq ":" && $question >= 0) {
            next if ($chars[$i + 1] // "") eq ":" || ($i > 0 && $chars[$i - 1] eq ":");
            if ($nest > 0) { $nest--; next; }
            return (substr($e, 0, $question), substr($e, $question + 1, $i - $question - 1), substr($e, $i + 1));
        }
    }
    return ();
}

# The formats an argument stands for: a literal, a named constant holding one,
# or a choice between such; none when it is none of these.
sub formats {
    my ($file, $e) = @_;
    $e =~ s/^\s+|\s+$//g;
    1 while $e =~ s/^\((.*)\)$/$1/s && balanced($1);
    my $text = literal($e);
    return ($text) if defined $text;
    if ($e =~ /^(?:\w+::)*(\w+)$/) {
        # The file's own constant, else the one of that name in the tree.
        return ($constants{"$file\t$1"}) if exists $constants{"$file\t$1"};
        return ($constants{$1}) if exists $constants{$1} && $definitions{$1} == 1;
    }
    if (my ($cond, $yes, $no) = ternary($e)) {
        my @a = formats($file, $yes);
        my @b = formats($file, $no);
        return (@a, @b) if @a && @b;
    }
    return ();
}

for my $file (@files) {
    my $s = $stripped{$file};
    # A helper of the file that only hands its text to ShownText::Of.
    my $localShown = $s =~ /\bShown\(const std::string& \w+\)\s*\{\s*return ShownText::Of\(\w+\);\s*\}/;
    while ($s =~ /(->|\.)?\s*((?:[A-Za-z_]\w*::)*[A-Za-z_]\w*)\s*\(/g) {
        my ($member, $name) = ($1 // "", $2);
        my $open = pos($s) - 1;
        my $short = $name;
        $short =~ s/.*:://;
        next if $valueBuilders{$short};
        next if $name =~ /^(if|while|for|switch|return|sizeof|__attribute__|format|defined)$/;
        my ($args) = arguments($s, $open);
        my $formatIndex = -1;
        my @formats;
        for my $k (0 .. $#$args - 1) {
            my @f = grep { conversions($_) } formats($file, $args->[$k]);
            next unless @f;
            ($formatIndex, @formats) = ($k, @f);
            last;
        }
        my $line = lineOf($s, $open);
        if ($formatIndex < 0) {
            my $at = $formatAt{$short};
            next unless defined $at && $at < $#$args;
            # The log writer's Write; another class's Write takes no format.
            next if $short eq "Write" && $member ne "->";
            (my $f = $args->[$at]) =~ s/^\s+|\s+$//g;
            # A declaration: a parameter, no argument.
            next if $f =~ /^(?:const\s+)?[\w:<>]+\s*[*&]*\s+[*&]*\w+$/;
            my $key = "$file\tformat " . norm($f);
            if (exists $exempt{$key}) {
                # A format the process picks from its own table of literals:
                # the exemption names the conversions its arguments meet.
                $exempt{$key}++;
                my $given = $exemptConversions{$key};
                @formats = ($given);
                $formatIndex = $at;
            } else {
                # A printf-style call whose arguments could not be checked.
                print "$file:$line: $name: format neither a literal nor a named constant: $f\n";
                $status = 1;
                next;
            }
        }
        for my $format (@formats) {
            my @taken = conversions($format);
            my $k = $formatIndex;
            for my $letter (@taken) {
                $k++;
                last if $k > $#$args;
                next unless $letter eq "s";
                (my $arg = $args->[$k]) =~ s/\s+/ /g;
                $arg =~ s/^ | $//g;
                my $verdict = accepted($file, $args->[$k], $localShown);
                if ($list) {
                    printf "%s:%d: %s: %s: %s\n", $file, $line, $name, $verdict // "RAW", $arg;
                } elsif (!$verdict) {
                    print "$file:$line: $name: \"%s\" takes a text neither shown nor listed: $arg\n";
                    $status = 1;
                }
            }
        }
    }
}
for my $key (sort keys %exempt) {
    next if $exempt{$key};
    (my $shown = $key) =~ s/\t/: /;
    print "listed but not used: $shown\n";
    $status = 1;
}
print "shown texts ok\n" if $status == 0 && !$list;
exit $status;
PERL
