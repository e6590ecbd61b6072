#pragma once

#include <cstdint>
#include <string>

#include "appmgr/OracleRacInstanceInfo.h"
#include "common/OraExport.h"

class CKyNetwork;

// One instance (node) of an Oracle RAC database as a job sees it: the
// application manager's node record, the names of the node's client (loaded
// once, on first use), the option line of the node's agent process, priorities
// and stream counts per phase, the streams the job may use there, a network
// session the caller keeps here (not owned) and the node's database role.
// A value type: copies carry everything, including whether the client names
// were loaded.
class ORA_EXPORT KyOracleRacInstance {
public:
    KyOracleRacInstance();
    explicit KyOracleRacInstance(OracleRacInstanceInfo info);

    // Loads the client's host names, short name and Varnhub host name.
    void InitClientInfo();

    // With doNotLoad false the client names are loaded first.
    OracleRacInstanceInfo& GetOracleInstanceInfo(bool doNotLoad);
    void SetOracleInstanceInfo(OracleRacInstanceInfo info);

    std::string GetClientHostName();         // loads
    std::string GetClientHostNameMangled();  // loads
    void SetClientHostNameMangled(const std::string& name) { m_clientHostNameMangled = name; }
    std::string& GetClientName() { return m_clientName; }
    void SetClientName(const std::string& name) { m_clientName = name; }
    std::string GetVHHostName() const { return m_vhHostName; }
    void SetVHHostName(std::string name) { m_vhHostName = std::move(name); }
    std::string& GetTrelvanInstallInstance() { return m_trelvanInstallInstance; }
    void SetTrelvanInstallInstance(std::string& name) { m_trelvanInstallInstance = name; }
    std::string& GetOracleInstanceSbtLibName();  // loads
    // An empty name changes nothing (and loads nothing).
    void SetOracleInstanceSbtLibName(std::string& name);

    void SetClientCommandLineArgs(std::string args);  // loads
    // The node's option line; with removeJobId without its " -j <job id>".
    std::string GetClientCommandLineArgs(bool removeJobId);  // loads
    // Puts " -rac <instance id> " in front of the option line.
    void SetClientRacReservIDInCmdLine();

    int32_t GetDataPriority() const { return m_dataPriority; }
    void SetDataPriority(int32_t priority) { m_dataPriority = priority; }
    int32_t GetLogPriority() const { return m_logPriority; }
    void SetLogPriority(int32_t priority) { m_logPriority = priority; }
    int32_t GetDataStreamNumber() const { return m_dataStreamNumber; }
    void SetDataStreamNumber(int32_t streams) { m_dataStreamNumber = streams; }
    int32_t GetLogStreamNumber() const { return m_logStreamNumber; }
    void SetLogStreamNumber(int32_t streams) { m_logStreamNumber = streams; }
    int32_t GetAllocatedStream() const { return m_allocatedStream; }
    void SetAllocatedStream(int32_t streams) { m_allocatedStream = streams; }
    CKyNetwork* GetKYSession() const { return m_kySession; }
    void SetKYSession(CKyNetwork* session) { m_kySession = session; }
    std::string GetDbRole() const { return m_dbRole; }
    void SetDbRole(std::string& role) { m_dbRole = role; }

    // Ascending priority orders for sorting node vectors. Equal priorities are
    // not less either way, so a sort leaves their order undefined.
    struct ORA_EXPORT CompareDataPriority {
        bool operator()(KyOracleRacInstance a, KyOracleRacInstance b) const;
    };
    struct ORA_EXPORT CompareLogPriority {
        bool operator()(KyOracleRacInstance a, KyOracleRacInstance b) const;
    };

private:
    void LoadClientInfo()
    {
        if (!m_clientInfoLoaded)
            InitClientInfo();
    }

    OracleRacInstanceInfo m_instanceInfo;
    std::string m_clientHostName;
    std::string m_clientName;
    std::string m_trelvanInstallInstance;
    std::string m_clientHostNameMangled;
    std::string m_clientCommandLineArgs;
    int32_t m_dataPriority;
    int32_t m_logPriority;
    int32_t m_dataStreamNumber;
    int32_t m_logStreamNumber;
    int32_t m_allocatedStream;
    bool m_clientInfoLoaded;
    CKyNetwork* m_kySession;  // not owned
    std::string m_vhHostName;
    std::string m_dbRole;
};
