#!/usr/bin/env bash
# What the compiler reads of each core source, for the checks that judge it
# (check-includes.sh, check-printf-calls.sh): a header named with angle
# brackets, through a macro or by another path, a file of any name included,
# an include that a condition drops, a name made by token pasting, all show
# there as the compiler takes them, where the spelled text hides them.
#
# Each core source of the compile database is preprocessed with its own
# command, keeping the include directives it meets (-dI: a computed one as
# the name it expands to), the line markers, and the lines of the tree's own
# files; what the system's headers hold is left out. The formatting entry's
# macros that make a printf-style call stay calls of a name of their own
# (check-printf-calls.sh --entry-shadow), so that the printf-call check judges
# what a file writes, not what the entry expands to; a shadow header put in
# front of the entry on the quoted include path does it, and the include
# check reads it as the entry itself.
#   preprocess-core.sh <source tree> <compile_commands.json> <out folder>
# The out folder gets units.json (each unit's source, folder and include
# path) and <n>.i, the kept text of unit n.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: preprocess-core.sh <source tree> <compile_commands.json> <out folder>"; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$1" && pwd -P)
database=$2
[ -f "$database" ] || { echo "no compile database $database (CMAKE_EXPORT_COMPILE_COMMANDS)"; exit 1; }
out=$3
# Made afresh: a folder this script did not make is left alone.
if [ -d "$out" ] && [ -n "$(ls -A "$out")" ] && [ ! -e "$out/.core-preprocessed" ]; then
  echo "$out holds files this script did not write: name another folder"; exit 1
fi
rm -rf "$out"
mkdir -p "$out/shadow"
touch "$out/.core-preprocessed"
out=$(cd "$out" && pwd -P)
export LC_ALL=C

bash "$here/check-printf-calls.sh" --entry-shadow "$root" "$out/shadow"

# Each unit's words, NUL-separated, in <n>.args: its folder, then the
# compiler's words (the build's own command, its output and -c left out).
HERE=$here ROOT=$root OUT=$out perl -MJSON::PP -MText::ParseWords -MCwd=realpath -MFile::Find -e '
  my ($root, $out) = ($ENV{ROOT}, $ENV{OUT});
  my @core = do {
    open(my $in, "<", "$ENV{HERE}/boundary/core-folders.txt") or die "core-folders.txt: $!\n";
    grep { length && !/^#/ } map { s/\s+$//r } <$in>;
  };
  my $entries = do { local $/; open(my $in, "<", $ARGV[0]) or die "$ARGV[0]: $!\n"; decode_json(<$in>) };
  my (@units, %compiled);
  for my $entry (@$entries) {
    my $dir = $entry->{directory};
    my $file = $entry->{file};
    $file = "$dir/$file" unless $file =~ m{^/};
    my $real = realpath($file) // next;
    next unless $real =~ m{^\Q$root\E/((?:@{[join "|", @core]})/.+)$};
    my $source = $1;
    next if $compiled{$source}++;
    my @words = $entry->{arguments} ? @{ $entry->{arguments} } : shellwords($entry->{command});
    my (@command, @quote, @angle);
    for (my $i = 0; $i < @words; $i++) {
      my $word = $words[$i];
      if ($word eq "-o") { $i++; next }
      next if $word eq "-c";
      # The search path, for the includes the compiler met but did not open
      # again (a header already read).
      if ($word =~ /^-(iquote|I|isystem|idirafter)(.*)$/) {
        my ($flag, $path) = ($1, $2);
        $path = $words[++$i] if $path eq "";
        $path = "$dir/$path" unless $path =~ m{^/};
        push @{ $flag eq "iquote" ? \@quote : \@angle }, $path;
      }
      push @command, $word;
    }
    # The entry shadowed in front of every other quoted folder but the
    # folder of the file that includes it, where only the entry itself sits.
    splice(@command, 1, 0, "-iquote", "$out/shadow");
    push @command, "-E", "-dI";
    my $n = @units;
    push @units, { n => $n, source => $source, directory => $dir, quote => \@quote, angle => \@angle };
    open(my $args, ">", "$out/$n.args") or die "$out/$n.args: $!\n";
    print $args join("\0", $dir, @command), "\0";
    close $args;
  }
  # Every core source the tree holds is compiled: one that the database
  # lacks (a unity batch, another build) would be judged by nothing here.
  my @missing;
  find({ no_chdir => 1, wanted => sub {
    (my $source = $File::Find::name) =~ s{^\Q$root\E/}{};
    push @missing, $source if -f && /\.cpp$/ && !$compiled{$source};
  } }, grep { -d } map { "$root/$_" } @core);
  die "the compile database holds no command for: @{[sort @missing]}\n" if @missing;
  open(my $list, ">", "$out/units.json") or die "$out/units.json: $!\n";
  print $list JSON::PP->new->canonical->pretty->encode({ root => $root, shadow => "$out/shadow", units => \@units });
  close $list;
' "$database"

# Keeps the markers, and the lines of the tree's files outside the out folder.
# A marker is a row the preprocessor wrote: one inside a raw string that
# spans rows is that string's text (tests/SourceText.pm). Only a stretch
# that holds a raw string's opening is read row by row: elsewhere a row that
# reads like a marker can be nothing else.
keep_tree_lines() {
  ROOT="$root/" OUT="$out/" DIR="$1" perl -I"$here" -MSourceText -e '
    my ($root, $out, $dir) = @ENV{qw(ROOT OUT DIR)};
    my $text = do { local $/; <STDIN> };
    my ($at, $length, $keep, $open) = (0, length $text, 0);
    while ($at < $length) {
      pos($text) = $at;
      my $next = $text =~ /^# [0-9]+ "(?:[^"\\\n]|\\.)*"(?: [0-9]+)*$/mg ? $-[0] : $length;
      my $stretch = substr($text, $at, $next - $at);
      if (defined $open || index($stretch, q{R"}) >= 0) {
        for my $row (split /\n/, $stretch) {
          ($open) = SourceText::Row($row, $open) if defined $open || index($row, q{R"}) >= 0 && $row !~ /^#/;
        }
      }
      print $stretch if $keep;
      last if $next >= $length;
      my $end = index($text, "\n", $next);
      $end = $length if $end < 0;
      my $row = substr($text, $next, $end - $next);
      if (defined $open) {
        ($open) = SourceText::Row($row, $open);
        print "$row\n" if $keep;
      } else {
        $row =~ $SourceText::marker;
        my $file = $2;
        $file = "$dir/$file" unless $file =~ m{^[/<]};
        $keep = index($file, $root) == 0 && index($file, $out) != 0;
        print "$row\n";
      }
      $at = $end + 1;
    }'
}
preprocess_one() {
  local n=$1 args
  mapfile -d '' -t args <"$out/$n.args"
  set -o pipefail
  (cd "${args[0]}" && "${args[@]:1}" 2>"$out/$n.err") | keep_tree_lines "${args[0]}" >"$out/$n.i"
}
export -f preprocess_one keep_tree_lines
export root out here
count=$(find "$out" -maxdepth 1 -name '*.args' | wc -l)
[ "$count" -gt 0 ] || { echo "no core source in $database"; exit 1; }
status=0
seq 0 $((count - 1)) | xargs -P "$(nproc)" -I{} bash -c 'preprocess_one {} || { echo "unit {} does not preprocess"; exit 255; }' || status=$?
if [ $status -ne 0 ]; then
  for err in "$out"/*.err; do [ -s "$err" ] && cat "$err"; done
  echo "the core's sources do not preprocess"
  exit 1
fi
echo "preprocessed $count core sources into $out"
