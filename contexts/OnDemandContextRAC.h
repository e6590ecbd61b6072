#pragma once

#include <list>
#include <string>
#include <vector>

#include "common/OraExport.h"
#include "contexts/InstScript.h"
#include "contexts/OraQInstanceInfo.h"
#include "contexts/RacContext.h"

// The context of an on-demand backup or discovery of Oracle RAC databases:
// the schedule's content lines name the RAC databases' instances and the RMAN
// script to run in each. Each named database gets its local node loaded, and
// one flat record per database is kept for the agent executables; a discovery
// gives every node the job's stream count at priority 1 and reserves the
// streams. It runs neither the base preparation nor the command line.
class ORA_EXPORT OnDemandContextRAC : public RacContext {
public:
    OnDemandContextRAC();
    // Releases the instance records' texts.
    ~OnDemandContextRAC() override;

    TAVError Initialize(ContextInitType_t initType) override;
    TAVError PrepareContext() override;
    TAVError LoadInstance() override;

    TAVError GetODInstanceList();
    TAVError GetScriptsForODInstances();

    const std::list<std::string>& GetContentList() const { return m_contentList; }
    // Valid while the context exists.
    const std::vector<OraQInstanceInfo>& GetInstanceRecords() const { return m_instanceRecords; }
    const std::vector<InstScript>& GetInstanceScripts() const { return m_instanceScripts; }

private:
    OnDemandContextRAC(const OnDemandContextRAC&) = delete;
    OnDemandContextRAC& operator=(const OnDemandContextRAC&) = delete;

    // Loads the named database's local node into the property record, its
    // nodes kept apart from those of the databases loaded before.
    void LoadLocalNodeOf(long long instanceId);

    std::list<std::string> m_contentList;
    std::vector<OraQInstanceInfo> m_instanceRecords;
    std::vector<InstScript> m_instanceScripts;
};
