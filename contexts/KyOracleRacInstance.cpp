/*
 * Wraps one RAC node record together with the names of its client, which are fetched from the
 * client record and then kept, and the agent option line that the job edits in place. Getters that
 * need client data or the node record call LoadClientInfo first, which runs the lookup only while
 * nothing has been loaded yet. Two comparators order nodes by phase priority for sorting.
 */
#include "contexts/KyOracleRacInstance.h"

#include "appmgr/KYClient.h"
#include "context/OraBaseContext.h"
#include "contexts/RacOptionLine.h"

namespace {

const char* const c_racOption = " -rac ";

}  // namespace

// Counts and priorities start at 0, no client data is loaded and no session is set; the
// constructor taking a record delegates here and then only sets the record.
KyOracleRacInstance::KyOracleRacInstance()
    : m_dataPriority(0), m_logPriority(0), m_dataStreamNumber(0), m_logStreamNumber(0), m_allocatedStream(0),
      m_clientInfoLoaded(false), m_kySession(nullptr)
{}

KyOracleRacInstance::KyOracleRacInstance(OracleRacInstanceInfo info) : KyOracleRacInstance() { m_instanceInfo = info; }

void KyOracleRacInstance::InitClientInfo()
{
    // The getters' answers are not looked at: a name the server cannot give
    // stays as it was, and the record still counts as loaded.
    KYClient client(m_instanceInfo.m_clientId);
    std::string text;
    // One buffer takes both host names; each result is copied out before the next call overwrites
    // it.
    client.getNetworkHostname(text, nullptr);
    m_clientHostName = text;
    client.getNetworkHostnameMangled(text, nullptr);
    m_clientHostNameMangled = text;
    client.getShortName(m_clientName, nullptr);
    client.getVHHostName(m_vhHostName, nullptr);
    m_clientInfoLoaded = true;
}

OracleRacInstanceInfo& KyOracleRacInstance::GetOracleInstanceInfo(bool doNotLoad)
{
    if (!doNotLoad)
        LoadClientInfo();
    return m_instanceInfo;
}

void KyOracleRacInstance::SetOracleInstanceInfo(OracleRacInstanceInfo info) { m_instanceInfo = info; }

std::string KyOracleRacInstance::GetClientHostName()
{
    LoadClientInfo();
    return m_clientHostName;
}

std::string KyOracleRacInstance::GetClientHostNameMangled()
{
    LoadClientInfo();
    return m_clientHostNameMangled;
}

std::string& KyOracleRacInstance::GetOracleInstanceSbtLibName() { return GetOracleInstanceInfo(false).m_sbtLibName; }

void KyOracleRacInstance::SetOracleInstanceSbtLibName(std::string& name)
{
    if (name.c_str()[0] != '\0')
        GetOracleInstanceInfo(false).m_sbtLibName = name;
}

void KyOracleRacInstance::SetClientCommandLineArgs(std::string args)
{
    LoadClientInfo();
    m_clientCommandLineArgs = std::move(args);
}

std::string KyOracleRacInstance::GetClientCommandLineArgs(bool removeJobId)
{
    LoadClientInfo();
    const std::string& line = m_clientCommandLineArgs;
    racutil::OptionValue jobId;
    // The line comes back as is when removal is not asked for, or when it holds no job id option.
    if (!removeJobId || !racutil::FindOptionValue(line, OraBaseContext::c_jobIdWord, jobId))
        return line;
    // Joins the text before the option word to the text after its value, which drops both.
    return line.substr(0, jobId.optionPos) + line.substr(jobId.valueEnd);
}

void KyOracleRacInstance::SetClientRacReservIDInCmdLine()
{
    // Instance id 3 and line " -x" give " -rac 3  -x". Each call adds another prefix, and this
    // call makes no client lookup.
    m_clientCommandLineArgs = c_racOption + std::to_string(m_instanceInfo.m_instanceId) + " " + m_clientCommandLineArgs;
}

// Both comparators take the nodes by value, so each comparison copies two nodes with all their
// strings.
bool KyOracleRacInstance::CompareDataPriority::operator()(KyOracleRacInstance a, KyOracleRacInstance b) const
{
    return a.GetDataPriority() < b.GetDataPriority();
}

bool KyOracleRacInstance::CompareLogPriority::operator()(KyOracleRacInstance a, KyOracleRacInstance b) const
{
    return a.GetLogPriority() < b.GetLogPriority();
}
