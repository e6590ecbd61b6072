#!/usr/bin/env bash
# A check that judges the tree (its spelling, and its core's sources as the
# compiler reads them) refuses each sample breach and passes the clean tree,
# so that it can fail where it must: a rule switched off fails here. The
# clean tree is tests/boundary/sample-tree.txt; each sample of <samples> puts
# its files into it (beside the clean ones, or in their place) and names by
# its "refused:" lines the messages the check must give, each at least once,
# and no other. The clean tree, and a sample marked "compiles", also compile
# as a core source does: nothing but the check stands in such a sample's way.
#   check-tree-samples.sh <compiler> <check script> <samples>
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: check-tree-samples.sh <compiler> <check script> <samples>"; exit 2; }
compiler=$1
check=$2
samples=$3
here=$(cd "$(dirname "$0")" && pwd)
clean=$here/boundary/sample-tree.txt
export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes the clean tree and, for a sample number above 0, that sample's files
# over it; prints the sample's name, then the lines before its first file.
write_tree() {
  perl -MFile::Path=make_path -MFile::Basename=dirname -e '
    my ($dir, $want, $clean, $samples) = @ARGV;
    my %files;
    for my $list ($clean, $samples) {
      open(my $in, "<", $list) or die "$list: $!\n";
      my ($section, $file, $taken) = (0, undef, 0);
      while (my $line = <$in>) {
        if ($line =~ /^=== (.*)$/) {
          $section++;
          undef $file;
          $taken = $list eq $clean || $section == $want;
          print "$1\n" if $list ne $clean && $taken;
        } elsif (!$taken) {
        } elsif ($line =~ /^--- (.*)$/) {
          $file = $1;
          $files{$file} = "";
        } elsif (defined $file) {
          $files{$file} .= $line;
        } elsif ($list ne $clean) {
          print $line;
        }
      }
      close $in;
    }
    for my $file (sort keys %files) {
      make_path(dirname("$dir/$file"));
      open(my $out, ">", "$dir/$file") or die "$dir/$file: $!\n";
      print $out $files{$file};
      close $out;
    }
  ' "$1" "$2" "$clean" "$samples"
}
core_sources() {
  local core
  mapfile -t core < <(grep -v '^#' "$here/boundary/core-folders.txt")
  (cd "$1" && find "${core[@]}" -name '*.cpp' 2>/dev/null | sort)
}
compile_database() {
  local tree=$1 first=1 source
  echo "["
  while IFS= read -r source; do
    [ $first -eq 1 ] || echo ","
    first=0
    printf '{"directory": "%s", "file": "%s/%s", "command": "%s -std=c++17 -DORADBAGENT_BUILDING -I%s -I%s/platform -o %s.o -c %s/%s"}' \
      "$tree" "$tree" "$source" "$compiler" "$tree" "$tree" "${source##*/}" "$tree" "$source"
  done < <(core_sources "$tree")
  echo "]"
}

# Judges one sample (0: the clean tree); says what is wrong, or nothing.
judge_sample() {
  local number=$1 tree=$work/tree$1 name head prepared out source refused report checked wrong message line
  mkdir -p "$tree"
  head=$(write_tree "$tree" "$number")
  if [ "$number" -eq 0 ]; then
    name="the clean tree"
  else
    name=$(head -n 1 <<<"$head")
  fi
  compile_database "$tree" >"$tree/compile_commands.json"
  if ! prepared=$(bash "$here/preprocess-core.sh" "$tree" "$tree/compile_commands.json" "$work/compiled$number" 2>&1); then
    echo "sample \"$name\" does not preprocess:"; echo "$prepared"; return
  fi
  if [ "$number" -eq 0 ] || grep -qx 'compiles' <<<"$head"; then
    while IFS= read -r source; do
      if ! out=$("$compiler" -std=c++17 -fsyntax-only -DORADBAGENT_BUILDING -I"$tree" -I"$tree/platform" "$tree/$source" 2>&1); then
        echo "sample \"$name\" does not compile ($source):"; echo "$out"
      fi
    done < <(core_sources "$tree")
  fi
  refused=$(sed -n 's/^refused: //p' <<<"$head")
  checked=0
  report=$(bash "$check" --root "$tree" --compiled "$work/compiled$number") || checked=$?
  if [ -z "$refused" ]; then
    [ $checked -eq 0 ] || { echo "the check refuses $name:"; echo "$report"; }
    return
  fi
  wrong=
  [ $checked -ne 0 ] || wrong="it passes"
  while IFS= read -r message; do
    grep -qF -- "$message" <<<"$report" || wrong+="${wrong:+; }no refusal \"$message\""
  done <<<"$refused"
  while IFS= read -r line; do
    grep -qF -f <(printf '%s\n' "$refused") <<<"$line" || wrong+="${wrong:+; }another refusal: $line"
  done <<<"$report"
  if [ -n "$wrong" ]; then
    echo "sample \"$name\": $wrong"
    echo "  reported:"; sed 's/^/    /' <<<"$report"
  fi
}
export -f judge_sample write_tree core_sources compile_database
export compiler check samples here clean work

count=$(grep -c '^=== ' "$samples")
# Side by side: each sample preprocesses and compiles a few small sources.
seq 0 "$count" | xargs -P "$(nproc)" -I{} bash -c 'judge_sample {} >"$work/wrong{}" 2>&1'
status=0
for number in $(seq 0 "$count"); do
  if [ -s "$work/wrong$number" ]; then
    cat "$work/wrong$number"; status=1
  fi
done
[ $status -eq 0 ] && echo "$count samples of $(basename "$samples") refused as they must, the clean tree passes"
exit $status
