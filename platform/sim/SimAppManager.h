#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "appmgr/OracleRacInstanceInfo.h"

// The application manager's records on the simulated Varnhub server: clients,
// instances of every kind, subclients (with their application ids), RAC node
// lists, global parameters, stored procedures, the Oracle tuning values that
// the server hands out and its answers to phase checks.
//
// A test builds what it needs in a few lines:
//   auto& am = sim::AppMgr();
//   am.AddClient(2, "cl1", "cl1.example.com");
//   am.AddInstance(7, 2, 22, "ORCL").Set("cdbInstance", "1");
//   am.AddSubclient(5, 7).Set("backupMode", "2");
//
// Properties are texts by name; a getter of the application manager reads the
// property named in its header comment and fails when it is not set. Booleans
// read "1/0", "true/false", "y/n", "yes/no" (any case).
//
// Scenario sections: [client] id, name, host, vhHost, rac, cloud, proxyHome, release; [instance] id, client,
// appType, name, kind and the properties of an instance (PropertyTypes);
// [subclient] id, instance, client, appType, fendral, indexingV2 and the
// properties of a subclient; [racnode] instance (the RAC
// database's instance id), id, client, status, name, home, osUser, user,
// password (stored form), service, tnsAdmin; [globalparam] name = value lines;
// [tuning] name = value lines (answered by fetchRegKeys); [phasecheck] data,
// logs (the skip answer per phase); [fendral] id, number.
namespace sim {

// The kinds of value a record's property holds, as the application
// manager's getters read them: a text, a flag (see ParseBool), a 32-bit or
// 64-bit number, or an unsigned one (at most the largest signed 64-bit number).
enum class PropertyType { Text, Flag, Int32, Int64, Unsigned };

struct SimClient {
    uint64_t id = 0;
    std::string name;
    std::string hostName;
    std::string vhHostName;
    int port = 7010;
    int secondPort = 7012;
    bool rac = false;  // a node of an Oracle RAC database
    // A cloud (PaaS) database client, reached through a proxy that has the Oracle home.
    bool cloudDatabase = false;
    std::string proxyOracleHome;  // empty: the proxy has none
    int64_t releaseId = 11;       // the product release installed; negative: not known
    uint64_t fendralId = 2;       // the Fendral of the client

    SimClient& SetVHHostName(const std::string& host)
    {
        vhHostName = host;
        return *this;
    }
};

struct SimInstance {
    int64_t id = 0;
    uint64_t clientId = 0;
    int appType = 0;
    std::string name;
    // "oracle", "sap", "saphana", "documentum", "mysql", "db2"; derived
    // from the application type when not given.
    std::string kind;
    std::map<std::string, std::string> props;
    std::vector<OracleRacInstanceInfo> racNodes;

    SimInstance& Set(const std::string& key, const std::string& value)
    {
        props[key] = value;
        return *this;
    }
    SimInstance& AddRacNode(const OracleRacInstanceInfo& node)
    {
        racNodes.push_back(node);
        return *this;
    }
};

struct SimSubclient {
    int64_t id = 0;
    int64_t fendralId = 0;  // 0: any Fendral id finds it
    int64_t instanceId = 0;
    uint64_t clientId = 0;  // 0: the instance's client
    int appType = 0;        // 0: the instance's application type
    bool indexingV2 = false;
    std::map<std::string, std::string> props;

    SimSubclient& Set(const std::string& key, const std::string& value)
    {
        props[key] = value;
        return *this;
    }
};

class SimAppManager {
public:
    typedef std::function<int(const std::string& request, std::string& answer)> StoredProcedure;

    static SimAppManager& Get();
    void Reset();

    SimClient& AddClient(uint64_t id, const std::string& name, const std::string& hostName);
    SimInstance& AddInstance(int64_t id, uint64_t clientId, int appType, const std::string& name,
                             const std::string& kind = "");
    // The subclient takes its client and application type from its instance.
    SimSubclient& AddSubclient(int64_t id, int64_t instanceId);

    SimClient* FindClient(uint64_t id);
    SimClient* FindClientByName(const std::string& name);
    SimClient* FindClientByHost(const std::string& hostName);
    SimInstance* FindInstance(int64_t id);
    SimSubclient* FindSubclient(int64_t id);
    // The instance of a client with this application type and name (exact), or null.
    SimInstance* FindInstanceByName(uint64_t clientId, int appType, const std::string& name);
    // The Documentum instance on a client whose Oracle database ("oracleSid") is `dbName`, or null.
    SimInstance* FindDocumentumInstanceByDb(uint64_t clientId, const std::string& dbName);
    // The instances of a client with this application type, in id order.
    // The subclient of an instance whose property "commandLine" is set, or null.
    const SimSubclient* FindCommandLineSubclient(int64_t instanceId) const;
    // The client's instances of an application type, by id.
    std::vector<const SimInstance*> InstancesOf(uint64_t clientId, int appType) const;
    // The kind of an instance record ("oracle" ...), explicit or by application type.
    static std::string KindOf(const SimInstance& instance);
    // The properties an "instance" or "subclient" record carries, by name:
    // those its getters read or write. Null for another kind.
    static const std::map<std::string, PropertyType>* PropertyTypes(const std::string& kind);
    // Looks a property up: "instance" or "subclient" records. A name the
    // record does not carry is logged as an error and answers false.
    bool ReadProperty(const std::string& kind, int64_t ownerId, const std::string& key, std::string& value);
    // Sets a property of an existing record; false when there is no such record.
    bool WriteProperty(const std::string& kind, int64_t ownerId, const std::string& key, const std::string& value);

    // The number a Fendral id is known by on the server.
    void SetFendralNumber(int64_t fendralId, uint64_t number) { m_fendralNumbers[fendralId] = number; }
    bool FendralNumber(int64_t fendralId, uint64_t& number) const;

    void SetGlobalParam(const std::string& name, const std::string& value) { m_globalParams[name] = value; }
    bool GlobalParam(const std::string& name, std::string& value) const;

    // A test's own answer for a procedure, until the next Reset; it replaces
    // the answer the procedure's stand-in makes from the server's records
    // (SimRac, SimOscSubclients).
    void SetStoredProcedure(unsigned int requestId, StoredProcedure handler) { m_procedures[requestId] = handler; }
    const StoredProcedure* FindStoredProcedure(unsigned int requestId) const;

    // Tuning values the server holds for fetchRegKeys; a name without a value
    // is answered as an entry without a value.
    void SetTuningValue(const std::string& name, const std::string& value) { m_tuning[name] = value; }
    void SetTuningNameOnly(const std::string& name) { m_tuningNoValue.insert(name); }
    const std::map<std::string, std::string>& TuningValues() const { return m_tuning; }
    bool TuningNameOnly(const std::string& name) const { return m_tuningNoValue.count(name) != 0; }
    // The names of the last fetchRegKeys request, in request order.
    void SetTuningNamesAsked(std::vector<std::string> names) { m_tuningAsked = std::move(names); }
    const std::vector<std::string>& TuningNamesAsked() const { return m_tuningAsked; }
    // An answer given as it stands, in its order, whatever was asked (names
    // the request did not hold, repeated names, any value); it replaces the
    // answer made from the tuning values until the next Reset.
    typedef std::vector<std::pair<std::string, std::string>> TuningAnswer;
    void SetTuningAnswer(TuningAnswer answer)
    {
        m_tuningAnswer = std::move(answer);
        m_tuningAnswerSet = true;
    }
    bool TuningAnswerSet() const { return m_tuningAnswerSet; }
    const TuningAnswer& GetTuningAnswer() const { return m_tuningAnswer; }

    // Skip answer of the phase check per phase (4 data, 5 logs); 0 by default.
    void SetPhaseSkip(int phase, int64_t skip) { m_phaseSkip[phase] = skip; }
    int64_t PhaseSkip(int phase) const;

private:
    SimAppManager();
    // The property map of an "instance" or "subclient" record, or null.
    std::map<std::string, std::string>* Properties(const std::string& kind, int64_t ownerId);
    std::map<uint64_t, SimClient> m_clients;
    std::map<int64_t, SimInstance> m_instances;
    std::map<int64_t, SimSubclient> m_subclients;
    std::map<std::string, std::string> m_globalParams;
    std::map<int64_t, uint64_t> m_fendralNumbers;
    std::map<unsigned int, StoredProcedure> m_procedures;
    std::map<std::string, std::string> m_tuning;
    std::set<std::string> m_tuningNoValue;
    std::vector<std::string> m_tuningAsked;
    TuningAnswer m_tuningAnswer;
    bool m_tuningAnswerSet = false;
    std::map<int, int64_t> m_phaseSkip;
};

inline SimAppManager& AppMgr() { return SimAppManager::Get(); }

}  // namespace sim
