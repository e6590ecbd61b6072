#pragma once

#include <list>
#include <string>
#include <vector>

#include "common/OraExport.h"
#include "contexts/InstScript.h"
#include "contexts/OraQInstanceInfo.h"
#include "contexts/OracleContext.h"

// The context of an on-demand backup of a single Oracle or SAP for Oracle
// database: the schedule's content lines name the client's instances to back
// up and the RMAN script to run in each. Preparation loads every named
// instance's properties into one flat record per instance, which the agent
// executables read; it runs neither the base preparation nor the command line.
class ORA_EXPORT OnDemandContext : public OracleContext {
public:
    // Scheduler task options of the stream count.
    static constexpr int c_optStreamsDefault = 87;
    static constexpr int c_optStreamsData = 12;
    static constexpr int c_optStreamsLogs = 13;

    OnDemandContext();
    // Releases the instance records' texts.
    ~OnDemandContext() override;

    TAVError Initialize(ContextInitType_t initType) override;
    TAVError PrepareContext() override;
    TAVError GetTotalDataStreams(int& streams) override;
    TAVError GetTotalLogStreams(int& streams) override;

    // The steps of the preparation, in order.
    TAVError GetODInstanceList();
    TAVError GetScriptsForODInstances();
    TAVError LoadPropertiesForODInstances();
    // The job's stream count from the scheduler's task options.
    TAVError GetODStreamNum(int& streams);

    const std::list<std::string>& GetContentList() const { return m_contentList; }
    // Valid while the context exists.
    const std::vector<OraQInstanceInfo>& GetInstanceRecords() const { return m_instanceRecords; }
    const std::vector<InstScript>& GetInstanceScripts() const { return m_instanceScripts; }

private:
    OnDemandContext(const OnDemandContext&) = delete;
    OnDemandContext& operator=(const OnDemandContext&) = delete;

    std::list<std::string> m_contentList;
    std::vector<OraQInstanceInfo> m_instanceRecords;
    std::vector<InstScript> m_instanceScripts;
};
