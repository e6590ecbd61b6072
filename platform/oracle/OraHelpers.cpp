/*
 * Oracle agent helpers: the Data Guard switches and the sync job id come from the "OracleAgent"
 * registry section, alongside whole-element name matching, ASCII case changes, client lookup,
 * directory creation and a simulated status report.
 */
#include "oracle/OraHelpers.h"

#include <climits>
#include <string>

#include "appmgr/KYClient.h"
#include "info/KYPI_Focus.h"
#include "registry/standin/RegistryStore.h"
#include "sim/Simulation.h"
#include "util/CXqDirectory.h"

namespace {

// The switches live in the Oracle agent's section of the configuration.
const char* const c_oracleSection = "OracleAgent";

// A numeric value is on when non-zero ("0" off, "5" on); any other text is on only as "y" or "Y",
// and a missing value is off.
int Switch(const char* name)
{
    std::string text;
    if (!RegistryStore::Read(c_oracleSection, name, text))
        return 0;
    long long number = 0;
    const bool on =
        RegistryStore::ParseNumber(text, LLONG_MIN, LLONG_MAX, number) ? number != 0 : text == "y" || text == "Y";
    return on ? 1 : 0;
}

}  // namespace

int GetOraRunBackupOnStandby() { return Switch("nORA_RUN_BACKUP_ON_STANDBY"); }

int GetOraRunDataBackupOnPrimary() { return Switch("nORA_RUN_DATA_BACKUP_ON_PRIMARY"); }

int GetOraRunDataBackupOnStandby() { return Switch("nORA_RUN_DATA_BACKUP_ON_STANDBY"); }

int GetOraRunLogBackupOnPrimary() { return Switch("nORA_RUN_LOG_BACKUP_ON_PRIMARY"); }

bool GetSyncJobIDFromReg(uint64_t& jobId, KYAppType appType)
{
    std::string text;
    unsigned long long id = 0;
    // The key ends in the numeric application type; an id of 0 or unparsable text counts as absent
    // and leaves jobId unchanged.
    if (!RegistryStore::Read(c_oracleSection, "nSYNC_BACKUP_JOBID_" + std::to_string(appType), text) ||
        !RegistryStore::ParseUnsigned(text, id) || id == 0)
        return false;
    jobId = id;
    return true;
}

size_t findTokenWithDelim(const std::string& group, const std::string& name)
{
    if (name.empty())
        return std::string::npos;
    size_t start = 0;
    // Only whole elements match: with "a,bc", "b" is compared against "a" then "bc" and misses,
    // while "bc" is found at 2.
    while (start <= group.size()) {
        size_t end = group.find(',', start);
        if (end == std::string::npos)
            end = group.size();
        if (group.compare(start, end - start, name) == 0)
            return start;
        start = end + 1;
    }
    return std::string::npos;
}

void UpdateOSCRACDBStatus(int status, long subclientId)
{
    // Only a simulation hit is recorded here; nothing else is sent.
    sim::Hit(sim::call::UpdateOSCRACDBStatus, {std::to_string(status), std::to_string(subclientId)});
}

void KyOracleToLowerCase(std::string& text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

int getCurrentClientId(uint64_t& clientId)
{
    if (sim::Hit(sim::call::getCurrentClientId))
        return -1;
    KYClient client(KYPI_Focus::getFocusClientName(true), false, 0);
    uint64_t id = 0;
    // A failed lookup or a failed id read returns -1 with clientId unchanged.
    if (client.lookup() != 0 || client.getClientId(id) != 0)
        return -1;
    clientId = id;
    return 0;
}

void KyOracleToUpperCase(std::string& text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

int CreateSubclientDir(const std::string& path) { return CXqDirectory::Create(path, true).IsError() ? -1 : 0; }
