#include "agent/OraAgentBase20.h"

#include <cstdint>
#include <string>

#include "appmgr/OracleInstance.h"
#include "common/RawEventArguments.h"
#include "job/OraJobObject.h"
#include "jobmgr/KYBkpJobClient.h"
#include "msg/JobManager/BkpJobDetailsXml.h"
#include "msg/JobManager/OracleTAVJob.h"

// The job details of a backup, for the job manager's view of the job. Nothing
// here fails the job: the report is informational, so a refusal is not looked at.
void OraAgentBase20::UpdateBackupJobXML(char* nextChange)
{
    typedef JobManager::OracleTAVJob J;
    typedef JobManager::BkpJobDetailsXml D;
    if (!m_context)
        return;
    OraBaseContext& ctx = *m_context;
    const unsigned long long jobMode = ctx.GetJobMode();

    J oracleJob;
    oracleJob.setint64(J::c_levelField, J::c_levelTag,
                       ctx.GetBkpLevel() == KYBKPLEVEL_FULL ? J::c_levelFull : J::c_levelIncremental, J::c_classCheck,
                       J::c_levelCheck);
    oracleJob.setint64(J::c_offlineField, J::c_offlineTag, (jobMode & OraBaseContext::eJmOffline) ? 1 : 0,
                       J::c_classCheck, J::c_offlineCheck);
    oracleJob.setint64(J::c_completionTimeField, J::c_completionTimeTag,
                       static_cast<int64_t>(ctx.GetBackupCompletionTime()), J::c_classCheck, J::c_completionTimeCheck);
    oracleJob.setstring(J::c_ctrlFilePieceField, J::c_ctrlFilePieceTag, ctx.GetCtrlFileBackupPiece(), J::c_classCheck,
                        J::c_ctrlFilePieceCheck);
    oracleJob.setstring(J::c_backupDateField, J::c_backupDateTag, ctx.GetArchFileBkpDate(), J::c_classCheck,
                        J::c_backupDateCheck);
    if (nextChange)
        oracleJob.setstring(J::c_nextChangeField, J::c_nextChangeTag, nextChange, J::c_classCheck,
                            J::c_nextChangeCheck);

    D details;
    details.setObjectAccessor(&oracleJob, D::c_oracleJobField, D::c_oracleJobTag, D::c_classCheck, D::c_oracleJobCheck);

    // A log phase reports the size that the last data phase recorded on the instance.
    uint64_t size = 0;
    if (jobMode & OraBaseContext::eJmDataPhase)
        size = ctx.GetDataSize();
    else if (OracleInstance* instance = ctx.GetOracleInstance())
        instance->getLastBackupSize(size, nullptr);  // shown only; unread, the report shows 0
    details.setint64(D::c_sizeField, D::c_sizeTag, static_cast<int64_t>(size), D::c_classCheck, D::c_sizeCheck);

    // An unserialisable report is not replaced by an empty one.
    std::string xml;
    if (details.serialize(xml, false) == 0 && m_jobObject)
        m_jobObject->setXmlBlob(xml.c_str());
}
