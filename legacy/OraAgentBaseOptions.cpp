#include "legacy/OraAgentBase.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "agent/AgentNames.h"
#include "agent/ArgWords.h"
#include "agent/ColonValue.h"
#include "agent/OraAgentBase20JobWords.h"
#include "context/OraBaseContext.h"
#include "event/EvEvent.h"
#include "jobmgr/KYBkpJobClient.h"
#include "util/FXString.h"

namespace {

typedef OraBaseContext C;

const char* const c_tag = "OraAgentBase::ParseArgs";

// Whole job modes that the job words and "-snaptape" assign.
const unsigned long long c_modeBackup = C::eJmBackup;
const unsigned long long c_modeRestore = C::eJmRestore;
const unsigned long long c_modeBrowse = C::eJmListing | C::eJmIndexBrowse;
const unsigned long long c_modeDbStatus = C::eJmListObjects | C::eJmListing;
const unsigned long long c_modeRacDbStatus = c_modeDbStatus | C::eJmDbStatus;
const unsigned long long c_modeCrossCheck = C::eJmCrossCheck;
const unsigned long long c_modeQueryLevel = C::eJmQueryLevel | C::eJmListing;
const unsigned long long c_modeDiscover = C::eJmDiscover | C::eJmListObjects | C::eJmListing;
const unsigned long long c_modeSnapToTape = C::eJmBackup | C::eJmRun;

const uint32_t c_appTypeSapOracle = 61;
const uint32_t c_appTypeOracleRac = 80;
const int c_phaseControlFile = 1;
const int c_phaseData = 2;
const int c_phaseTable = 3;

using oraagent::WordNumber32;
using oraagent::WordNumber64;

bool Is(const char* word, const char* text) { return std::strcmp(word, text) == 0; }

unsigned long long SignWidened(int value) { return static_cast<unsigned long long>(static_cast<long long>(value)); }

}  // namespace

// A value longer than its fixed member is refused rather than cut: a cut host
// name or token would name another host or job. The value itself stays out of
// the log, since one of them is the job-manager token.
bool OraAgentBase::CopyOption(const char* option, const char* value, char* member, size_t size)
{
    const size_t length = std::strlen(value);
    if (length >= size) {
        Ev().Error(c_tag, "the value of %s is longer than %zu characters", option, size - 1);
        return false;
    }
    std::memcpy(member, value, length + 1);
    return true;
}

int OraAgentBase::ParseArgs(int argc, char** argv)
{
    if (argc < 2 || !argv)
        return -1;
    ArgWords words(argc, argv);
    const char* word = nullptr;
    while ((word = words.Next()) != nullptr) {
        const char* value = nullptr;
        if (Is(word, "?") || Is(word, "-help")) {
            return -1;
        } else if (Is(word, "BACKUP")) {
            m_initArgs.jobMode = c_modeBackup;
            m_startedByJobManager = true;
        } else if (Is(word, "RESTORE") || Is(word, "SAPRESTORE")) {
            const bool sap = Is(word, "SAPRESTORE");
            m_initArgs.jobMode = c_modeRestore;
            if (!(value = words.Next()))
                return -1;
            m_initArgs.restoreArgs.taskId = WordNumber64(value);
            m_taskId = m_initArgs.restoreArgs.taskId;
            if (!(value = words.Next()))
                return -1;
            if (sap) {
                m_initArgs.jobId = WordNumber64(value);
                m_initArgs.appType = c_appTypeSapOracle;
            } else if (Is(value, "-p")) {
                // The restore's job is its task.
                m_initArgs.jobId = m_taskId;
                words.Back();
                m_startedByJobManager = true;
            } else {
                Ev().DebugLvl(c_tag, 3, "jobId:%s", value);
                m_initArgs.jobId = WordNumber64(value);
                Ev().DebugLvl(c_tag, 3, "jobId:%lld", m_initArgs.jobId);
                m_startedByJobManager = true;
            }
        } else if (Is(word, "BROWSE")) {
            m_initArgs.jobMode = c_modeBrowse;
            m_startedByJobManager = true;
        } else if (Is(word, "DBSTATUS") || Is(word, "RAC_DBSTATUS")) {
            m_initArgs.jobMode = Is(word, "DBSTATUS") ? c_modeDbStatus : c_modeRacDbStatus;
            m_initArgs.version = true;
            m_startedByJobManager = true;
        } else if (Is(word, "CROSSCHECK")) {
            m_initArgs.jobMode = c_modeCrossCheck;
        } else if (Is(word, "QUERY_LEVEL")) {
            m_initArgs.jobMode = c_modeQueryLevel;
        } else if (Is(word, "DISCOVER")) {
            m_initArgs.jobMode = c_modeDiscover;
            m_startedByJobManager = true;
        } else if (Is(word, "-vh")) {
            if (!(value = words.Next()) ||
                !CopyOption(word, value, m_initArgs.serverName, sizeof(m_initArgs.serverName)))
                return -1;
        } else if (Is(word, "-df")) {
            m_dfFlag = true;
        } else if (Is(word, "-vm")) {
            if (!(value = words.Next()) || !CopyOption(word, value, m_initArgs.vmName, sizeof(m_initArgs.vmName)))
                return -1;
        } else if (Is(word, "-cn")) {
            if (!(value = words.Next()) || !CopyOption(word, value, m_clientName, sizeof(m_clientName)))
                return -1;
        } else if (Is(word, "-jm")) {
            if (!(value = words.Next()))
                return -1;
            m_initArgs.jobMode = SignWidened(WordNumber32(value));
        } else if (Is(word, "-mav")) {
            if (!(value = words.Next()))
                return -1;
            m_initArgs.mav = WordNumber32(value);
        } else if (Is(word, "-jt")) {
            if (!(value = words.Next()) || !CopyOption(word, value, m_jmToken, sizeof(m_jmToken)))
                return -1;
        } else if (Is(word, "-ms") || Is(word, "-numstreams")) {
            if (!(value = words.Next()))
                return -1;
            m_initArgs.streams = WordNumber64(value);
            if (m_racInstStreams == 0)
                m_racInstStreams = static_cast<int>(m_initArgs.streams);
        } else if (Is(word, "-cl")) {
            if (!(value = words.Next()))
                return -1;
            m_initArgs.clientId = static_cast<uint32_t>(WordNumber32(value));
        } else if (Is(word, "-ins")) {
            if (!(value = words.Next()))
                return -1;
            m_initArgs.instanceId = static_cast<uint32_t>(WordNumber32(value));
        } else if (Is(word, "-sid")) {
            if (!(value = words.Next()))
                return -1;
            m_srcInstanceId = WordNumber32(value);
        } else if (Is(word, "-at")) {
            if (!(value = words.Next()))
                return -1;
            m_initArgs.appType = static_cast<uint32_t>(WordNumber32(value));
        } else if (Is(word, "-racins")) {
            if (!(value = words.Next()))
                return -1;
            if (!m_oraSID) {
                const size_t size = std::strlen(value) + 1;
                m_oraSID = new (std::nothrow) char[size];
                if (!m_oraSID)
                    return -1;
                std::memcpy(m_oraSID, value, size);
            }
        } else if (Is(word, "-selonline")) {
            if (!(value = words.Next()))
                return -1;
            if (!ColonValue::ReadSelOnline(value, m_selOnlineLogStreams, m_selOnlineLogArchGroupId, Ev(), c_tag))
                return -1;
        } else if (Is(word, "-a")) {
            if (!(value = words.Next()) || !CopyOption(word, value, m_appIdText, sizeof(m_appIdText)))
                return -1;
            const ColonValue ids(value);
            m_initArgs.fdId = static_cast<uint32_t>(ids.First());
            m_initArgs.appId = static_cast<uint32_t>(ids.Second());
            const bool restoreOrCrossCheck = (m_initArgs.jobMode & (c_modeRestore | c_modeCrossCheck)) != 0;
            if (m_initArgs.fdId == 0 || (m_initArgs.appId == 0 && !restoreOrCrossCheck))
                return -1;
        } else if (Is(word, "-j")) {
            if (!(value = words.Next()))
                return -1;
            m_initArgs.jobId = WordNumber64(value);
        } else if (Is(word, "-bal")) {
            if (!(value = words.Next()))
                return -1;
            m_initArgs.level = WordNumber32(value);
        } else if (Is(word, "-bap")) {
            if (!(value = words.Next()))
                return -1;
            m_initArgs.bap = WordNumber32(value) != 0;
        } else if (Is(word, "-rap")) {
            if (!(value = words.Next()))
                return -1;
            m_initArgs.restoreArgs.rap = WordNumber32(value) != 0;
        } else if (Is(word, "-rcp")) {
            if (!(value = words.Next()))
                return -1;
            m_initArgs.restoreArgs.copy = static_cast<uint32_t>(WordNumber32(value));
        } else if (Is(word, "-p")) {
            if (!(value = words.Next()))
                return -1;
            const int phase = WordNumber32(value);
            if (phase == c_phaseControlFile)
                m_ctrlFileRestore = true;
            else if (phase == c_phaseData)
                m_dataRestore = true;
            else if (phase == c_phaseTable)
                m_tableRestore = true;
        } else if (Is(word, "-t")) {
            if (!(value = words.Next()))
                return -1;
            m_backupLevel = WordNumber32(value);
            if (m_backupLevel == KYBKPLEVEL_SEL_ONLINE_FULL) {
                Ev().Debug(c_tag, "Changed m_backupLevel from SEL_ONLINE_FULL to FULL.");
                m_backupLevel = KYBKPLEVEL_FULL;
            }
        } else if (Is(word, "-data")) {
            m_dataBackup = true;
        } else if (Is(word, "-logs")) {
            m_logsBackup = true;
        } else if (Is(word, "-version")) {
            m_initArgs.version = true;
        } else if (Is(word, "-restart")) {
            m_restart = true;
        } else if (Is(word, "-rac")) {
            if (!(value = words.Next()))
                return -1;
            m_racInstTokenId = SignWidened(WordNumber32(value));
        } else if (Is(word, "-racOne")) {
            if (!(value = words.Next()))
                return -1;
            m_racOneNode = WordNumber32(value) != 0;
        } else if (Is(word, "-pm")) {
            if (!(value = words.Next()))
                return -1;
            m_policyManagedRac = WordNumber32(value) != 0;
        } else if (Is(word, "-vexcmd") || Is(word, "-vexcmdoracle")) {
            m_isVexCmdOracleJob = true;
        } else if (Is(word, "-snap")) {
            m_snap = true;
        } else if (Is(word, "-snapClone")) {
            m_snapClone = true;
        } else if (Is(word, "-snaptape")) {
            m_snapToTape = true;
            m_initArgs.jobMode = c_modeSnapToTape;
        } else if (Is(word, "-snapJID")) {
            if (!(value = words.Next()))
                return -1;
            m_snapJobId = WordNumber64(value);
        } else if (Is(word, "-chg")) {
            if (!(value = words.Next()))
                return -1;
            m_racInstanceId = WordNumber32(value);
            if (const char* colon = std::strchr(value, ':'))
                m_racInstStreams = WordNumber32(colon + 1);
        } else if (Is(word, "-d")) {
            if (!(value = words.Next()) || !CopyOption(word, value, m_qhHostName, sizeof(m_qhHostName)))
                return -1;
        } else if (Is(word, "-qh")) {
            if (!(value = words.Next()))
                return -1;
            std::string mangled;
            const int found = AgentNames::DataMoverHostName(value, mangled);
            if (found < 0) {
                Ev().Error(c_tag, "Query of data mover client [%s] failed", value);
                return -1;
            }
            if (found > 0 && !CopyOption(word, mangled.c_str(), m_qhHostName, sizeof(m_qhHostName)))
                return -1;
        } else if (Is(word, "-tc")) {
            m_tableBrowse = true;
        } else if (Is(word, "-tr")) {
            m_tableRestore = true;
        } else if (Is(word, "-PREVIEW")) {
            m_preview = true;
        } else if (FXString::CompareNoCase(word, "-taskId") == 0) {
            if (!(value = words.Next()))
                return -1;
            m_taskId = WordNumber64(value);
        } else if (Is(word, "-sequence")) {
            if (!(value = words.Next()))
                return -1;
            char* end = nullptr;
            const long long sequence = std::strtoll(value, &end, 10);
            if (end != value)
                m_guiSeqNum = sequence;
        } else if (Is(word, "-vss")) {
            m_vss = true;
        } else if (Is(word, "-autodiscover")) {
            m_initArgs.jobMode |= C::eJmAutoDiscover;
        }
    }

    if (m_initArgs.jobId > 0 && m_initArgs.appType == c_appTypeOracleRac)
        m_startedByJobManager = true;
    if (m_snapToTape && m_initArgs.level == 0)
        m_initArgs.level = m_backupLevel;
    return 0;
}
