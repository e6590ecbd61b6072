/*
 * Picks out of the simulation's recorded calls those that carry data out of a job, by matching
 * each record's name against the fixed list c_reports. Reports filters a given list and keeps its
 * order. Snapshot does the same for everything recorded since the reset and notes any dropped
 * records. ToldReason looks for any of the pending-reason and event calls in c_reasons.
 */
#include "tests/support/JobReports.h"

#include <set>

namespace jobreports {

namespace {

namespace call = sim::call;

// Every call that carries data out of the job. The job clients' getters and
// the other reads are not here.
const sim::CallName c_reports[] = {
    // Reports to the job manager.
    call::KYJobClient::setPendingCause,
    call::KYJobClient::setPendingCauseAndEvent,
    call::KYJobClient::setXmlBlob,
    call::KYJobClient::updateJobProgress,
    call::KYBkpJobClient::addFilesXferred,
    call::KYBkpJobClient::allocateAdditionalStreams,
    call::KYBkpJobClient::allocateStreams,
    call::KYBkpJobClient::changeBkpLevelTo,
    call::KYBkpJobClient::changeBkpLevelToFull,
    call::KYBkpJobClient::complete,
    call::KYBkpJobClient::concatPhaseParams,
    call::KYBkpJobClient::freeStreams,
    call::KYBkpJobClient::init,
    call::KYBkpJobClient::pseudoFreeStreams,
    call::KYBkpJobClient::sendMultiOracleDone,
    call::KYBkpJobClient::setActiveFile,
    call::KYBkpJobClient::setBkpAttributes,
    call::KYBkpJobClient::setClientStartTime,
    call::KYBkpJobClient::setFilesToXfer,
    call::KYBkpJobClient::setOraBackupParameters,
    call::KYBkpJobClient::setRCID,
    call::KYBkpJobClient::setReferenceTime,
    call::KYBkpJobClient::setRestartString,
    call::KYBkpJobClient::setUnCompBytesToAdd,
    call::KYBkpJobClient::setUncompBytesToXfer,
    call::KYBkpJobClient::terminateAllSessions,
    call::KYBkpJobClient::updateInfo,
    call::KYRstJobClient::complete,
    call::KYRstJobClient::init,
    call::KYRstJobClient::setNumSuccessful2Add,
    call::KYRstJobClient::setPercentage,
    call::KYRstJobClient::setRestartString,
    call::KYRstJobClient::setTotBytes2Xfer,
    call::KYRstJobClient::setTotFiles2Add,
    call::KYRstJobClient::setUncompBytes2Add,
    call::KYRstJobClient::terminateAllSessions,
    call::KYRstJobClient::updateInfo,
    call::KYJobCtrlClient::finishedWorkWithoutExit,
    call::KYJobCtrlClient::setQuitFlagManually,
    // Jobs the agent submits.
    call::KYBkpRequest::init,
    call::KYBkpRequestInfo::addTargetCopy,
    call::KYBkpRequestInfo::setBkpLevel,
    call::KYJobReq::submit,
    call::KYRstRequest::initThirdParty2,
    // Events.
    call::EvEvent::CriticalEvent,
    call::EvEvent::InfoEvent,
    call::EvEvent::MajorEvent,
    // The Varnhub server's records and stored procedures.
    call::App_ExecuteSP::executeStoredProcedure,
    call::ApplicationId::setArchiveGroup,
    call::ApplicationId::setIndexArchiveGroup,
    call::Instance::setLastBackupSize,
    call::Instance::setLastLogDumpInfo,
    call::OracleInstance::setDataGuardBackupSetting,
    call::OracleInstance::setDatabaseRole,
    call::OracleInstance::setOracleUser,
    call::EvRstTask::setBackupSetId,
    call::EvRstTask::setSubclientId,
    call::KYPI_Production::RegisterProductionDataMount,
    call::DBLogBackupDataWriter::writeMetadata,
    call::UpdateOSCRACDBStatus,
    // The client's own configuration, which later jobs read.
    call::KYPlatformInfo::setNumber,
    call::KYPlatformInfo::setString,
    call::Registry::DeleteRegistry,
    call::Registry::SetRegInt,
    call::Registry::SetRegString,
    // Peers: the control agent, the requesting agent, the channels.
    call::CKyNetwork::Attach_RemoteCommand,
    call::CKyNetwork::Attach_RemotePostMessage,
    call::CKyNetwork::SendXDRMessage,
};

// These are only the calls that tell the job manager why; each is also in c_reports, while
// InfoEvent, though an event, does not count as a reason.
const sim::CallName c_reasons[] = {
    call::KYJobClient::setPendingCause,
    call::KYJobClient::setPendingCauseAndEvent,
    call::EvEvent::CriticalEvent,
    call::EvEvent::MajorEvent,
};

const std::set<std::string>& ReportNames()
{
    // The name set is built from c_reports once, on first use; as a function-local static, C++
    // makes its initialisation happen once even with several threads.
    static const std::set<std::string> names = [] {
        std::set<std::string> all;
        for (const sim::CallName& name : c_reports)
            all.insert(name.str());
        return all;
    }();
    return names;
}

}  // namespace

// Matches by exact name, so a name not listed in c_reports answers false.
bool IsReport(const std::string& callName) { return ReportNames().count(callName) != 0; }

std::vector<std::string> Reports(const std::vector<sim::CallRecord>& calls)
{
    std::vector<std::string> lines;
    // Records keep their recorded order, and each one kept is rendered by its own ToString.
    for (const sim::CallRecord& record : calls)
        if (IsReport(record.name))
            lines.push_back(record.ToString());
    return lines;
}

std::string Snapshot()
{
    const sim::Simulation& sim = sim::Simulation::Get();
    std::string text;
    // Each report ends in a newline, so reports a and b give "a\nb\n", and a run with none gives
    // empty text unless records were dropped.
    for (const std::string& line : Reports(sim.Calls()))
        text += line + "\n";
    // A log that dropped records would compare a part as if it were the whole.
    if (sim.DroppedRecords() != 0)
        text += "(" + std::to_string(sim.DroppedRecords()) + " calls dropped from the log)\n";
    return text;
}

bool ToldReason(const std::vector<sim::CallRecord>& calls)
{
    // Answers true at the first record naming a reason, wherever it comes in the run; an empty
    // list answers false.
    for (const sim::CallRecord& record : calls)
        for (const sim::CallName& reason : c_reasons)
            if (record.name == reason)
                return true;
    return false;
}

}  // namespace jobreports
