#!/usr/bin/env bash
# The code a guide page (CONTRIBUTING.md, context/README.md) shows in a fenced
# block is the tree's own, so the page's example builds and runs as written and
# cannot drift from the code:
# each fenced block follows a line `<!-- quoted from <path> -->` (a file of the
# tree, named from its root) and stands in that file as a run of its lines,
# byte for byte. A fence indented with the text around it is read without that
# indent.
#   check-guide-quotes.sh [--root <tree>] [<page>...] the pages (CONTRIBUTING.md of the tree)
#   check-guide-quotes.sh --samples                  refuses each sample of
#                                                    tests/boundary/guide-quote-samples.txt
#                                                    with its "refused:" messages alone
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
export LC_ALL=C

if [ "${1:-}" = "--samples" ]; then
  samples=$here/boundary/guide-quote-samples.txt
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  count=$(grep -c '^=== ' "$samples")
  status=0
  for n in $(seq 1 "$count"); do
    rm -rf "$work/tree" && mkdir "$work/tree"
    # The sample's files into the tree; its name, then its "refused:" lines.
    perl -MFile::Path=make_path -MFile::Basename=dirname -e '
      my ($dir, $want, $samples) = @ARGV;
      open(my $in, "<", $samples) or die "$samples: $!\n";
      my ($section, $out) = (0, undef);
      while (my $line = <$in>) {
        if ($line =~ /^=== (.*)$/) {
          $section++;
          undef $out;
          print "$1\n" if $section == $want;
        } elsif ($section != $want) {
        } elsif ($line =~ /^--- (.*)$/) {
          make_path(dirname("$dir/$1"));
          open($out, ">", "$dir/$1") or die "$1: $!\n";
        } elsif (defined $out) {
          print $out $line;
        } elsif ($line =~ /^refused: (.*)$/) {
          print "$1\n";
        }
      }
    ' "$work/tree" "$n" "$samples" >"$work/expected"
    name=$(head -n 1 "$work/expected")
    expected=$(tail -n +2 "$work/expected" | sort)
    rc=0
    report=$(bash "$0" --root "$work/tree") || rc=$?
    got=$(sed -n 's/^CONTRIBUTING\.md:[0-9]*: //p' <<<"$report" | sed 's/: .*//' | sort -u)
    if [ -z "$expected" ] && [ "$rc" -ne 0 ]; then
      echo "sample \"$name\": refused where it should pass:"; echo "$report"; status=1
    elif [ -n "$expected" ] && { [ "$rc" -eq 0 ] || [ "$got" != "$expected" ]; }; then
      echo "sample \"$name\": expected [$expected], got:"; echo "$report"; status=1
    fi
  done
  [ "$status" -eq 0 ] && echo "guide quote samples ok ($count)"
  exit "$status"
fi

pages=()
while [ $# -gt 0 ]; do
  case $1 in
    --root) root=$(cd "$2" && pwd); shift 2 ;;
    -*) echo "usage: check-guide-quotes.sh [--root <tree>] [<page>...] | --samples"; exit 2 ;;
    *) pages+=("$1"); shift ;;
  esac
done
cd "$root"
[ ${#pages[@]} -gt 0 ] || pages=(CONTRIBUTING.md)

status=0
for page in "${pages[@]}"; do
perl -e '
  my ($page) = @ARGV;
  open(my $in, "<", $page) or die "$page: $!\n";
  my @lines = map { s/\n\z//r } <$in>;
  close $in;
  my ($status, $quotes) = (0, 0);
  sub Refuse { my ($at, $why) = @_; print "$page:$at: $why\n"; $status = 1; }
  my $marker = qr/^\s*<!-- quoted from (\S+) -->\s*$/;
  my $fence = qr/^(\s*)(```+|~~~+)/;
  my $n = 0;
  while ($n < @lines) {
    my $line = $lines[$n];
    if ($line =~ $fence) {
      Refuse($n + 1, "a fenced block with no quoted-from line before it");
    } elsif ($line =~ $marker) {
      my $path = $1;
      my $at = $n + 1;
      ++$n while $n + 1 < @lines && $lines[$n + 1] =~ /^\s*$/;
      if ($n + 1 >= @lines || $lines[$n + 1] !~ $fence) {
        Refuse($at, "a quoted-from line with no fenced block after it: $path");
        ++$n;
        next;
      }
      my ($indent, $mark) = ($lines[$n + 1] =~ $fence);
      my $open = $n + 2;
      my $close = $open;
      ++$close while $close < @lines && $lines[$close] !~ /^\s*\Q$mark\E\s*$/;
      if ($close >= @lines) {
        Refuse($open - 1, "a fenced block never closed");
        last;
      }
      my @block = map { s/^\Q$indent\E//r } @lines[$open .. $close - 1];
      $n = $close + 1;
      ++$quotes;
      if ($path =~ m{^/|(?:^|/)\.\.(?:/|$)}) {
        Refuse($at, "quotes a path outside the tree: $path");
        next;
      }
      if (!@block) {
        Refuse($at, "an empty quoted block: $path");
        next;
      }
      my $file;
      if (!-f $path || !open($file, "<", $path)) {
        Refuse($at, "quotes a file that is not in the tree: $path");
        next;
      }
      my @source = map { s/\n\z//r } <$file>;
      close $file;
      my $found = 0;
      for my $start (0 .. @source - @block) {
        my $k = 0;
        ++$k while $k < @block && $source[$start + $k] eq $block[$k];
        if ($k == @block) { $found = 1; last; }
      }
      next if $found;
      my %held = map { $_ => 1 } @source;
      my ($first) = grep { !$held{$block[$_]} } 0 .. $#block;
      Refuse($at, "a quoted block that is not in its file as written: $path, "
        . (defined $first ? "line " . ($first + 1) . " of the block is not there: [$block[$first]]"
                          : "its lines are there, not in this order together"));
    }
    ++$n;
  }
  print "guide quotes ok ($quotes blocks)\n" unless $status;
  exit $status;
' "$page" || status=1
done
exit "$status"
