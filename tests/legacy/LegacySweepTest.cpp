/*
 * Sweeps failures through the older agent's platform calls in three scenarios: start-up from job
 * words, a job's progress and completion reports through its job object, and a Varnhub connection
 * with one message. Seed wipes the registry tree and writes the local client, Varnhub host and
 * client record, and each scenario builds a new agent, returning a failure with the agent's first
 * error or a success text that records the state it reached. Each test hands a seed and a scenario
 * to FaultSweep and names the calls whose failure it may tolerate, with the reason.
 */
#include <filesystem>
#include <sstream>

#include "legacy/LegacyTestSupport.h"
#include "net/CKyNetwork.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "support/FaultSweep.h"
#include "util/standin/KyVirtualClock.h"

// Every platform call that the older agent makes in a job made to fail in
// turn: start-up, the job's reports from the job object to completion, and
// the Varnhub connection.
namespace {

namespace call = sim::call;

const char* const c_vhName = "vh.example.com";

class LegacySweepTest : public LegacyFixture {
protected:
    void Seed()
    {
        std::error_code ignored;
        // Errors from the removal are ignored, so a tree that does not exist yet is no failure.
        std::filesystem::remove_all(RegistryRoot(), ignored);
        RegistryStore::Write("Base", "sClientName", "cl1");
        RegistryStore::Write("Base", "sVarnhubHostName", c_vhName);
        sim::AppMgr().AddClient(2, "cl1", "cl1.example.com");
    }

    SweepOutcome StartUp()
    {
        TestLegacyAgent one;
        // Initialize1 takes writable char* words, so each word is its own array; argc is 7 and the
        // list ends in a null.
        char program[] = "agent";
        char backup[] = "BACKUP";
        char a[] = "-a";
        char ids[] = "1:5";
        char j[] = "-j";
        char job[] = "1234";
        char data[] = "-data";
        char* argv[] = {program, backup, a, ids, j, job, data, nullptr};
        if (one.Initialize1(7, argv, nullptr, "oraagent", 1, nullptr, false, 0, 0) != 0)
            return SweepOutcome::Failure(one.m_firstErr);
        std::ostringstream state;
        // The success text joins every value start-up settles, so two outcomes differ if any one
        // of them does.
        state << "role=" << one.m_backup << " status=" << one.m_runStatus << " host=" << one.m_clientHostName
              << " ctrl=" << one.m_ctrlHostName << " vh=" << one.m_initArgs.serverName
              << " wait=" << one.m_secondsToWait << " bytes=" << one.m_totalBytesDiff << " first=" << one.m_firstErr;
        return SweepOutcome::Success(state.str());
    }

    SweepOutcome Reports(uint32_t role)
    {
        KyVirtualClock::Enable();
        TestLegacyAgent one;
        one.m_backup = role;
        // Only a backup run marks data backup; a restore runs with it off.
        one.m_dataBackup = role == OraAgentBase::c_roleBackup;
        one.m_initArgs.level = 1;
        one.m_initArgs.jobId = 1234;
        std::strcpy(one.m_initArgs.serverName, c_vhName);
        if (one.JobObjectInitialize(0) != 0)
            return SweepOutcome::Failure("job object");
        // Thresholds are set low: each of the three steps moves the virtual clock 20 s and the
        // bytes by 1000, against 30 s and a 1-byte difference.
        one.m_secondsToWait = 30;
        one.m_totalBytesDiff = 1;
        for (int file = 1; file <= 3; ++file) {
            KyVirtualClock::AdvanceMs(20000);
            one.m_filesDone = file;
            one.m_bytesDone = file * 1000;
            if (one.NotifyVarnhubJobContinue() != 0)
                return SweepOutcome::Failure(one.m_firstErr);
        }
        // A script and a full offline backup are set before completion, and the attributes that
        // result show in hex in the success text.
        one.m_rmanScript = "backup database plus archivelog";
        one.SetFullOfflineBackup();
        if (one.NotifyVarnhubJobComplete(JMSUCCESS, JMSTATUS_FOR_JOB) != 0)
            return SweepOutcome::Failure(one.m_firstErr);
        one.Finalize(false);
        std::ostringstream state;
        state << "files=" << one.m_filesReported << " bytes=" << one.m_bytesReported << std::hex
              << " attrib=" << one.m_backupAttrib << std::dec << " first=" << one.m_firstErr;
        return SweepOutcome::Success(state.str());
    }

    SweepOutcome Messaging()
    {
        TestLegacyAgent one;
        std::strcpy(one.m_initArgs.serverName, c_vhName);
        // Connecting and then sending one message; either step failing returns the agent's first
        // error, and Finalize then releases the connection.
        if (one.ConnectToVarnhub(0) != 0)
            return SweepOutcome::Failure(one.m_firstErr);
        if (one.SendMsgToVH(0x12000009) != 0)
            return SweepOutcome::Failure(one.m_firstErr);
        one.Finalize(false);
        return SweepOutcome::Success(std::string("first=") + one.m_firstErr);
    }
};

TEST_F(LegacySweepTest, StartUp)
{
    FaultSweep sweep([this] { Seed(); }, [this] { return StartUp(); });
    sweep.Tolerate(call::GetHostName, "the client record names the same host");
    sweep.Run();
}

TEST_F(LegacySweepTest, BackupReports)
{
    FaultSweep sweep([this] { Seed(); }, [this] { return Reports(OraAgentBase::c_roleBackup); });
    sweep.TolerateUnanswered({call::KYBkpJobClient::addFilesXferred, call::KYBkpJobClient::setBkpAttributes,
                              call::KYBkpJobClient::terminateAllSessions});
    sweep.Tolerate(call::KYJobClient::setPendingCause, "a refused pending reason is only logged");
    sweep.Run();
}

TEST_F(LegacySweepTest, RestoreReports)
{
    FaultSweep sweep([this] { Seed(); }, [this] { return Reports(OraAgentBase::c_roleRestore); });
    sweep.TolerateUnanswered({call::KYRstJobClient::setNumSuccessful2Add, call::KYRstJobClient::setUncompBytes2Add,
                              call::KYRstJobClient::setTotFiles2Add, call::KYRstJobClient::terminateAllSessions});
    sweep.Run();
}

TEST_F(LegacySweepTest, VarnhubConnection)
{
    FaultSweep sweep([this] { Seed(); }, [this] { return Messaging(); });
    sweep.Run();
}

}  // namespace
