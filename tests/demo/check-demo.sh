#!/usr/bin/env bash
# Runs the demo agent's backup and restore jobs of the shipped scenario and
# checks, in order, the lines a reader relies on; then a job whose subclient is
# unknown, which must print its error and fail.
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

backup=$("$demo" "$scenario" backup)
rc=$?
[ $rc -eq 0 ] || { echo "backup job exited $rc"; status=1; }
expect_in_order backup "$backup" "== backup job ==
agent words: BACKUP -a 1:11 -j 1001 -data -t 1 -cn demo-client -jt ***
start-up (Initialize1): ok
> ApplicationId::getAppType(11)
job mode: 0x802D (backup, listing, run, index for browsing, data phase)
application type: 22 (Oracle)
context: OracleContext
job 1001, client demo-client
preparation (PrepareContext): ok
instance: SID ORCL, Oracle home /u01/app/oracle/product/19c/dbhome_1, OS user oracle
streams: 2
client command line: BACKUP -jm 32813 -a 1:11 -cl 2 -ins 7 -at 22 -j 1001 -jt *** -bal 0 -t 1 -ms 2 -data
nothing-to-do check (CheckIfNothingToDo): ok
the job has work to do
job object (JobObjectInitialize): ok
> KYBkpJobClient::init(vh.demo.example.com, 1001, 1, 0, false)
RMAN writes 6 files of 512 MB, one every 20 s:
progress (NotifyVarnhubJobContinue): 1/6 files, 512 MB done
> KYBkpJobClient::addFilesXferred(1)
> KYBkpJobClient::updateInfo(false)
progress (NotifyVarnhubJobContinue): 6/6 files, 3072 MB done
backup attributes from the RMAN script (SetFullOfflineBackup): ok
> KYBkpJobClient::setBkpAttributes(0x1000)
completion status: JMSUCCESS for the job
completion (NotifyVarnhubJobComplete): ok
> KYBkpJobClient::setReferenceTime(1700000120)
> KYBkpJobClient::complete(1, 2, 0, 0)
finalize: ok
> KYBkpJobClient::terminateAllSessions()"
if grep -q "demo-job-token" <<<"$backup"; then
  echo "backup: the job-manager token is printed"
  status=1
fi

restore=$("$demo" "$scenario" restore)
rc=$?
[ $rc -eq 0 ] || { echo "restore job exited $rc"; status=1; }
expect_in_order restore "$restore" "== restore job ==
agent words: RESTORE 1002 -p 2 -a 1:11 -cn demo-client -jt ***
start-up (Initialize1): ok
> EvRstTask::EvRstTask(1002, 0, false)
> EvRstTask::getInt64Option(1002, 0x4a493001)
> ArMgrClientAPI::getArchFileListByTime(11, 7, 22, 2, 1, 1700000000, 0, 0, 0)
job mode: 0x4008E (restore, listing, run, list objects, data restore phase)
context: OracleContext
job 1002, client demo-client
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
first error: (none)"
if grep -q "demo-job-token" <<<"$restore"; then
  echo "restore: the job-manager token is printed"
  status=1
fi

# The same scenario's backup through the older agent: its own start-up and
# members, the newer agent's reports; attributes go out only at completion.
legacy=$("$demo" "$scenario" legacy-backup --legacy)
rc=$?
[ $rc -eq 0 ] || { echo "legacy backup job exited $rc"; status=1; }
expect_in_order legacy "$legacy" "== legacy-backup job (older agent) ==
agent words: BACKUP -a 1:11 -j 1001 -data -t 1 -bal 1 -ins 7 -cn demo-client -jt ***
start-up (Initialize1): ok
job mode: 0x1 (backup), run role 1, data phase
job 1001, subclient 1:11, level 1, client demo-client (demo-client.example.com), Varnhub server vh.demo.example.com
job object (JobObjectInitialize): ok
> KYBkpJobClient::init(vh.demo.example.com, 1001, 1, 0, false)
RMAN writes 6 files of 512 MB, one every 20 s:
progress (NotifyVarnhubJobContinue): 1/6 files, 512 MB done
> KYBkpJobClient::addFilesXferred(1)
> KYBkpJobClient::updateInfo(false)
progress (NotifyVarnhubJobContinue): 6/6 files, 3072 MB done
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
first error: (none)"
if grep -q "demo-job-token" <<<"$legacy"; then
  echo "legacy: the job-manager token is printed"
  status=1
fi

broken=$(mktemp)
trap 'rm -f "$broken"' EXIT
sed 's/-a 1:11/-a 1:99/' "$scenario" >"$broken"
failed=$("$demo" "$broken" backup)
rc=$?
[ $rc -ne 0 ] || { echo "a job with an unknown subclient exited 0"; status=1; }
expect_in_order "unknown subclient" "$failed" "== backup job ==
start-up (Initialize1): FAILED
error: InitEventArgs failed."

[ $status -eq 0 ] && echo "demo ok"
exit $status
