#!/usr/bin/env bash
# Every command line that README.md shows in a code block (indented or
# fenced) runs as written: it parses as a shell line, every file or script it
# names is there (under build/: in the build), and the demo agent's one-job
# lines run against the built tree and succeed. Nothing is built here.
#
#   check-readme.sh <source folder> <build folder>
set -uo pipefail
source_dir=$1
build_dir=$2
readme=$source_dir/README.md
demo_prefix=build/ora_demo_agent
# A job of the demo ends in seconds; a hang fails the check instead.
job_seconds=120
status=0

# The lines of the code blocks, without their indent. An indented block
# starts after a blank line, so that a list item's continuation is no code.
mapfile -t lines < <(awk '
  /^```/ { fenced = !fenced; next }
  fenced { print; next }
  /^    / && (prev == "" || block) { block = 1; sub(/^    +/, ""); print; prev = $0; next }
  /^$/ { prev = ""; next }
  { block = 0; prev = $0 }' "$readme")
[ "${#lines[@]}" -gt 0 ] || { echo "no command line found in $readme"; exit 1; }

ran=0
for line in "${lines[@]}"; do
  [ -n "$line" ] || continue
  if ! err=$(bash -n -c "$line" 2>&1); then
    echo "does not parse as written: [$line]: $err"
    status=1
    continue
  fi
  # bash reads "<folder>" as redirections and "[...]" as a word: a reader
  # who copies the line gets neither the placeholder nor the option.
  case $line in
    *'<'* | *'>'* | *'['*)
      echo "holds a placeholder or redirection, not a real example: [$line]"
      status=1
      continue
      ;;
  esac
  read -ra words <<<"$line"
  for word in "${words[@]}"; do
    # A relative path names a file of the tree or, under build/, of the build.
    case $word in
      -* | /* | *'$'*) continue ;;
      build/*) path=$build_dir/${word#build/} ;;
      */*) path=$source_dir/$word ;;
      *) continue ;;
    esac
    [ -e "$path" ] || { echo "[$line] names $word, which is not there ($path)"; status=1; }
  done
  if [ "${words[0]}" = "$demo_prefix" ]; then
    words[0]=$build_dir/${demo_prefix#build/}
    if ! out=$(cd "$source_dir" && timeout "$job_seconds" "${words[@]}" 2>&1); then
      echo "[$line] failed: $(tail -3 <<<"$out")"
      status=1
    fi
    ran=$((ran + 1))
  fi
done
[ "$ran" -gt 0 ] || { echo "no line of the demo agent ($demo_prefix) was run"; status=1; }
[ $status -eq 0 ] && echo "readme commands ok (${#lines[@]} lines, $ran run)"
exit $status
