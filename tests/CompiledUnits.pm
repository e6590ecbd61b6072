package CompiledUnits;

# The core's sources as the compiler read them (tests/preprocess-core.sh), for
# the checks that judge what is compiled rather than what is spelled.
#
#   CompiledUnits::Each($folder, sub { my ($unit, $items) = @_; ... });
#
# calls the visitor once per unit (a core source: `$unit->{source}`, its path
# in the tree) with what the compiler read, in its order:
#   ["enter", $file]                     a file opened (a tree path, or the
#                                        absolute path of one outside it)
#   ["include", $from, $line, $kind, $name, $to]
#                                        an include directive of a tree file:
#                                        $kind `"` or `<`, $name as the
#                                        compiler took it (a computed one
#                                        expanded), $to the tree path it
#                                        names, undef outside the tree
#   ["text", $file, $line, $text, $open] a line of a tree file, its macros
#                                        expanded (the formatting entry's
#                                        printf-style ones left as calls);
#                                        $open the closing of the raw string
#                                        it starts inside, undef for none
# A directive the compiler met but did not open again (a header already read)
# is resolved on the unit's include path as the compiler would. A marker or
# an include is a row the preprocessor wrote: a row inside a raw string is
# text, whatever it reads like (SourceText::Row).

use strict;
use warnings;
use Cwd qw(realpath);
use File::Basename qw(dirname);
use JSON::PP;
use SourceText;

sub Each {
    my ($folder, $visit) = @_;
    open(my $in, "<", "$folder/units.json") or die "$folder/units.json: $!\n";
    my $meta = decode_json(do { local $/; <$in> });
    close $in;
    my ($root, $shadow) = ($meta->{root}, $meta->{shadow});
    my %inTree;
    # A tree path for an absolute one; the entry's shadow reads as the entry.
    my $tree = sub {
        my ($path) = @_;
        return $inTree{$path} if exists $inTree{$path};
        my $real = realpath($path);
        my $name = $path;
        if (defined $real) {
            $real =~ s{^\Q$shadow\E/}{$root/};
            $name = $real =~ m{^\Q$root\E/(.+)$} ? $1 : $real;
        }
        return $inTree{$path} = $name;
    };
    for my $unit (@{ $meta->{units} }) {
        my @items;
        my @stack;    # [absolute path as the compiler named it, tree name]
        my $line = 1;
        my $pending;
        my $resolve = sub {
            my ($from, $kind, $name) = @_;
            my @dirs;
            push @dirs, dirname($from), @{ $unit->{quote} } if $kind eq '"';
            push @dirs, @{ $unit->{angle} };
            for my $dir ($name =~ m{^/} ? ("") : @dirs) {
                next if $dir eq $shadow;
                my $path = $dir eq "" ? $name : "$dir/$name";
                next unless -f $path;
                my $to = $tree->($path);
                return $to =~ m{^/} ? undef : $to;
            }
            return undef;
        };
        my $flush = sub {
            return unless $pending;
            my ($fromPath, $from, $at, $kind, $name) = @$pending;
            push @items, [ "include", $from, $at, $kind, $name, $resolve->($fromPath, $kind, $name) ];
            undef $pending;
        };
        my $open;    # the closing of the raw string the next row starts inside
        open(my $text, "<", "$folder/$unit->{n}.i") or die "$folder/$unit->{n}.i: $!\n";
        while (my $row = <$text>) {
            chomp $row;
            if (!defined $open && $row =~ $SourceText::marker) {
                my ($number, $path, $flags) = ($1, $2, $3);
                $path = "$unit->{directory}/$path" unless $path =~ m{^/|^<};
                my $name = $path =~ /^</ ? $path : $tree->($path);
                if ($flags =~ /\b1\b/) {
                    if ($pending) {
                        my ($fromPath, $from, $at, $kind, $spelled) = @$pending;
                        push @items, [ "include", $from, $at, $kind, $spelled, $name =~ m{^[/<]} ? undef : $name ];
                        undef $pending;
                    }
                    push @stack, [ $path, $name ];
                    push @items, [ "enter", $name ];
                } elsif ($flags =~ /\b2\b/) {
                    pop @stack while @stack > 1 && $stack[-1][1] ne $name;
                    $stack[-1] = [ $path, $name ] if @stack;
                } else {
                    if (@stack) { $stack[-1] = [ $path, $name ] } else { @stack = ([ $path, $name ]) }
                }
                $line = $number;
                next;
            }
            my $starts = $open;
            ($open) = SourceText::Row($row, $open) if defined $open || index($row, 'R"') >= 0 && $row !~ /^#/;
            next unless @stack;
            my ($path, $name) = @{ $stack[-1] };
            if (!defined $starts && $row =~ /^#\s*(?:include|include_next|import)\s*([<"])(.*?)[>"]/) {
                $flush->();
                $pending = [ $path, $name, $line, $1, $2 ];
            } else {
                $flush->();
                push @items, [ "text", $name, $line, $row, $starts ];
            }
            $line++;
        }
        $flush->();
        close $text;
        $visit->($unit, \@items);
    }
}

1;
