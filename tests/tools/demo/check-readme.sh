#!/usr/bin/env bash
# Every command line that README.md shows in a code block (indented or
# fenced) runs as written: it parses as a shell line, every file or script it
# names is there (under build/: in the build), and the demo agent's one-job
# lines run against the built tree and succeed, as root and, when run as
# root, as nobody under umask 0277, 0077, 0700 and 0777, leaving nothing in
# the temporary folder. Nothing is built here.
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
ran_as_user=0
user_tree=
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
    # A user who is not root, under a strict umask, runs it as written too:
    # the private folder is the owner's whatever the umask leaves. The tree
    # may lie in a folder only root reaches (a clone under a private one):
    # the user runs a copy of what the line names, laid out as in the tree,
    # the demo agent's libraries of the build beside it.
    if [ "$(id -u)" -eq 0 ]; then
      if [ -z "$user_tree" ]; then
        user_tree=$(mktemp -d)
        user_tmp=$(mktemp -d)
        trap 'rm -rf "$user_tree" "$user_tmp"' EXIT
        chown nobody "$user_tmp"
        chmod 755 "$user_tree"
        mkdir -p "$user_tree/build"
        cp "$build_dir/ora_demo_agent" "$user_tree/build/"
        ldd "$build_dir/ora_demo_agent" | awk -v b="$build_dir/" 'index($3, b) == 1 { print $3 }' |
          xargs -r cp -t "$user_tree/build/"
      fi
      for word in "${words[@]:1}"; do
        case $word in
          -* | /* | build/*) ;;
          */*) mkdir -p "$user_tree/$(dirname "$word")" && cp "$source_dir/$word" "$user_tree/$word" ;;
        esac
      done
      chmod -R a+rX "$user_tree"
      for mask in 0277 0077 0700 0777; do
        if ! out=$(cd "$user_tree" && TMPDIR=$user_tmp LD_LIBRARY_PATH="$user_tree/build" timeout "$job_seconds" \
          setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
          bash -c 'umask "$1" && shift && exec "$@"' umask "$mask" "$demo_prefix" "${words[@]:1}" 2>&1); then
          echo "[$line] failed as nobody under umask $mask: $(tail -3 <<<"$out")"
          status=1
        fi
        if [ -n "$(ls -A "$user_tmp")" ]; then
          echo "[$line] left in TMPDIR as nobody under umask $mask: $(ls -lA "$user_tmp" | tail -n +2)"
          status=1
          rm -rf "${user_tmp:?}"/*
        fi
        ran_as_user=$((ran_as_user + 1))
      done
    fi
  fi
done
[ "$ran" -gt 0 ] || { echo "no line of the demo agent ($demo_prefix) was run"; status=1; }
[ $status -eq 0 ] && echo "readme commands ok (${#lines[@]} lines, $ran run, $ran_as_user as nobody)"
exit $status
