#!/usr/bin/env bash
# Runs the demo agent's backup and restore jobs of the shipped scenario and
# checks, in order, the lines a reader relies on; then a job whose subclient is
# unknown, which must print its error and fail; then what a user gives that
# the demo refuses, and the debug log it keeps under --home.
set -uo pipefail
demo=$1
scenario=$2
status=0

# Every line of the expected text must appear in the output, in this order.
expect_in_order() {
  local name=$1 output=$2 expected=$3
  local missing
  missing=$(awk -v expected="$expected" 'BEGIN { n = split(expected, want, "\n"); i = 1 }
    i <= n && index($0, want[i]) { i++ }
    END { if (i <= n) print want[i] }' <<<"$output")
  if [ -n "$missing" ]; then
    echo "$name: missing or out of order: [$missing]"
    status=1
  fi
}

# Runs a job of the scenario into the variable named $1, the name its
# failures are said under: the job ($2 in its failure) must exit 0, print the
# lines of $3 in this order and never the job-manager token. The rest are the
# demo's words after the scenario.
check_job() {
  local name=$1 what=$2 expected=$3 out rc
  shift 3
  out=$("$demo" "$scenario" "$@")
  rc=$?
  printf -v "$name" '%s' "$out"
  [ $rc -eq 0 ] || { echo "$what exited $rc"; status=1; }
  expect_in_order "$name" "$out" "$expected"
  if grep -q "demo-job-token" <<<"$out"; then
    echo "$name: the job-manager token is printed"
    status=1
  fi
}

# Either agent's backup of the scenario, from its job object to its last file.
backup_files="job object (JobObjectInitialize): ok
> KYBkpJobClient::init(vh.demo.example.com, 1001, 1, 0, false)
RMAN writes 6 files of 512 MB, one every 20 s:
progress (NotifyVarnhubJobContinue): 1/6 files, 512 MB done
> KYBkpJobClient::addFilesXferred(1)
> KYBkpJobClient::updateInfo(false)
progress (NotifyVarnhubJobContinue): 6/6 files, 3072 MB done"
check_job backup "backup job" "== backup job ==
agent words: BACKUP -a 1:11 -j 1001 -data -t 1 -cn demo-client -jt ***
start-up (Initialize1): ok
> ApplicationId::getAppType(11)
job mode: 0x802D (backup, listing, run, index for browsing, data phase)
application type: 22 (Oracle)
context: OracleContext
job 1001, client demo-client, host $(hostname) (this machine's name), Varnhub server vh.demo.example.com
preparation (PrepareContext): ok
instance: SID ORCL, Oracle home /u01/app/oracle/product/19c/dbhome_1, OS user oracle
streams: 2
client command line: BACKUP -jm 32813 -a 1:11 -cl 2 -ins 7 -at 22 -j 1001 -jt *** -bal 0 -t 1 -ms 2 -data
nothing-to-do check (CheckIfNothingToDo): ok
the job has work to do
$backup_files
backup attributes from the RMAN script (SetFullOfflineBackup): ok
> KYBkpJobClient::setBkpAttributes(0x1000)
completion status: JMSUCCESS for the job
completion (NotifyVarnhubJobComplete): ok
> KYBkpJobClient::setReferenceTime(1700000120)
> KYBkpJobClient::complete(1, 2, 0, 0)
finalize: ok
> KYBkpJobClient::terminateAllSessions()" backup

check_job restore "restore job" "== restore job ==
agent words: RESTORE 1002 -p 2 -a 1:11 -cn demo-client -jt ***
start-up (Initialize1): ok
> EvRstTask::EvRstTask(1002, 0, false)
> EvRstTask::getInt64Option(1002, 0x4a493001)
> ArMgrClientAPI::getArchFileListByTime(11, 7, 22, 2, 1, 1700000000, 0, 0, 0)
job mode: 0x4008E (restore, listing, run, list objects, data restore phase)
context: OracleContext
job 1002, client demo-client, host demo-client.example.com (the client's host in the Varnhub server's records)
preparation (PrepareContext): ok
> EvRstTask::getIntOption(1002, 0x57ebb0c9)
instance: SID ORCL, Oracle home /u01/app/oracle/product/19c/dbhome_1, OS user oracle
client command line: -jm 262286 -a 1:11 -cl 2 -ins 7 -at 22 -j 1002 -jt *** -rcp 0 -ms 1 -p 2 -df
nothing-to-do check (CheckIfNothingToDo): ok
the job has work to do
job object (JobObjectInitialize): ok
> KYRstJobClient::init(vh.demo.example.com, 1002, 0, false)
progress (NotifyVarnhubJobContinue): 6/6 files, 3072 MB done
completion status: JMSUCCESS for the job
completion (NotifyVarnhubJobComplete): ok
> KYRstJobClient::complete(1, 0, false, 2, 0, 0)
finalize: ok
first error: (none)" restore

# The same scenario's backup through the older agent: its own start-up and
# members, the newer agent's reports; attributes go out only at completion.
check_job legacy "legacy backup job" "== legacy-backup job (older agent) ==
agent words: BACKUP -a 1:11 -j 1001 -data -t 1 -bal 1 -ins 7 -cn demo-client -jt ***
start-up (Initialize1): ok
job mode: 0x1 (backup), run role 1, data phase
job 1001, subclient 1:11, level 1, client demo-client, host demo-client.example.com (the client's host in the Varnhub server's records), Varnhub server vh.demo.example.com
application type: 0 (none: the older agent takes it from the words' -at)
context: none (the older agent keeps the job in its own fields)
$backup_files
post-backup information (PostBrowse): ok
> OraInfoBase::Initialize0(/u01/app/oracle/product/19c/dbhome_1, ORCL, oracle)
> OraInfoBase::GetInfo(P O, 0)
> OraInfoBase::GetArchFileBkupDate(R 'o1_mf_nnndf_demo_1001_6.bkp', 0)
> KYBkpJobClient::setOraBackupParameters(14-NOV-23,1700000120\\\\x124711)
> KYBkpJobClient::updateInfo(false)
backup date 14-NOV-23,1700000120, next change 4711
backup attributes from the RMAN script (SetFullOfflineBackup): ok
attributes 0x1000, held for completion
completion status: JMSUCCESS for the job
completion (NotifyVarnhubJobComplete): ok
> KYBkpJobClient::setReferenceTime(
> KYBkpJobClient::setBkpAttributes(0x1000)
> KYBkpJobClient::updateInfo(false)
> KYBkpJobClient::complete(1, 2, 0, 0)
finalize: ok
> KYBkpJobClient::terminateAllSessions()
first error: (none)" legacy-backup --legacy

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A report that does not reach stdout fails the run, whatever the job did.
"$demo" "$scenario" backup >/dev/full 2>"$work/full.err"
rc=$?
[ $rc -eq 1 ] || { echo "a report written to a full device exited $rc, not 1"; status=1; }
grep -qF "cannot write the job's report to stdout: No space left on device" "$work/full.err" ||
  { echo "a report written to a full device is not told: $(tail -2 "$work/full.err")"; status=1; }
broken=$work/broken.scenario
sed 's/-a 1:11/-a 1:99/' "$scenario" >"$broken"
failed=$("$demo" "$broken" backup)
rc=$?
[ $rc -ne 0 ] || { echo "a job with an unknown subclient exited 0"; status=1; }
expect_in_order "unknown subclient" "$failed" "== backup job ==
start-up (Initialize1): FAILED
error: InitEventArgs failed."

# A request the scenario has no answer for fails the job with the simulated
# server's ORA-00942; the screen and demo.log say which answer to add where.
sed 's/^request = B H$/request = B X/' "$scenario" >"$work/unanswered.scenario"
mkdir -m 700 "$work/unanswered-home"
unanswered=$("$demo" "$work/unanswered.scenario" backup --home "$work/unanswered-home")
rc=$?
[ $rc -eq 1 ] || { echo "a job with an unanswered request exited $rc, not 1"; status=1; }
note="no answer in $work/unanswered.scenario: the information request \"B H\" has no [orainfo] answer there, and the simulated server fails it with ORA-00942 (add [orainfo] with request = B H)"
expect_in_order "unanswered request" "$unanswered" "completion (NotifyVarnhubJobComplete): FAILED
$note"
grep -qF -- "Error [Scenario] $note" "$work/unanswered-home/demo.log" ||
  { echo "demo.log does not name the unanswered request"; status=1; }

# Without the Varnhub server's name the start-up fails with the core's text,
# which names no key: the screen and demo.log name it, whether the value is
# missing or empty.
grep -v '^Base/sVarnhubHostName = ' "$scenario" >"$work/noserver.scenario"
sed 's/^Base\/sVarnhubHostName = .*$/Base\/sVarnhubHostName =/' "$scenario" >"$work/emptyserver.scenario"
grep -qx 'Base/sVarnhubHostName =' "$work/emptyserver.scenario" || { echo "no empty server's name made"; status=1; }
for form in noserver emptyserver; do
  mkdir -m 700 "$work/$form-home"
  note="no Varnhub server's name: the client's registry holds no Base/sVarnhubHostName, or an empty one (add it to [localconfig] in $work/$form.scenario)"
  for agent in "backup" "legacy-backup --legacy"; do
    # shellcheck disable=SC2086
    noserver=$("$demo" "$work/$form.scenario" $agent --home "$work/$form-home")
    rc=$?
    [ $rc -eq 1 ] || { echo "$form: $agent without the server's name exited $rc, not 1"; status=1; }
    expect_in_order "$form: $agent without the server's name" "$noserver" "start-up (Initialize1): FAILED
error: GetServerName() failed.
$note"
  done
  grep -qF -- "Error [Scenario] $note" "$work/$form-home/demo.log" ||
    { echo "$form: demo.log does not name the missing server's name"; status=1; }
done

# An event's text shows whole, ", " and all.
sed 's/-jt demo-job-token/-jt demo\\job-token/' "$scenario" >"$work/token.scenario"
evented=$("$demo" "$work/token.scenario" backup)
grep -Eq '^    event 0x[0-9a-f]+: Job-manager token holds a blank, a quote, a backslash or a control character; no command line is built\.$' <<<"$evented" ||
  { echo "the event's text is not shown whole: $(grep '^    event ' <<<"$evented")"; status=1; }

# What the user gives that cannot be used is refused before any job runs:
# exit 2, and a text that names the file and line, the option or the setting.
refused() {
  local name=$1 expected=$2
  shift 2
  local out rc
  out=$("$@" 2>&1 >/dev/null)
  rc=$?
  [ $rc -eq 2 ] || { echo "$name: exited $rc, not 2"; status=1; }
  grep -qF -- "$expected" <<<"$out" || { echo "$name: no [$expected] in [$out]"; status=1; }
}
bad=$work/bad.scenario
sed 's/^files = 6$/files = six/; s/^status = success$/status = sucess/' "$scenario" >"$bad"
line=$(grep -n '^files = six$' "$bad" | head -1 | cut -d: -f1)
refused "a number that does not parse" "$bad:$line: [demojob] files: \"six\" is not a whole number from 0 to 10000" \
  "$demo" "$bad" backup
refused "an unknown value" "[demojob] status: \"sucess\" is not one of success, failure" "$demo" "$bad" backup
refused "a device" "/dev/zero: not a regular file" "$demo" /dev/zero backup
refused "a folder" "$work: not a regular file" "$demo" "$work" backup
refused "a missing file" "$work/none.scenario: cannot open: No such file or directory" "$demo" "$work/none.scenario" backup
refused "--home twice" "--home is given twice" "$demo" "$scenario" backup --home "$work/a" --home "$work/b"
refused "--home empty" "--home needs a folder" "$demo" "$scenario" backup --home ""
refused "--home followed by an option" "--home needs a folder, not --legacy" \
  "$demo" "$scenario" legacy-backup --home --legacy
[ -e ./--legacy ] && { echo "--home --legacy made a folder named --legacy"; status=1; }
refused "--legacy twice" "--legacy is given twice" "$demo" "$scenario" legacy-backup --legacy --legacy
refused "an unknown option" "unknown option --homes" "$demo" "$scenario" backup --homes "$work/a"
# A registry value the registry cannot hold is refused as the file loads.
sed 's/^Base\/sClientName = /~\/sClientName = /' "$scenario" >"$work/nosection.scenario"
line=$(grep -n '^~/sClientName' "$work/nosection.scenario" | cut -d: -f1)
refused "a registry value of no section" "$work/nosection.scenario:$line: [localconfig] this line's key: names no section" \
  "$demo" "$work/nosection.scenario" backup

# So is a section name longer than the registry can hold.
long_section=$(printf 'S%.0s' {1..300})
sed "s/^Base\/sClientName = /$long_section\/sClientName = /" "$scenario" >"$work/longsection.scenario"
line=$(grep -n "^$long_section/" "$work/longsection.scenario" | cut -d: -f1)
refused "a section name too long for the registry" \
  "$work/longsection.scenario:$line: [localconfig] $long_section/sClientName: the section name is 300 bytes as a file name, more than the 255 the registry can hold" \
  "$demo" "$work/longsection.scenario" backup

# A refused run makes nothing: no home, no folder on the way, no demo.log.
fresh=$work/fresh/way/home
nothing_made() {
  local name=$1
  shift
  refused "$name" "" "$@" --home "$fresh"
  [ -e "$work/fresh" ] && { echo "$name: made $(find "$work/fresh" | head -3)"; status=1; rm -rf "$work/fresh"; }
}
nothing_made "a bad scenario with a new home" "$demo" "$work/nosection.scenario" backup
nothing_made "a section name too long, with a new home" "$demo" "$work/longsection.scenario" backup
nothing_made "a job the scenario does not hold, with a new home" "$demo" "$scenario" nosuch
nothing_made "a bad setting with a new home" env ORA_DEBUG_LEVEL=high "$demo" "$scenario" backup
nothing_made "a missing scenario with a new home" "$demo" "$work/none.scenario" backup
refused "the demo command's unknown option" "demo: unknown option --homes" \
  bash "$(dirname "$scenario")/../../scripts/demo.sh" --homes "$work/a"
: >"$work/empty.scenario"
refused "an empty scenario" "scenario $work/empty.scenario holds no job" "$demo" "$work/empty.scenario" backup
refused "a hexadecimal debug level" "ORA_DEBUG_LEVEL=0x5: not a debug level" \
  env ORA_DEBUG_LEVEL=0x5 "$demo" "$scenario" backup
refused "a signed debug level" "ORA_DEBUG_LEVEL=+3: not a debug level" env ORA_DEBUG_LEVEL=+3 "$demo" "$scenario" backup
refused "a configuration folder that is a file" "ORA_SYSTEM_CONFIG_DIR=$scenario: not a folder" \
  env ORA_SYSTEM_CONFIG_DIR="$scenario" "$demo" "$scenario" backup
refused "a missing configuration folder" "ORA_SYSTEM_CONFIG_DIR=$work/none: No such file or directory" \
  env ORA_SYSTEM_CONFIG_DIR="$work/none" "$demo" "$scenario" backup

# Run from a current folder that was removed (a shell left in it): a
# relative --home is refused by name, not aborted on; a job of a scenario
# named from / runs, and a relative scenario is refused as a missing file.
from_gone() {
  local gone
  gone=$(mktemp -d "$work/gone.XXXXXX")
  (cd "$gone" && rmdir "$gone" && "$@")
}
gone_out=$(from_gone "$demo" "$scenario" backup --home rel-home 2>&1)
rc=$?
[ $rc -eq 2 ] || { echo "a relative --home from a removed folder exited $rc, not 2: $(tail -2 <<<"$gone_out")"; status=1; }
grep -qF -- "--home rel-home: cannot tell the current folder a relative name starts from" <<<"$gone_out" ||
  { echo "a relative --home from a removed folder is not told: $gone_out"; status=1; }
gone_out=$(from_gone "$demo" "$scenario" backup 2>&1)
rc=$?
[ $rc -eq 0 ] || { echo "a job from a removed folder exited $rc: $(tail -3 <<<"$gone_out")"; status=1; }
gone_out=$(from_gone "$demo" varnhub.scenario backup 2>&1)
rc=$?
[ $rc -eq 2 ] && grep -qF "varnhub.scenario: cannot open" <<<"$gone_out" ||
  { echo "a relative scenario from a removed folder: exit $rc, $(tail -2 <<<"$gone_out")"; status=1; }

# Text from outside reaches the screen escaped: a setting's value, a
# scenario's value in its error, and the instance's names in the job's report.
esc=$(printf '\033')
refused "an escape in a setting" 'ORA_DEBUG_STDERR=\x1B[2J: must be 1' \
  env ORA_DEBUG_STDERR="${esc}[2J" "$demo" "$scenario" backup
sed "s/^status = success\$/status = succ${esc}[2Jess/" "$scenario" >"$work/esc-value.scenario"
refused "an escape in a scenario value" '[demojob] status: "succ\x1B[2Jess" is not one of success, failure' \
  "$demo" "$work/esc-value.scenario" backup
sed "s/^oracleHome = \/u01\/app/oracleHome = \/u01\/a${esc}]0;pp/" "$scenario" >"$work/esc-home.scenario"
shown=$("$demo" "$work/esc-home.scenario" backup 2>&1)
grep -qF 'Oracle home /u01/a\x1B]0;pp/oracle' <<<"$shown" || { echo "the Oracle home is not shown escaped"; status=1; }
grep -q "$esc" <<<"$shown" && { echo "a raw escape reaches the screen"; status=1; }
refused "a debug level that is none" "ORA_DEBUG_LEVEL=high: not a debug level" \
  env ORA_DEBUG_LEVEL=high "$demo" "$scenario" backup
refused "an echo switch that is none" "ORA_DEBUG_STDERR=yes: must be 1" env ORA_DEBUG_STDERR=yes "$demo" "$scenario" backup

# A folder the demo did not make keeps its mode: one open to others is refused.
mkdir -p "$work/open/locks" "$work/shared"
chmod 1777 "$work/open/locks"
chmod 0777 "$work/shared"
refused "an open lock folder under --home" "folder $work/open/locks is open to others (mode 1777)" \
  "$demo" "$scenario" backup --home "$work/open"
refused "an open --home" "folder $work/shared is open to others' writes (mode 0777)" \
  "$demo" "$scenario" backup --home "$work/shared"
# The private folder is made in TMPDIR, which is judged as the way to a home
# is, and named in its refusal; nothing is made there.
refused "a missing TMPDIR" "TMPDIR=$work/none: cannot open the folder none: No such file or directory; the demo makes its private folder in TMPDIR" \
  env TMPDIR="$work/none" "$demo" "$scenario" backup
refused "a TMPDIR open to others" "TMPDIR=$work/shared: the folder is open to other users (mode 0777)" \
  env TMPDIR="$work/shared" "$demo" "$scenario" backup
[ -z "$(ls -A "$work/shared")" ] && [ ! -e "$work/none" ] || { echo "a refused TMPDIR: something was made"; status=1; }
[ "$(stat -c %a "$work/open/locks")" = 1777 ] || { echo "the lock folder's mode was changed"; status=1; }
[ "$(stat -c %a "$work/shared")" = 777 ] || { echo "the --home folder's mode was changed"; status=1; }

# A scenario refused anywhere, a repeated record among them, changes nothing
# of the kept home: the whole file is checked before its [localconfig]
# values are written.
kept=$work/kept
"$demo" "$scenario" backup --home "$kept" >/dev/null 2>&1 || { echo "the kept home's first run failed"; status=1; }
# What a refused run must leave as it was: the registry's values and demo.log.
registry_state() { (cd "$kept" && { find registry -type f ! -name .lock -exec md5sum {} +; md5sum demo.log; } | sort); }
before=$(registry_state)
[ -n "$before" ] || { echo "the kept home's registry is empty"; status=1; }
renamed=$work/renamed.scenario
sed 's/^Base\/sClientName = demo-client$/Base\/sClientName = changed-client/' "$scenario" >"$renamed"
last=$(($(wc -l <"$renamed") + 1))
late_cases=(
  "a bad value on the last line|[demojob]\nname = late\nfiles = six\n|$((last + 2)): [demojob] files: \"six\" is not a whole number"
  "a job given twice|[demojob]\nname = backup\n|$((last + 1)): [demojob] name: a job named \"backup\" is given twice"
  "a client given twice|[client]\nid = 2\nname = other\n|$((last + 1)): [client] id: client 2 is given twice"
  "a task option given twice|[taskoption]\njob = 1002\nid = 0x57ebb0c9\nvalue = 0\n|$((last + 2)): [taskoption] id: option 0x57ebb0c9 of job 1002 is given twice"
  "an instance given twice|[instance]\nid = 7\nname = OTHER\n|$((last + 1)): [instance] id: instance 7 is given twice"
  "an answer given twice|[orainfo]\nrequest = P O\nanswer = 1\n|$((last + 1)): [orainfo] request: the answer to request \"P O\" is given twice"
  "a registry value spelled twice|[localconfig]\n~Base/sClientName = other\n|$((last + 1)): [localconfig] ~Base/sClientName: registry value Base/sClientName is given twice"
)
for late in "${late_cases[@]}"; do
  IFS='|' read -r name added expected <<<"$late"
  bad=$work/late.scenario
  { cat "$renamed"; printf '%b' "$added"; } >"$bad"
  refused "$name" "$bad:$expected" "$demo" "$bad" backup --home "$kept"
  [ "$(registry_state)" = "$before" ] || { echo "$name: the kept home's registry or demo.log changed"; status=1; }
done
# A write that fails leaves the kept registry as it was and names the value:
# the values written before it are put back.
kept2=$work/kept2
"$demo" "$scenario" backup --home "$kept2" >/dev/null 2>&1 || { echo "the second kept home's first run failed"; status=1; }
rm -f "$kept2/registry/Varnhub"
mkdir -m 700 "$kept2/registry/Varnhub"
client_file=$(cat "$kept2/registry/Base")
kept2_log=$(cat "$kept2/demo.log")
refused "a registry write that fails" \
  "[localconfig] Varnhub/sSyncOracleRegKeysFromVarnhub: cannot write the value to the registry: $kept2/registry/Varnhub is a folder, not a regular file" \
  "$demo" "$renamed" backup --home "$kept2"
[ "$(cat "$kept2/registry/Base")" = "$client_file" ] || { echo "a failed write: the values before it stay written"; status=1; }
[ "$(cat "$kept2/demo.log")" = "$kept2_log" ] ||
  { echo "a failed write: demo.log changed: $(diff <(echo "$kept2_log") "$kept2/demo.log" | head -3)"; status=1; }

# A value of a new section that cannot be written leaves no section file:
# the registry's lock file is a FIFO, which is named.
kept3=$work/kept3
"$demo" "$scenario" backup --home "$kept3" >/dev/null 2>&1 || { echo "the third kept home's first run failed"; status=1; }
mv "$kept3/registry/.lock" "$kept3/registry/.lock.kept"
mkfifo -m 600 "$kept3/registry/.lock"
printf '[localconfig]\nFresh/sValue = 1\n' | cat "$scenario" - >"$work/fresh-section.scenario"
refused "a write under a FIFO for a lock" \
  "[localconfig] Fresh/sValue: cannot write the value to the registry: $kept3/registry/.lock is a FIFO, not a regular file" \
  "$demo" "$work/fresh-section.scenario" backup --home "$kept3"
rm -f "$kept3/registry/.lock"
mv "$kept3/registry/.lock.kept" "$kept3/registry/.lock"
[ ! -e "$kept3/registry/Fresh" ] || { echo "a failed write left a section file"; status=1; }

# A colon typed for "=" on the line of the key the passwords are enciphered
# with leaves the key in the line's key, and a "-" a well-formed name that
# ends in the key: the line is refused by its number, and nothing of the key
# reaches stderr or the registry.
secret=Zq9Secr3tKey
keyline=$(($(wc -l <"$scenario") + 2))
for typed in ": |unknown key" "-|begins with sPasswordKey"; do
  IFS='|' read -r mark why <<<"$typed"
  printf '[localconfig]\nBase/sPasswordKey%s%s=\n' "$mark" "$secret" | cat "$scenario" - >"$work/mistyped.scenario"
  refused "a key line with \"$mark\"" "$work/mistyped.scenario:$keyline: [localconfig] this line's key: $why" \
    "$demo" "$work/mistyped.scenario" backup --home "$kept3"
  "$demo" "$work/mistyped.scenario" backup --home "$kept3" 2>&1 >/dev/null | grep -q "$secret" &&
    { echo "a key line with \"$mark\" shows the key on stderr"; status=1; }
  grep -rq "$secret" "$kept3/registry" && { echo "a key line with \"$mark\" reached the registry"; status=1; }
done

# A valid scenario whose job is not there changes nothing either.
refused "a job the kept home's scenario does not hold" "has no job named nosuch" "$demo" "$renamed" nosuch --home "$kept"
[ "$(registry_state)" = "$before" ] || { echo "a job not held: the kept home's registry or demo.log changed"; status=1; }

# A home open to its group is refused; one that is made, and the folders made
# on the way to it, are the owner's alone whatever the umask.
mkdir -m 770 "$work/grouphome"
refused "a group-writable home" "folder $work/grouphome is open to others' writes (mode 0770)" \
  "$demo" "$scenario" backup --home "$work/grouphome"
(umask 0277 && "$demo" "$scenario" backup --home "$work/made/on/way" >/dev/null 2>&1) ||
  { echo "a home made under umask 0277 failed"; status=1; }
for made in made made/on made/on/way; do
  [ "$(stat -c %a "$work/$made")" = 700 ] || { echo "$made was made with mode $(stat -c %a "$work/$made")"; status=1; }
done
# A user who is not root cannot open a folder the umask left without its
# owner's bits (root can): under umask 0700 and 0777 such a user's private
# folder, new home and the folders of a kept home are 0700 all the same, and
# a refused run leaves nothing behind. The user runs a copy of the demo agent
# and its libraries, which the build's folder may not let it reach.
if [ "$(id -u)" -eq 0 ]; then
  user_tree=$(mktemp -d)
  user_place=$(mktemp -d)
  trap 'rm -rf "$work" "$user_tree" "$user_place"' EXIT
  cp "$demo" "$scenario" "$user_tree/"
  ldd "$demo" | awk -v b="$(dirname "$demo")/" 'index($3, b) == 1 { print $3 }' | xargs -r cp -t "$user_tree/"
  chmod -R a+rX "$user_tree"
  chown nobody "$user_place"
  as_nobody() {
    local mask=$1
    shift
    (cd "$user_tree" && TMPDIR=$user_place/tmp LD_LIBRARY_PATH=$user_tree setpriv --reuid=nobody --regid=nogroup \
      --clear-groups -- bash -c 'umask "$1" && shift && exec "$@"' umask "$mask" "$@")
  }
  for mask in 0700 0777; do
    as_nobody 0077 mkdir -p "$user_place/tmp"
    out=$(as_nobody "$mask" ./ora_demo_agent varnhub.scenario backup 2>&1)
    rc=$?
    [ $rc -eq 0 ] || { echo "a private folder under umask $mask: exit $rc: $(tail -2 <<<"$out")"; status=1; }
    [ -z "$(ls -A "$user_place/tmp")" ] || { echo "umask $mask: left in TMPDIR: $(ls -lA "$user_place/tmp")"; status=1; }
    home=$user_place/new$mask/on/way
    out=$(as_nobody "$mask" ./ora_demo_agent varnhub.scenario backup --home "$home" 2>&1)
    rc=$?
    [ $rc -eq 0 ] || { echo "a new home under umask $mask: exit $rc: $(tail -2 <<<"$out")"; status=1; }
    rm -rf "$home/home"
    out=$(as_nobody "$mask" ./ora_demo_agent varnhub.scenario backup --home "$home" 2>&1)
    rc=$?
    [ $rc -eq 0 ] || { echo "a kept home without its home folder under umask $mask: exit $rc: $(tail -2 <<<"$out")"; status=1; }
    for made in "new$mask" "new$mask/on" "new$mask/on/way" "new$mask/on/way/home" "new$mask/on/way/registry"; do
      [ "$(stat -c %a "$user_place/$made" 2>&1)" = 700 ] ||
        { echo "umask $mask: $made has mode $(stat -c %a "$user_place/$made" 2>&1)"; status=1; }
    done
    # A name the system cannot make (longer than a file name may be) is
    # refused once the folders before it are made: they are taken back.
    out=$(as_nobody "$mask" ./ora_demo_agent varnhub.scenario backup --home "$user_place/gone$mask/$(printf 'n%.0s' {1..256})" 2>&1)
    rc=$?
    [ $rc -eq 2 ] || { echo "an unmakeable home under umask $mask: exit $rc"; status=1; }
    [ -e "$user_place/gone$mask" ] && { echo "an unmakeable home under umask $mask left $(ls -ld "$user_place/gone$mask")"; status=1; }
    as_nobody 0077 rm -rf "$user_place/tmp"
  done
fi

# The debug log is opened only as the regular file it was judged to be: a
# FIFO under its name is refused, not waited on, and a link is not followed.
fifohome=$work/fifohome
mkdir -m 700 "$fifohome"
mkfifo "$fifohome/demo.log"
refused "a FIFO as the debug log" "$fifohome/demo.log: not a regular file" \
  timeout 60 "$demo" "$scenario" backup --home "$fifohome"
linkhome=$work/linkhome
mkdir -m 700 "$linkhome"
echo kept >"$work/victim"
chmod 600 "$work/victim"
ln -s "$work/victim" "$linkhome/demo.log"
refused "a link as the debug log" "$linkhome/demo.log: demo.log is a link" "$demo" "$scenario" backup --home "$linkhome"
[ "$(cat "$work/victim")" = kept ] || { echo "the link's target was written"; status=1; }
# A home reached through a link, or under a folder others can write, is refused.
ln -s "$work" "$work/linked"
refused "a home through a link" "linked is a link" "$demo" "$scenario" backup --home "$work/linked/h"
[ -e "$work/h" ] && { echo "a folder was made behind the link"; status=1; }
refused "a home under a shared folder" "the folder shared is open to other users" \
  "$demo" "$scenario" backup --home "$work/shared/h"
[ -e "$work/shared/h" ] && { echo "a folder was made in the shared folder"; status=1; }
# demo.log with a second name is refused: the other name would see the lines.
linkedlog=$work/linkedlog
mkdir -m 700 "$linkedlog"
: >"$linkedlog/demo.log"
chmod 600 "$linkedlog/demo.log"
ln "$linkedlog/demo.log" "$work/other-name.log"
refused "demo.log with a second name" "$linkedlog/demo.log: has another name (a hard link)" \
  "$demo" "$scenario" backup --home "$linkedlog"
[ -s "$work/other-name.log" ] && { echo "the second name of demo.log was written"; status=1; }
# A run refused for what a kept home holds leaves the home as it was: every
# entry that is there is judged before anything is made in it.
listing() { (cd "$1" && find . -printf '%p %y %m %u\n' | sort); }
kept_as_it_was() {
  local name=$1 setup=$2 expected=$3 h=$work/kept-$1 before
  mkdir -m 700 "$h"
  (cd "$h" && eval "$setup")
  before=$(listing "$h")
  refused "$name in a kept home" "$expected" timeout 60 "$demo" "$scenario" backup --home "$h"
  [ "$(listing "$h")" = "$before" ] || { echo "$name: the kept home changed: $(listing "$h" | tr '\n' ' ')"; status=1; }
}
kept_as_it_was fifo-log 'mkfifo demo.log' "demo.log: not a regular file"
kept_as_it_was open-log 'echo kept >demo.log && chmod 666 demo.log' "demo.log: is open to others (mode 0666)"
kept_as_it_was linked-registry 'ln -s "$work" registry' "/registry is not a folder (no link is followed)"
kept_as_it_was group-locks 'mkdir -m 750 locks' "/locks is open to others (mode 0750)"
kept_as_it_was others-run 'mkdir -m 700 run && chown nobody run' "/run belongs to user id"
kept_as_it_was file-temp 'echo kept >temp' "/temp is not a folder"
# --home is taken as the system reaches it: a ".." part is refused, not tidied
# away as text; a home longer than the jobs' buffers hold is refused before
# anything is made.
mkdir -m 700 "$work/w"
ln -s "$work/shared" "$work/w/far"
refused "--home with a .. part" "climbs out of a folder" "$demo" "$scenario" backup --home "$work/w/far/../home"
[ -e "$work/w/home" ] && { echo "--home with a .. part made the folder its text names"; status=1; }
long=$work/long
while [ ${#long} -lt 2100 ]; do long=$long/$(printf 'd%.0s' {1..200}); done
refused "a home longer than the jobs take" "bytes long, more than the" "$demo" "$scenario" backup --home "$long"
[ -e "$work/long" ] && { echo "a home longer than the jobs take was made"; status=1; }

# With --home the jobs share one installation and append their debug lines to
# demo.log in it, which each job names at its end; ORA_DEBUG_STDERR=1 also
# shows them on stderr, "0" does not.
home=$work/home
for job in backup restore; do
  # A closing "/" names the same folder.
  given=$home
  [ "$job" = restore ] && given=$home/
  out=$("$demo" "$scenario" "$job" --home "$given" 2>"$work/$job.err")
  rc=$?
  [ $rc -eq 0 ] || { echo "$job job with --home exited $rc"; status=1; }
  expect_in_order "$job with --home" "$out" "first error: (none)
debug log: $home/demo.log"
  [ -s "$work/$job.err" ] && { echo "$job job with --home wrote to stderr: $(head -3 "$work/$job.err")"; status=1; }
done
log=$home/demo.log
[ "$(stat -c %a "$log")" = 600 ] || { echo "demo.log is not owner-only"; status=1; }
# Each line carries its time; each job's lines start with one naming the job
# and the process.
time='[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z'
grep -Eq "^$time DebugLvl \[::CreateContext\] " "$log" || { echo "demo.log lacks the jobs' debug lines"; status=1; }
untimed=$(grep -Evc "^$time " "$log")
[ "$untimed" -eq 0 ] || { echo "demo.log has $untimed lines without a time"; status=1; }
[ "$(grep -Ec "^$time DebugLvl \[::CreateContext\] argc = " "$log")" -eq 2 ] ||
  { echo "demo.log does not hold both jobs"; status=1; }
for job in backup restore; do
  grep -Fq "== job $job of $scenario, process " "$log" || { echo "demo.log does not mark the $job job"; status=1; }
done
[ "$(grep -n "== job backup of " "$log" | cut -d: -f1)" = 1 ] ||
  { echo "the backup job's lines do not start with its mark"; status=1; }
grep -q "demo-job-token" "$log" && { echo "demo.log holds the job-manager token"; status=1; }
echoed=$(ORA_DEBUG_STDERR=1 "$demo" "$scenario" backup 2>&1 >/dev/null)
grep -q '^DebugLvl \[::CreateContext\] ' <<<"$echoed" || { echo "ORA_DEBUG_STDERR=1 shows no debug lines"; status=1; }
silent=$(ORA_DEBUG_STDERR=0 "$demo" "$scenario" backup 2>&1 >/dev/null)
[ -z "$silent" ] || { echo "ORA_DEBUG_STDERR=0 shows: $(head -3 <<<"$silent")"; status=1; }

# The task options a scenario gives for the job's task that the job never
# reads are named at its end; the shipped jobs read all of theirs.
for job_output in "$backup" "$restore" "$legacy"; do
  grep -q "did not read" <<<"$job_output" && { echo "a shipped job names unread options: $(grep "did not read" <<<"$job_output")"; status=1; }
done
{ cat "$scenario"; printf '[taskoption]\njob = 1001\noption = backup.streamsData\nvalue = 3\n\n'
  printf '[taskoption]\njob = 1001\nid = 0x12345\nvalue = x\n\n[taskoption]\njob = 1001\ngroup = 4\nnumber = 2\nvalue = 1\n\n'
  printf '[taskoption]\njob = 1001\noption = restore.pdbCloneList\nlist = 1\nvalue = PDB1|PDB2\n'; } \
  >"$work/unread.scenario"
# The restore task's options (job 1002) are not the backup's to read.
for job in backup "legacy-backup --legacy"; do
  # shellcheck disable=SC2086
  unread=$("$demo" "$work/unread.scenario" $job)
  expect_in_order "unread options of $job" "$unread" "finalize: ok
task options of job 1001 in the scenario that the job did not read (they change nothing): option 0x12345, backup.streamsData (0x321a669a), restore.pdbCloneList (0x6a4eda1a), flag 2 of group 4
first error: (none)"
done

# A password given in the clear is stored enciphered with the scenario's key
# and shown nowhere; what keeps it from being stored is refused before
# anything is made, naming the line and never the password.
secret=Sh0wn-N0where
catalog=$work/catalog.scenario
sed -e 's/^Base\/sClientName = demo-client$/&\nBase\/sPasswordKey = demo-cipher-key/' \
  -e '/^option = restore.noCatalog$/{n;s/^value = 1$/value = 0/}' "$scenario" >"$catalog"
printf '[taskoption]\njob = 1002\noption = restore.catalogUser\nvalue = rcat\n\n[taskoption]\njob = 1002\noption = restore.catalogService\nvalue = RCATDB\n\n' >>"$catalog"
printf '[clearpassword]\njob = 1002\noption = restore.catalogPassword\npassword = %s\n' "$secret" >>"$catalog"
mkdir -m 700 "$work/secret-home"
# A scenario that holds a secret and that others may read is warned of, and
# runs; an owner-only one runs without a word.
chmod 644 "$catalog"
warned=$("$demo" "$catalog" restore --home "$work/secret-home" 2>&1 >/dev/null)
grep -qF "ora_demo_agent: warning: $catalog holds a secret ([clearpassword] and [localconfig] Base/sPasswordKey), and other users may read it (mode 0644): keep it owner-only (chmod 600)" <<<"$warned" ||
  { echo "a scenario others may read that holds a secret is not warned of: $warned"; status=1; }
chmod 600 "$catalog"
warned=$("$demo" "$catalog" restore --home "$work/secret-home" 2>&1 >/dev/null)
[ -z "$warned" ] || { echo "an owner-only scenario is warned of: $warned"; status=1; }
stored=$("$demo" "$catalog" restore --home "$work/secret-home" 2>&1)
rc=$?
[ $rc -eq 0 ] || { echo "a restore with a password in the clear exited $rc: $(tail -3 <<<"$stored")"; status=1; }
grep -q "RMAN catalog: user rcat, service RCATDB, a password" <<<"$stored" ||
  { echo "the restore does not show its catalog: $(grep -i catalog <<<"$stored")"; status=1; }
grep -rqF -- "$secret" <<<"$stored" "$work/secret-home" && { echo "the password in the clear is shown or kept"; status=1; }
# A password written in the clear where the stored form belongs fails the
# preparation, which says why, though the agent records no first error.
sed 's/^\[clearpassword\]$/[taskoption]/; s/^password = /value = /' "$catalog" >"$work/unenciphered.scenario"
unenciphered=$("$demo" "$work/unenciphered.scenario" restore 2>&1)
expect_in_order "a password not in its stored form" "$unenciphered" "preparation (PrepareContext): FAILED
error: Catalog password decrypt failed."
clear_line=$(grep -n '^\[clearpassword\]$' "$catalog" | cut -d: -f1)
grep -v '^Base/sPasswordKey' "$catalog" >"$work/nokey.scenario"
nothing_made "a password without a key" "$demo" "$work/nokey.scenario" restore
refused "a password without a key" "$work/nokey.scenario:$((clear_line - 1)): [clearpassword]: the password is stored enciphered with the client's key, and the scenario gives none: add [localconfig] Base/sPasswordKey" \
  "$demo" "$work/nokey.scenario" restore
{ cat "$catalog"; printf '\n[taskoption]\njob = 1002\noption = restore.catalogPassword\nvalue = x\n'; } >"$work/twice.scenario"
refused "a password its option gives too" "$work/twice.scenario:$clear_line: [clearpassword]: restore.catalogPassword of job 1002 is given in its own record too" \
  "$demo" "$work/twice.scenario" restore
{ cat "$catalog"; printf '\n[clearpassword]\ninstance = 99\nproperty = connectPassword\npassword = %s\n' "$secret"; } >"$work/noinstance.scenario"
refused "a password of a missing instance" "[clearpassword] instance: the scenario holds no instance 99" \
  "$demo" "$work/noinstance.scenario" restore
{ cat "$catalog"; printf '\n[clearpassword]\ninstance = 7\nproperty = connectPassword\npassword = %s\n' "$secret"; } >"$work/instancetwice.scenario"
refused "a password its instance gives too" "$work/instancetwice.scenario:$(($(wc -l <"$catalog") + 2)): [clearpassword]: the connectPassword of instance 7 is given in its own record too" \
  "$demo" "$work/instancetwice.scenario" restore
# A key that another section holds is no key: refused before a kept home's
# registry is written.
sed 's/^Base\/sPasswordKey = /Other\/sPasswordKey = /' "$catalog" >"$work/otherkey.scenario"
before=$(registry_state)
refused "a key in another section" "$work/otherkey.scenario:$clear_line: [clearpassword]: the password is stored enciphered with the client's key, and the scenario gives none" \
  "$demo" "$work/otherkey.scenario" restore --home "$kept"
[ "$(registry_state)" = "$before" ] || { echo "a key in another section: the kept home's registry or demo.log changed"; status=1; }
# A scenario's name reaches the screen shown, one refusal a line, though it
# holds a line break: in a load's error, a check's, and an open's.
broken_dir="$work/line
break"
mkdir "$broken_dir"
cp "$work/nokey.scenario" "$broken_dir/nokey.scenario"
sed 's/^files = 6$/files = six/' "$scenario" >"$broken_dir/bad.scenario"
files_line=$(grep -n '^files = six$' "$broken_dir/bad.scenario" | head -1 | cut -d: -f1)
for case in "bad.scenario|backup|:$files_line: [demojob] files" "nokey.scenario|restore|:$((clear_line - 1)): [clearpassword]: the password" \
  "none.scenario|backup|: cannot open"; do
  IFS='|' read -r file job says <<<"$case"
  out=$("$demo" "$broken_dir/$file" "$job" 2>&1)
  grep -qF -- "ora_demo_agent: $work/line\x0Abreak/$file$says" <<<"$out" ||
    { echo "a scenario name with a line break ($file) is not shown: $out"; status=1; }
  grep -q 'ora_demo_agent: break' <<<"$out" && { echo "a scenario name with a line break ($file) splits a line: $out"; status=1; }
done
for bad in nokey twice noinstance instancetwice otherkey; do
  "$demo" "$work/$bad.scenario" restore 2>&1 | grep -qF -- "$secret" && { echo "$bad: the refusal shows the password"; status=1; }
done

[ $status -eq 0 ] && echo "demo ok"
exit $status
