/*
 * Wraps one job-manager client per job, chosen once from the job-mode bits: the backup client for
 * a backup or discovery job, the restore client for a restore. Each public call checks the mode
 * and whether that client exists, then forwards to it with the library's fixed extra arguments and
 * logs a failure under the calling method's signature. Backup-only calls go through NotBackup when
 * no backup client applies, so a restore logs and fails while other jobs pass quietly. Each client
 * is told to end its sessions in the destructor, before it is freed.
 */
#include "job/OraJobObject.h"

#include <cstdio>
#include <new>
#include <string>

#include "common/ShownFormat.h"

namespace {

// The message id that setPendingCause sends: one for a backup job, the next for a restore job.
const int32_t c_backupPendingCause = 0x13000537;
const int32_t c_restorePendingCause = 0x13000538;
// The message type that both pending-cause calls send.
const EvMessageType c_pendingMessageType = 300;
// Values whose meaning belongs to the job-manager library.
const int32_t c_pendingEventValue = 6;
// SetBkpInstStatus reports a first record of either of these two kinds as an active file instead
// of passing the whole list on.
const int32_t c_activeFileKind = 12;
const int32_t c_activeFileKindToo = 13;

}  // namespace

OraJobObject::OraJobObject(uint64_t jobMode, EvEvent* event, bool debug)
    : m_created(false), m_debug(debug), m_backup(jobMode), m_event(event)
{
    const char* tag = __PRETTY_FUNCTION__;
    // The backup test comes first: a mode with both the backup and the restore bit gets a backup
    // client and no restore client, and every later call takes its backup branch.
    if (IsBackupOrDiscovery()) {
        // The nothrow new answers null instead of throwing, so a failed allocation leaves
        // m_created false and is logged rather than escaping the constructor.
        m_jobObjectB.reset(new (std::nothrow) KYBkpJobClient());
        m_created = m_jobObjectB != nullptr;
        if (!m_created)
            ORA_ERROR(*m_event, tag, "new m_jobObjectB failed");
    } else if (IsRestore()) {
        m_jobObjectR.reset(new (std::nothrow) KYRstJobClient());
        m_created = m_jobObjectR != nullptr;
        if (!m_created)
            ORA_ERROR(*m_event, tag, "new m_jobObjectR failed");
    } else {
        // The mode bits are printed as unsigned long long so that the format matches uint64_t on
        // every platform.
        ORA_ERROR(*m_event, tag, "Unknown Type backup=%llu", static_cast<unsigned long long>(m_backup));
    }
}

OraJobObject::~OraJobObject()
{
    // At most one of the two clients exists, but both are checked; each ends all its sessions
    // before it is destroyed.
    if (m_jobObjectB) {
        m_jobObjectB->terminateAllSessions();
        m_jobObjectB.reset();
    }
    if (m_jobObjectR) {
        m_jobObjectR->terminateAllSessions();
        m_jobObjectR.reset();
    }
    ORA_DEBUG(*m_event, __PRETTY_FUNCTION__, "After m_jobObject deletion.");
}

bool OraJobObject::init(const char* serverName, int64_t jobId, KYS_PLATFORMTYPE platformType, const char* token,
                        int32_t count, bool flag)
{
    const char* tag = __PRETTY_FUNCTION__;
    // A backup or discovery job initialises its client, records the client start time and resets
    // the phase parameters to an empty text, stopping at the first step that fails.
    if (IsBackupOrDiscovery() && m_jobObjectB) {
        if (!m_jobObjectB->init(serverName, jobId, count, platformType, false, token)) {
            ORA_ERROR(*m_event, tag, "m_jobObjectB->init failed");
            return false;
        }
        if (!m_jobObjectB->setClientStartTime()) {
            ORA_ERROR(*m_event, tag, "m_jobObjectB->setClientStartTime failed");
            return false;
        }
        // KYJOBSTRCAT_SET replaces what the client holds, so each init starts the phase parameters
        // afresh; concatPhaseParams later appends to them.
        if (!m_jobObjectB->concatPhaseParams("", KYJOBSTRCAT_SET)) {
            ORA_ERROR(*m_event, tag, "m_jobObjectB->concatPhaseParams failed");
            return false;
        }
        return true;
    }
    // A restore only initialises its client; count is not passed to the restore client.
    if (IsRestore() && m_jobObjectR) {
        if (!m_jobObjectR->init(serverName, jobId, platformType, false, token)) {
            ORA_ERROR(*m_event, tag, "m_jobObjectR->init failed");
            return false;
        }
    }
    return true;
}

KYJobClient* OraJobObject::GetJobObject()
{
    // The same test order as the constructor, so the pointer returned is the client the
    // constructor made; null in a job of neither kind or after a failed allocation.
    if (IsBackupOrDiscovery())
        return m_jobObjectB.get();
    if (IsRestore())
        return m_jobObjectR.get();
    return nullptr;
}

// The counters: a backup calls the backup client, a restore the restore client.
void OraJobObject::setFilesToXfer(int64_t count)
{
    // These counters test IsBackup, not IsBackupOrDiscovery: in a discovery-only job the backup
    // client exists, but nothing is passed to it.
    if (IsBackup() && m_jobObjectB)
        m_jobObjectB->setFilesToXfer(count);
    else if (IsRestore() && m_jobObjectR)
        m_jobObjectR->setTotFiles2Add(count);
}

void OraJobObject::addFilesXferred(int64_t count)
{
    if (IsBackup() && m_jobObjectB)
        m_jobObjectB->addFilesXferred(count);
    else if (IsRestore() && m_jobObjectR)
        m_jobObjectR->setNumSuccessful2Add(count);
}

void OraJobObject::setUnCompBytesToAdd(int64_t bytes)
{
    if (IsBackup() && m_jobObjectB)
        m_jobObjectB->setUnCompBytesToAdd(bytes);
    else if (IsRestore() && m_jobObjectR)
        m_jobObjectR->setUncompBytes2Add(bytes);
}

void OraJobObject::setUncompBytesToXfer(int64_t bytes)
{
    if (IsBackup() && m_jobObjectB)
        m_jobObjectB->setUncompBytesToXfer(bytes);
    else if (IsRestore() && m_jobObjectR)
        m_jobObjectR->setTotBytes2Xfer(bytes);
}

bool OraJobObject::updateInfo(bool flag)
{
    const char* tag = __PRETTY_FUNCTION__;
    // Both clients get the caller's flag and no extra data; a job whose client does not exist
    // answers true.
    if (IsBackupOrDiscovery() && m_jobObjectB) {
        if (!m_jobObjectB->updateInfo(flag, nullptr)) {
            ORA_ERROR(*m_event, tag, "m_jobObjectB->updateInfo failed");
            return false;
        }
    } else if (IsRestore() && m_jobObjectR) {
        if (!m_jobObjectR->updateInfo(flag, nullptr)) {
            ORA_ERROR(*m_event, tag, "m_jobObjectR->updateInfo failed");
            return false;
        }
    }
    return true;
}

bool OraJobObject::complete(KYJobStatus status, KYJobStatusFor statusFor, int32_t count)
{
    const char* tag = __PRETTY_FUNCTION__;
    // A backup or discovery client always receives count.
    if (IsBackupOrDiscovery() && m_jobObjectB) {
        if (!m_jobObjectB->complete(status, statusFor, count, 0)) {
            ORA_ERROR(*m_event, tag, "m_jobObjectB->complete failed");
            return false;
        }
    } else if (IsRestore() && m_jobObjectR && count == 0) {
        if (!m_jobObjectR->complete(status, 0, false, statusFor, 0, 0)) {
            ORA_ERROR(*m_event, tag, "m_jobObjectR->complete failed");
            return false;
        }
    }
    return true;
}

bool OraJobObject::NotBackup(const char* tag, const char* restoreLog)
{
    if (IsRestore()) {
        ORA_ERROR(*m_event, tag, "%s", restoreLog);
        return false;
    }
    return true;
}

bool OraJobObject::allocateStreams(int32_t streams, int32_t type)
{
    const char* tag = __PRETTY_FUNCTION__;
    // Any job other than a backup with its client ends here: a discovery-only job, for example,
    // answers true without calling the client, while a restore answers false after logging.
    if (!IsBackup() || !m_jobObjectB)
        return NotBackup(tag, "m_jobObjectR->allocateStreams can not be called for restore mode");
    if (!m_jobObjectB->allocateStreams(streams, type)) {
        ORA_ERROR(*m_event, tag, "m_jobObjectB->allocateStreams failed");
        return false;
    }
    return true;
}

bool OraJobObject::allocateAdditionalStreams(int32_t streams, int32_t type, bool flag, unsigned long value,
                                             int32_t extra)
{
    const char* tag = __PRETTY_FUNCTION__;
    if (!IsBackup() || !m_jobObjectB)
        return NotBackup(tag, "m_jobObjectR->allocateStreams can not be called for restore mode");
    if (!m_jobObjectB->allocateAdditionalStreams(streams, type, flag, value, extra)) {
        ORA_ERROR(*m_event, tag, "m_jobObjectB->allocateAdditionalStreams failed");
        return false;
    }
    return true;
}

bool OraJobObject::getStreamAllocationResponse(int32_t answer, bool& done, char* text, int32_t textSize, int32_t value)
{
    const char* tag = __PRETTY_FUNCTION__;
    if (!IsBackup() || !m_jobObjectB)
        return NotBackup(tag, "m_jobObjectR->getStreamAllocationResponse can not be called for restore mode");
    if (!m_jobObjectB->getStreamAllocationResponse(answer, done, text, textSize, value)) {
        ORA_ERROR(*m_event, tag, "m_jobObjectB->getStreamAllocationResponse failed");
        return false;
    }
    return true;
}

bool OraJobObject::setReferenceTime(long seconds)
{
    const char* tag = __PRETTY_FUNCTION__;
    if (!IsBackup() || !m_jobObjectB)
        return NotBackup(tag, "m_jobObjectR->setReferenceTime can not be called for restore mode");
    if (!m_jobObjectB->setReferenceTime(seconds)) {
        ORA_ERROR(*m_event, tag, "m_jobObjectB->setReferenceTime failed");
        return false;
    }
    return true;
}

bool OraJobObject::concatPhaseParams(char* text)
{
    const char* tag = __PRETTY_FUNCTION__;
    if (!IsBackup() || !m_jobObjectB)
        return NotBackup(tag, "m_jobObjectR->concatPhaseParams can not be called for restore mode");
    // Appends to the phase parameters that init set to an empty text.
    if (!m_jobObjectB->concatPhaseParams(text, KYJOBSTRCAT_APPEND)) {
        ORA_ERROR(*m_event, tag, "m_jobObjectB->concatPhaseParams failed");
        return false;
    }
    return true;
}

bool OraJobObject::freeStreams(int32_t rcid)
{
    const char* tag = __PRETTY_FUNCTION__;
    if (!IsBackup() || !m_jobObjectB)
        return NotBackup(tag, "m_jobObjectR->freeStreams() can not be called for restore mode");
    if (!m_jobObjectB->freeStreams(rcid, false)) {
        ORA_ERROR(*m_event, tag, "m_jobObjectB->freeStreams() failed");
        return false;
    }
    return true;
}

void OraJobObject::setBkpAttributes(long long bits)
{
    if (IsBackup() && m_jobObjectB)
        m_jobObjectB->setBkpAttributes(bits);
}

void OraJobObject::changeBkpLevelTo(KYBkpLevel level)
{
    if (IsBackup() && m_jobObjectB)
        m_jobObjectB->changeBkpLevelTo(level);
}

void OraJobObject::changeBkpLevelToFull()
{
    const char* tag = __PRETTY_FUNCTION__;
    // Both branches log at debug level only; outside a backup nothing else happens.
    if (IsBackup() && m_jobObjectB) {
        ORA_DEBUG(*m_event, tag, "changeBkpLevelToFull() called.");
        m_jobObjectB->changeBkpLevelToFull();
    } else {
        ORA_DEBUG(*m_event, tag, "changeBkpLevelToFull() can not be called for not backup mode");
    }
}

void OraJobObject::setOraBackupParameters(char* text)
{
    const char* tag = __PRETTY_FUNCTION__;
    if (IsBackup() && m_jobObjectB) {
        ORA_DEBUG(*m_event, tag, "Backup completion time and next change [%s]", text);
        m_jobObjectB->setOraBackupParameters(text);
    } else {
        ORA_DEBUG(*m_event, tag, "setOraBackupParameters() can not be called for not backup mode");
    }
}

bool OraJobObject::setPendingCause(const char* text)
{
    const char* tag = __PRETTY_FUNCTION__;
    KYJobClient* client = nullptr;
    int32_t messageId = 0;
    // The client and its message id are picked together from the job kind; a discovery-only job
    // gets neither and fails here.
    if (IsBackup() && m_jobObjectB) {
        client = m_jobObjectB.get();
        messageId = c_backupPendingCause;
    } else if (IsRestore() && m_jobObjectR) {
        client = m_jobObjectR.get();
        messageId = c_restorePendingCause;
    }
    if (!client) {
        ORA_ERROR(*m_event, tag, "Unknown case - m_backup=%llu.", static_cast<unsigned long long>(m_backup));
        return false;
    }
    *client << (text ? text : "");
    // The text streamed into the client just before is what goes with this call; the client's
    // answer is returned as it is.
    return client->setPendingCause(messageId, nullptr, false, c_pendingMessageType, 0, 0, 0, false, 0, 0, 0, 0);
}

void OraJobObject::setPendingCauseAndEvent(int32_t messageId, const char** arguments, int32_t count)
{
    const char* tag = __PRETTY_FUNCTION__;
    // Unlike setPendingCause, the client comes from GetJobObject, so a discovery job uses its
    // backup client here.
    KYJobClient* client = GetJobObject();
    if (!client) {
        ORA_ERROR(*m_event, tag, "Failed to set the pending cause");
        return;
    }
    // Each argument is streamed in order before the call; a null array or a count of zero or less
    // streams none, and a null entry goes as an empty text.
    if (arguments && count > 0)
        for (int32_t i = 0; i < count; ++i)
            *client << (arguments[i] ? arguments[i] : "");
    // A failure is only logged; the caller gets no answer back.
    if (!client->setPendingCauseAndEvent(messageId, c_pendingEventValue, 0, false, c_pendingMessageType, false, 0, 0, 0,
                                         0))
        ORA_ERROR(*m_event, tag, "Set Pending Cause failed ");
}

int32_t OraJobObject::getRestartString(char* out)
{
    if (IsBackup() && m_jobObjectB)
        return m_jobObjectB->getRestartString(out, 0);
    if (IsRestore() && m_jobObjectR)
        return m_jobObjectR->getRestartString(out, 0);
    // With no matching client, out (when given) receives "0_0": four bytes with its terminator,
    // exactly the size allowed, so out must hold at least four bytes.
    if (out)
        std::snprintf(out, 4, "%s", "0_0");
    return 0;
}

int32_t OraJobObject::setRestartString(const char* text)
{
    if (IsBackup() && m_jobObjectB)
        return m_jobObjectB->setRestartString(text);
    if (IsRestore() && m_jobObjectR)
        return m_jobObjectR->setRestartString(text);
    return 0;
}

bool OraJobObject::setXmlBlob(const char* text)
{
    // Only a backup client takes the blob, copied into a std::string with null read as empty; any
    // other job answers true.
    if (IsBackup() && m_jobObjectB)
        return m_jobObjectB->setXmlBlob(std::string(text ? text : ""), 0);
    return true;
}

int32_t OraJobObject::pseudoFreeStreams()
{
    const char* tag = __PRETTY_FUNCTION__;
    if (IsBackup() && m_jobObjectB) {
        // A nonzero answer from the client becomes -1; a job that is not a backup answers 0 after
        // a debug line, the same as a success.
        if (m_jobObjectB->pseudoFreeStreams(0, false) != 0) {
            ORA_ERROR(*m_event, tag, "KYBkpJobClient::pseudoFreeStreams() failed");
            return -1;
        }
        return 0;
    }
    ORA_DEBUG(*m_event, tag, "pseudoFreeStreams() can not be called for not backup mode");
    return 0;
}

int32_t OraJobObject::SetBkpInstStatus(const std::vector<oracleBkpInstance>& instances)
{
    const char* tag = __PRETTY_FUNCTION__;
    // A job that is not a backup, or an empty list, reports nothing and answers 0.
    if (!IsBackup() || !m_jobObjectB)
        return 0;
    // Callers pass at least one record; an empty list has nothing to report.
    if (instances.empty())
        return 0;
    const oracleBkpInstance& first = instances.front();
    // Only the first record's kind decides: for either active-file kind the RCID is set to 0 and
    // that record's text becomes the active file, and the other records are not sent; otherwise
    // the whole list goes to sendMultiOracleDone.
    if (first.kind == c_activeFileKind || first.kind == c_activeFileKindToo) {
        m_jobObjectB->setRCID(0);
        ORA_DEBUG(*m_event, tag, "setActiveFile(%s", first.text);
        m_jobObjectB->setActiveFile(first.text.c_str());
    } else {
        m_jobObjectB->sendMultiOracleDone(instances, 0, nullptr);
    }
    // Either way updateInfo then pushes the change, and its failure becomes -1.
    if (!m_jobObjectB->updateInfo(false, nullptr)) {
        ORA_ERROR(*m_event, tag, "KYBkpJobClient::updateInfo failed");
        return -1;
    }
    return 0;
}
