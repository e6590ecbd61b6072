package SourceText;

# C++ text as the compiler's first phases read it, for the checks that judge
# the core's sources: where a comment, a literal and a directive begin and
# end, so that a check finds a directive, a line marker or a call where the
# compiler finds one, and nowhere else.
#
#   SourceText::Scan($text)    a file as spelled: {plain, literals, directives}
#   SourceText::Row($row, $open[, 1])
#                              a row of preprocessed text (preprocess-core.sh)
#
# Scan reads line breaks as the compiler does (CR LF and a lone CR are one),
# joins the lines a backslash-newline continues (blanks before the newline
# included, as the compiler takes them) except inside a raw string, where the
# join is undone, and takes a comment as one blank, so that a comment over
# several lines continues the line it starts on. A directive starts at a `#`
# or `%:` that stands first on a line, blanks and comments before it aside;
# it runs to the end of its line, and a raw string in it ends there too.
#   plain       the text with each comment blanked and each literal made
#               quotes around blanks, its line breaks kept: a line stands at
#               its number
#   literals    [start, end, kind ('"', "'" or 'R'), text]
#   directives  {line, start, end, name (its first word or number, '' for
#               none), rest (what follows the name, a comment as a blank)}
#
# Row reads one row of the preprocessor's output from where the row before
# left off ($open: the closing of the raw string it starts inside, undef for
# none) and answers the closing of the raw string it leaves open (undef for
# none) and, with a third argument, the row with its literals blanked. A row
# that starts outside a literal with `#` is the preprocessor's own (a line
# marker, an include kept by -dI, a pragma): the caller reads it as such
# rather than through Row. Only a raw string spans rows: the preprocessor
# writes every other token whole on one row.

use strict;
use warnings;

# The preprocessor's line marker: `# <line> "<file>" <flags>`.
our $marker = qr/^# (\d+) "((?:[^"\\]|\\.)*)"((?: \d+)*)$/;

my $word = qr/(?>[A-Za-z_\$\x80-\xff][A-Za-z0-9_\$\x80-\xff]*)/;
# A digit separator or an exponent's sign belongs to the number: `1'000`
# opens no character literal.
my $number = qr/(?>\.?[0-9](?:[eEpP][+-]|'[0-9A-Za-z_]|[0-9A-Za-z_.])*)/;
# An ordinary literal; one without its closing quote ends with its line.
my $quoted = qr/"(?:[^"\\\n]|\\[^\n])*(?:"|(?=\n)|\z)|'(?:[^'\\\n]|\\[^\n])*(?:'|(?=\n)|\z)/;
# Code in which nothing begins that the scan must see: no literal, comment,
# line break, or word that a quote follows (a literal's prefix, or not).
my $plainRun = qr{(?:[^"'/\n\\A-Za-z0-9_\$\x80-\xff.]|/(?![/*])|\.(?![0-9])|\\(?!\n)|$number|$word(?!["']))+};
# A raw string's delimiter, as the compiler takes one.
my $delimiter = qr/[^ ()\\\t\n\x0B\f]{0,16}/;

sub Scan {
    my ($source) = @_;
    (my $text = $source) =~ s/\r\n?/\n/g;
    my ($spliced, @splices) = ("");
    {
        my $last = 0;
        while ($text =~ /\\[ \t\f\x0B]*\n/g) {
            $spliced .= substr($text, $last, $-[0] - $last);
            push @splices, [ length $spliced, $-[0], $+[0] - $-[0] ];
            $last = $+[0];
        }
        $spliced .= substr($text, $last);
    }
    # Offsets of the joined text in the text, and back.
    my $inText = sub {
        my ($at) = @_;
        my $offset = $at;
        for (@splices) { last if $_->[0] > $at; $offset += $_->[2] }
        return $offset;
    };
    my $inSpliced = sub {
        my ($offset) = @_;
        my $at = $offset;
        for (@splices) { last if $_->[1] >= $offset; $at -= $_->[2] }
        return $at;
    };
    my @breaks;
    push @breaks, $-[0] while $text =~ /\n/g;
    my $lineOf = sub {
        my ($offset) = @_;
        my ($low, $high) = (0, scalar @breaks);
        while ($low < $high) {
            my $mid = int(($low + $high) / 2);
            if ($breaks[$mid] < $offset) { $low = $mid + 1 } else { $high = $mid }
        }
        return $low + 1;
    };
    my $plain = $text;
    my (@literals, @directives, $directive);
    # The text span of the joined span [$from, $to).
    my $span = sub { my ($from, $to) = @_; return ($inText->($from), $inText->($to - 1) + 1) };
    my $literal = sub {
        my ($start, $end, $kind) = @_;
        my $body = substr($text, $start, $end - $start);
        push @literals, [ $start, $end, $kind, $body ];
        (my $blank = $body) =~ s/[^\n]/ /g;
        my $quote = $kind eq "'" ? "'" : '"';
        substr($blank, 0, 1) = $quote;
        substr($blank, -1, 1) = $quote if $end - $start > 1 && substr($blank, -1) ne "\n";
        substr($plain, $start, $end - $start) = $blank;
        $directive->{rest} .= $body if $directive && defined $directive->{name};
    };
    my $bol = 1;
    my $header = 0;    # an include's name may follow: <...> is one token
    my $length = length $spliced;
    pos($spliced) = 0;
    while (pos($spliced) < $length) {
        my $at = pos($spliced);
        if ($spliced =~ /\G\n/gc) {
            if ($directive) {
                $directive->{end} = $inText->($at);
                $directive->{name} //= "";
                push @directives, $directive;
                undef $directive;
            }
            $bol = 1;
            next;
        }
        if ($spliced =~ /\G[ \t\f\x0B]+/gc) {
            $directive->{rest} .= " " if $directive && defined $directive->{name};
            next;
        }
        if ($spliced =~ m{\G(?://[^\n]*|/\*.*?(?:\*/|\z))}gcs) {
            my ($from, $to) = $span->($at, pos($spliced));
            substr($plain, $from, $to - $from) =~ s/[^\n]/ /g;
            $directive->{rest} .= " " if $directive && defined $directive->{name};
            next;
        }
        if ($bol) {
            $bol = 0;
            next if $spliced =~ /\G(?:##|%:%:)/gc;
            if ($spliced =~ /\G(?:#|%:)/gc) {
                my $start = $inText->($at);
                $directive = { line => $lineOf->($start), start => $start, name => undef, rest => "" };
                next;
            }
        }
        if ($directive && !defined $directive->{name}) {
            if ($spliced =~ /\G(?:$word(?!["'])|$number)/gc) {
                $directive->{name} = substr($spliced, $at, pos($spliced) - $at);
                $header = $directive->{name} =~ /^(?:include|include_next|import)$/;
                next;
            }
            $directive->{name} = "";
        }
        if ($header) {
            $header = 0;
            if ($spliced =~ /\G<[^>\n]*>/gc) {
                $directive->{rest} .= substr($spliced, $at, pos($spliced) - $at);
                next;
            }
        }
        if ($spliced =~ /\G((?:u8|[uUL])?R)"/gc) {
            my $quote = $inText->(pos($spliced) - 1);
            if (substr($text, $quote, 18) =~ /^"($delimiter)\(/) {
                # The body as written: its joins undone.
                my $closing = ")$1\"";
                my $limit = length $text;
                if ($directive) {
                    my $break = index($spliced, "\n", $at);
                    $limit = $break < 0 ? $limit : $inText->($break);
                }
                my $end = index($text, $closing, $quote + length($1) + 2);
                $end = $end < 0 || $end + length($closing) > $limit ? $limit : $end + length($closing);
                $literal->($inText->($at), $end, "R");
                pos($spliced) = $inSpliced->($end);
                next;
            }
            pos($spliced) = $at;
        }
        if ($spliced =~ /\G(?:u8|[uUL])?(?=(["']))/gc) {
            my $kind = $1;
            $spliced =~ /\G$quoted/gc;
            $literal->($span->($at, pos($spliced)), $kind);
            next;
        }
        pos($spliced) = $at;
        $spliced =~ /\G(?:$plainRun|$word|.)/gcs;
        $directive->{rest} .= substr($spliced, $at, pos($spliced) - $at) if $directive;
    }
    if ($directive) {
        $directive->{end} = length $text;
        $directive->{name} //= "";
        push @directives, $directive;
    }
    return { text => $text, plain => $plain, literals => \@literals, directives => \@directives };
}

sub Row {
    my ($row, $open, $blanked) = @_;
    my $code = $blanked ? $row : undef;
    my $blank = sub {
        my ($from, $to) = @_;
        substr($code, $from, $to - $from) = " " x ($to - $from) if $blanked;
    };
    my $at = 0;
    if (defined $open) {
        my $end = index($row, $open);
        if ($end < 0) {
            $blank->(0, length $row);
            return ($open, $code);
        }
        $at = $end + length $open;
        $blank->(0, $at);
        undef $open;
    }
    return (undef, $code) unless $blanked || index($row, 'R"', $at) >= 0;
    pos($row) = $at;
    while (pos($row) < length $row) {
        my $from = pos($row);
        if ($row =~ /\G(?:u8|[uUL])?R"($delimiter)\(/gc) {
            my $closing = ")$1\"";
            my $end = index($row, $closing, pos($row));
            if ($end < 0) {
                $open = $closing;
                $end = length $row;
            } else {
                $end += length $closing;
            }
            $blank->($from, $end);
            pos($row) = $end;
            next;
        }
        pos($row) = $from;
        if ($row =~ /\G(?:u8|[uUL])?(?=["'])/gc) {
            $row =~ /\G$quoted/gc;
            $blank->($from, pos($row));
            next;
        }
        pos($row) = $from;
        $row =~ /\G(?:$plainRun|$word|.)/gcs;
    }
    return ($open, $code);
}

1;
