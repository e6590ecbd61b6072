#!/usr/bin/env bash
# check-signal-calls.sh refuses a library that imports any one of the calls
# that take a signal of the process, each alone with its message, and a
# source that makes such a call by its number; it passes a library that
# sends a signal to another process or only fills a signal set, and a source
# that makes other calls by number. The samples are built here, out of the
# build folder.
#   check-signal-call-samples.sh <compiler>
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: check-signal-call-samples.sh <compiler>"; exit 2; }
compiler=$1
here=$(cd "$(dirname "$0")" && pwd)
export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# A shared library that calls `names`, declared as C calls with no header, so
# that each is imported as the C library exports it (versioned where it is).
library() {
  local file=$1 name source=
  shift
  for name in "$@"; do source+="extern \"C\" void $name(); void Call_$name() { $name(); }"$'\n'; done
  "$compiler" -x c++ -fPIC -shared -o "$file" - <<<"$source"
}

# A source tree with one file, host/Sample.cpp, holding `text`.
tree() {
  mkdir -p "$1/host"
  printf '%s\n' "$2" >"$1/host/Sample.cpp"
}

tree "$work/clean" 'long Id() { return syscall(SYS_gettid); }'
library "$work/good.so" kill killpg sigemptyset sigaddset sigfillset timerfd_create flock
if ! report=$(bash "$here/check-signal-calls.sh" "$work/clean" "$work/good.so"); then
  echo "the check refuses a library that takes no signal of its process:"; echo "$report"; status=1
fi

taking=(sigaction signal bsd_signal sysv_signal __sysv_signal ssignal sigset sigvec siginterrupt sigaltstack
  sigprocmask pthread_sigmask sigblock sigsetmask sighold sigrelse sigignore sigpause __sigpause __xpg_sigpause
  sigsuspend sigwait sigwaitinfo sigtimedwait signalfd
  raise gsignal sigqueue pthread_sigqueue pthread_kill tgkill
  timer_create setitimer alarm ualarm)
for name in "${taking[@]}"; do
  library "$work/$name.so" kill "$name"
  said="$work/$name.so: imports $name, which takes a signal of the process it is loaded in"
  if report=$(bash "$here/check-signal-calls.sh" "$work/clean" "$work/$name.so"); then
    echo "the check passes a library that imports $name: $report"; status=1
  elif [ "$report" != "$said" ]; then
    echo "the check refuses a library that imports $name not as it must ($said):"; echo "$report"; status=1
  fi
done

for call in SYS_tgkill SYS_rt_sigaction __NR_rt_sigprocmask SYS_timer_create SYS_signalfd4; do
  tree "$work/$call" "long Call() {
    return syscall($call, 0);
}"
  said="host/Sample.cpp:2: makes the system call $call, which takes a signal of the process, by its number"
  if report=$(bash "$here/check-signal-calls.sh" "$work/$call" "$work/good.so"); then
    echo "the check passes a source that calls $call: $report"; status=1
  elif [ "$report" != "$said" ]; then
    echo "the check refuses a source that calls $call not as it must ($said):"; echo "$report"; status=1
  fi
done

if report=$(bash "$here/check-signal-calls.sh" "$work/clean" "$work/missing.so"); then
  echo "the check passes a library it cannot read: $report"; status=1
elif [ "$report" != "cannot read $work/missing.so" ]; then
  echo "the check fails a library it cannot read without saying so: $report"; status=1
fi
[ $status -eq 0 ] && echo "signal-call samples refused as they must, good ones passed"
exit $status
