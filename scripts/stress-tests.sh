#!/usr/bin/env bash
# Runs chosen test binaries of one build many times, shuffled, several at once
# beside busy loops on few cores, to find a test that fails by timing before CI
# does; then names each test that failed at least once with its first failure.
#
#   bash scripts/stress-tests.sh [options] BUILD_DIR BINARY[=FILTER]...
#
#   -r N     shuffled repetitions per copy (--gtest_repeat), default 20
#   -c N     copies of each binary run at once, default 2
#   -e       each test in a process of its own, as ctest runs them: every
#            chosen test N times (-r) in a shuffled order, N at once (-c)
#   -l N     busy loops beside them, default 2
#   -C LIST  the cores everything is pinned to (taskset), default 0,1
#   -t SECS  the whole run's limit, default 1800: a run still going then is
#            stopped and its test reported as hung
#   -s SEED  the first random seed, default from the clock
#
# BINARY is a name in BUILD_DIR (test_platform_net) and FILTER a
# --gtest_filter. The sanitizers' options default to CI's, so a report stops
# the run that made it. Exit status 1 when a test failed, else 0.
#
#   bash scripts/stress-tests.sh -r 20 build-tsan test_platform_net \
#       test_host='HostProcess*:ActAsUser*:HostUsers*' test_job='-*Sweep*'
set -euo pipefail

repeat=20
copies=2
loads=2
cores=0,1
limit=1800
seed=$(($(date +%s) % 50000 + 1))
each=0
usage() {
    sed -n '6,20p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}
while getopts 'r:c:el:C:t:s:h' option; do
    case $option in
    r) repeat=$OPTARG ;;
    c) copies=$OPTARG ;;
    e) each=1 ;;
    l) loads=$OPTARG ;;
    C) cores=$OPTARG ;;
    t) limit=$OPTARG ;;
    s) seed=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 2 ] || usage
build=$(cd "$1" && pwd)
shift
for entry in "$@"; do
    [ -x "$build/${entry%%=*}" ] || { echo "no test binary $build/${entry%%=*}" >&2; exit 2; }
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:quarantine_size_mb=8:thread_local_quarantine_size_kb=64}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

pin=()
if command -v taskset >/dev/null && taskset -c "$cores" true 2>/dev/null; then
    pin=(taskset -c "$cores")
else
    echo "not pinned: taskset cannot use cores $cores" >&2
fi

logs=$(mktemp -d "${TMPDIR:-/tmp}/stress-tests.XXXXXX")
load_pids=()
run_pids=()
stop_all() {
    local pid
    for pid in "${load_pids[@]}" "${run_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap stop_all EXIT
trap 'exit 130' INT TERM

for ((i = 0; i < loads; i++)); do
    "${pin[@]}" bash -c 'while :; do :; done' &
    load_pids+=($!)
done

# Each run leaves its output and, once over, its exit status beside it.
run() {
    local log=$1
    shift
    printf '%s\n' "$*" >"$log"
    (
        left=$((deadline - SECONDS))
        timeout -k 10 "$((left > 0 ? left : 1))" "${pin[@]}" "$@" --gtest_color=no </dev/null >>"$log" 2>&1 &
        child=$!
        # Stopping the whole run stops the test too.
        trap 'kill "$child" 2>/dev/null; exit 143' TERM
        status=0
        wait "$child" || status=$?
        echo "$status" >"$log.status"
    ) &
    run_pids+=($!)
    runs+=("$log")
}
start=$SECONDS
deadline=$((SECONDS + limit))
runs=()
not_run=0
if [ "$each" = 0 ]; then
    # Every copy of every binary starts at once, each with its own seeds.
    for entry in "$@"; do
        binary=${entry%%=*}
        filter=*
        [ "$entry" = "$binary" ] || filter=${entry#*=}
        for ((copy = 1; copy <= copies; copy++)); do
            run "$logs/${#runs[@]}-$binary.$copy.log" "$build/$binary" --gtest_filter="$filter" --gtest_shuffle \
                --gtest_repeat="$repeat" --gtest_random_seed="$seed"
            seed=$(((seed + repeat) % 99000 + 1))
        done
    done
else
    # Each test in a process of its own, as ctest runs them: the list of all
    # chosen tests, each `repeat` times, shuffled, `copies` at a time.
    for entry in "$@"; do
        binary=${entry%%=*}
        filter=*
        [ "$entry" = "$binary" ] || filter=${entry#*=}
        "$build/$binary" --gtest_filter="$filter" --gtest_list_tests |
            awk -v binary="$binary" -v repeat="$repeat" '
                !/^ / && $1 ~ /\.$/ { suite = $1; next }
                /^  [^ ]/ && suite != "" { for (i = 0; i < repeat; i++) print binary "\t" suite $1 }'
    done | shuf --random-source=<(yes "$seed") >"$logs/order"
    while IFS=$'\t' read -r binary test; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            not_run=$((not_run + 1))
            continue
        fi
        while [ "$(jobs -rp | wc -l)" -ge $((copies + loads)) ]; do
            wait -n || true
        done
        run "$logs/${#runs[@]}-$binary.log" "$build/$binary" --gtest_filter="$test"
    done <"$logs/order"
fi
# Those reaped by wait -n above are no longer children: their status is in
# their file.
for pid in "${run_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
done
run_pids=()
elapsed=$((SECONDS - start))

# A test's first failure is what its run printed between its start and its
# FAILED line; a run that ended inside a test (a sanitizer's report, a crash,
# the limit) blames that test with the run's last lines.
failed=0
report="$logs/failures"
: >"$report"
for log in "${runs[@]}"; do
    status=$(cat "$log.status" 2>/dev/null || echo 137)
    awk -v status="$status" -v file="$log" '
        /^\[ RUN      \] / { test = $4; n = 0; next }
        /^\[       OK \] / { test = ""; next }
        /^\[  FAILED  \] / && test != "" {
            print "@@ " test " (" file ")"
            for (k = 1; k <= n && k <= 40; k++) print kept[k]
            test = ""; next
        }
        test != "" { kept[++n] = $0 }
        END {
            if (test != "") {
                print "@@ " test " (" file ")"
                print (status == 124 || status == 137) ? "hung: stopped at the limit" : "ended inside the test, exit " status
                for (k = n > 60 ? n - 59 : 1; k <= n; k++) print kept[k]
            } else if (status != 0 && status != 1) {
                print "@@ (outside-any-test) (" file ")"; print "exit " status
            }
        }' "$log" >>"$report"
    if [ "$each" = 0 ]; then
        iterations=$(grep -c '^Repeating all tests' "$log" || true)
        printf '%s: exit %s, %s of %s repetitions started\n' "$(head -1 "$log")" "$status" "${iterations:-0}" "$repeat"
    fi
    [ "$status" = 0 ] || failed=1
done
[ "$each" = 0 ] || printf '%s runs of one test each, %s not started within the limit\n' "${#runs[@]}" "$not_run"
printf 'ran %ss on cores %s beside %s busy loops; logs in %s\n' "$elapsed" "$cores" "$loads" "$logs"

# Each failing test once, with its first failure and how often it failed.
if [ -s "$report" ]; then
    echo
    echo "tests that failed:"
    awk '
        /^@@ / { name = $2; count[name]++; keep = !(name in first); if (keep) { order[++n] = name; first[name] = $0 "\n" } next }
        keep { first[name] = first[name] "    " $0 "\n" }
        END { for (i = 1; i <= n; i++) { printf "%s failed %d time(s); first:\n%s", order[i], count[order[i]], first[order[i]] } }
    ' "$report"
    failed=1
else
    echo "no test failed"
fi
exit "$failed"
