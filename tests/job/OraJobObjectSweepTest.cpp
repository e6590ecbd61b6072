/*
 * Drives a backup job and a restore job through OraJobObject, the way an agent would, under a
 * FaultSweep that makes each job-manager call fail in turn. Every step whose result is checked
 * returns a SweepOutcome::Failure named for that step, so a failed client call must show up as a
 * failed report at the step that made it. A run with no failure ends in a Success whose text
 * carries the values the run read back. TolerateNotes lists the client calls whose failure never
 * reaches the agent. Each test then expects Run to answer above zero.
 */
#include <string>

#include "context/OraBaseContext.h"
#include "event/EvEvent.h"
#include "job/OraJobObject.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/SimFixture.h"

// Every job-manager call of a job's reports made to fail in turn: each failure
// must come back to the agent as a failed report.
namespace {

// The mode chooses the client: the backup mode gets a backup job client, and the restore mode gets
// a restore job client.
const uint64_t c_jobModeBackup = OraBaseContext::eJmBackup;
const uint64_t c_jobModeRestore = OraBaseContext::eJmRestore;
// Passed unchanged to both init calls.
const KYS_PLATFORMTYPE c_platformType = 4;

// m_event is shared by every job object the sweep builds, so each run logs through the same event
// object.
class JobObjectSweepTest : public SimFixture {
protected:
    // A job's life on its job object, as the agent leads it; the first report
    // that fails ends it.
    SweepOutcome Backup()
    {
        OraJobObject job(c_jobModeBackup, &m_event, false);
        if (!job.init("vh01", 77, c_platformType, "token", 1, false))
            return SweepOutcome::Failure("init");
        if (!job.allocateStreams(2, 1))
            return SweepOutcome::Failure("allocateStreams");
        // done and text are filled by getStreamAllocationResponse; done ends up in the Success
        // text.
        bool done = false;
        char text[64] = "";
        if (!job.getStreamAllocationResponse(0, done, text, sizeof text, 0))
            return SweepOutcome::Failure("getStreamAllocationResponse");
        // The restart string is read before setRestartString writes one, so the outcome records
        // the string the job started from.
        char restart[256] = "";
        if (job.getRestartString(restart) != 0)
            return SweepOutcome::Failure("getRestartString");
        // These four counters return nothing, so their client calls are tolerated in TolerateNotes
        // rather than checked here.
        job.setFilesToXfer(10);
        job.addFilesXferred(4);
        job.setUnCompBytesToAdd(1024);
        job.setUncompBytesToXfer(4096);
        if (!job.updateInfo(true))
            return SweepOutcome::Failure("updateInfo");
        if (job.setRestartString("3_4") != 0)
            return SweepOutcome::Failure("setRestartString");
        char params[] = " -r 1700000000 ";
        if (!job.concatPhaseParams(params))
            return SweepOutcome::Failure("concatPhaseParams");
        if (!job.setReferenceTime(1700000000))
            return SweepOutcome::Failure("setReferenceTime");
        // No result to check, so these calls also appear in the tolerated list.
        job.setBkpAttributes(0x1000);
        job.changeBkpLevelToFull();
        if (!job.freeStreams(1))
            return SweepOutcome::Failure("freeStreams");
        if (!job.setPendingCause("slow media"))
            return SweepOutcome::Failure("setPendingCause");
        // complete is the last report, so a failure in any earlier step never reaches it.
        if (!job.complete(JMSUCCESS, JMSTATUS_FOR_JOB, 0))
            return SweepOutcome::Failure("complete");
        // On success the text holds the restart string read at the start and the allocation flag,
        // the only values the run produces besides pass or fail.
        return SweepOutcome::Success(std::string("restart=") + restart + " streamsDone=" + (done ? "1" : "0"));
    }

    SweepOutcome Restore()
    {
        // A restore job skips the stream, reference-time and phase-parameter steps, which a
        // restore client refuses.
        OraJobObject job(c_jobModeRestore, &m_event, false);
        if (!job.init("vh01", 78, c_platformType, "token", 1, false))
            return SweepOutcome::Failure("init");
        char restart[256] = "";
        if (job.getRestartString(restart) != 0)
            return SweepOutcome::Failure("getRestartString");
        // On a restore client these two counters become setTotFiles2Add and setNumSuccessful2Add,
        // both in the tolerated list.
        job.setFilesToXfer(10);
        job.addFilesXferred(10);
        if (!job.updateInfo(false))
            return SweepOutcome::Failure("updateInfo");
        if (job.setRestartString("1_1") != 0)
            return SweepOutcome::Failure("setRestartString");
        if (!job.setPendingCause("waiting for the database"))
            return SweepOutcome::Failure("setPendingCause");
        if (!job.complete(JMSUCCESS, JMSTATUS_FOR_JOB, 0))
            return SweepOutcome::Failure("complete");
        return SweepOutcome::Success(std::string("restart=") + restart);
    }

    EvEvent m_event;
};

// Counters, attributes and level changes the job manager takes without an
// answer; their failure cannot reach the agent.
void TolerateNotes(FaultSweep& sweep)
{
    // The same reason is given for every tolerated call.
    const char* const note = "a note to the job manager that answers nothing";
    // terminateAllSessions is listed for both clients because the job object makes that call at
    // destruction, after the last report has already answered.
    for (const sim::CallName* call :
         {&call::KYBkpJobClient::setFilesToXfer, &call::KYBkpJobClient::addFilesXferred,
          &call::KYBkpJobClient::setUnCompBytesToAdd, &call::KYBkpJobClient::setUncompBytesToXfer,
          &call::KYBkpJobClient::setBkpAttributes, &call::KYBkpJobClient::changeBkpLevelToFull,
          &call::KYBkpJobClient::terminateAllSessions, &call::KYRstJobClient::setTotFiles2Add,
          &call::KYRstJobClient::setNumSuccessful2Add, &call::KYRstJobClient::terminateAllSessions})
        sweep.Tolerate(*call, note);
}

// Backup is the job run for each swept failure; TolerateNotes must be applied before Run, so that
// failing those calls is not taken as a report lost.
TEST_F(JobObjectSweepTest, BackupReports)
{
    FaultSweep sweep([] {}, [this] { return Backup(); });
    TolerateNotes(sweep);
    EXPECT_GT(sweep.Run(), 0u);
}

TEST_F(JobObjectSweepTest, RestoreReports)
{
    FaultSweep sweep([] {}, [this] { return Restore(); });
    TolerateNotes(sweep);
    EXPECT_GT(sweep.Run(), 0u);
}

}  // namespace
