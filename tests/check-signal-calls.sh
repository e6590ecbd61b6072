#!/usr/bin/env bash
# The library lives in processes it does not own, whose signals are theirs:
# no library built here imports a call that installs or changes a handler,
# blocks or unblocks a signal, waits for, reads or takes one, sends one to
# the process or to one of its threads, or makes a timer that signals; and no
# source of theirs makes such a call by its system call number, which no
# import shows. A signal sent to another process by its id (kill, killpg)
# stays: the host library and the stand-ins end the programs they started so.
#   check-signal-calls.sh <source root> <library>...
set -euo pipefail
export LC_ALL=C
[ $# -ge 2 ] || { echo "usage: check-signal-calls.sh <source root> <library>..."; exit 2; }
root=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
status=0

# What each would take of the process: its handlers (sigaction and the older
# faces of it), its masks, the signals it waits for or reads, a signal to
# itself or a thread, a timer that signals.
taking='sigaction signal bsd_signal sysv_signal __sysv_signal ssignal sigset sigvec siginterrupt sigaltstack
  sigprocmask pthread_sigmask sigblock sigsetmask sighold sigrelse sigignore sigpause __sigpause __xpg_sigpause
  sigsuspend sigwait sigwaitinfo sigtimedwait signalfd
  raise gsignal sigqueue pthread_sigqueue pthread_kill tgkill
  timer_create setitimer alarm ualarm'
declare -A forbidden=()
for name in $taking; do forbidden[$name]=1; done

for lib in "$@"; do
  if ! imports=$(nm -D --undefined-only "$lib" 2>/dev/null); then
    echo "cannot read $lib"; status=1; continue
  fi
  while IFS= read -r name; do
    [ -n "${forbidden[$name]:-}" ] || continue
    echo "$lib: imports $name, which takes a signal of the process it is loaded in"; status=1
  done < <(awk '{ sub(/@.*/, "", $NF); print $NF }' <<<"$imports" | sort -u)
done

# The same calls by number: syscall(SYS_tgkill, ...) imports only syscall.
mapfile -t folders < <(grep -v '^#' "$here/boundary/core-folders.txt")
folders+=(platform)
while IFS=: read -r file line name; do
  echo "$file:$line: makes the system call $name, which takes a signal of the process, by its number"; status=1
done < <(cd "$root" && find "${folders[@]}" \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null | sort -z |
  xargs -0 -r grep -HnowE '(SYS|__NR)_(rt_sig[a-z_]*|sig[a-z_]*|tkill|tgkill|timer_create|setitimer|alarm|signalfd4?)' |
  sort -u || true)

[ $status -eq 0 ] && echo "no library takes a signal of its process ($# libraries)"
exit $status
