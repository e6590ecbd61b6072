#pragma once

#include <string>
#include <vector>

#include "appmgr/KYClient.h"
#include "armgr/ArMgrRecords.h"
#include "jobmgr/EvRstTask.h"
#include "msg/TMMsg/OracleObjectRenameInfo.h"
#include "sim/SimArchiveManager.h"
#include "sim/SimJobHistory.h"
#include "sim/SimJobManager.h"
#include "tests/context/ContextTestSupport.h"

// A test context that also shows the restore-side state no accessor of the
// context hands out.
class RestoreContext : public TestContext {
public:
    bool SnapRestoreFound() const { return m_snapRestoreFound; }
    bool RestoreDataAsked() const { return m_restoreDataAsked; }
    bool TraditionalLogInSnapCycle() const { return m_traditionalLogInSnapCycle; }
    long long SnapDataJobTime() const { return m_snapDataJobTime; }
    const std::vector<long long>& SnapJobIds() const { return m_snapJobIds; }
    const std::vector<long long>& SnapFendralIds() const { return m_snapFendralIds; }
    int CopyPrec() const { return m_copyPrec; }
    bool DatafileRestore() const { return m_datafileRestore; }
    std::vector<std::string>& TablespaceGraph() { return m_tablespaceGraph; }
    std::vector<std::string>& TableFilterPaths() { return m_tableFilterPaths; }
    void SetTableRestoreOptions(TableRestoreOptions* options) { m_tableRestoreOptions.reset(options); }
    void SetClientObject(KYClient* client)
    {
        delete m_client;
        m_client = client;
    }
    long DstClientId() const { return m_dstClientId; }
    void SetVHHostNameForTest(const std::string& host) { m_vhHostName = host; }
};

namespace ctxtest {

// `ctx` as restore-side loading leaves a restore of source instance 7 (client
// 2, subclient 5), with its restore task.
inline void DescribeRestore(OraBaseContext& ctx, EvEvent& event, unsigned long long mode)
{
    DescribeJob(ctx, event, mode);
    ctx.AllocateOracleProp();
    ctx.SetInstanceId(c_instanceId);
    ctx.SetClientId(c_clientId);
    ctx.SetRstTask(new EvRstTask(c_jobId, 0, nullptr, false));
}

// One pluggable database to clone, as the restore task's PDB clone list
// describes it.
inline std::string PdbRenameXml(int64_t value, const std::string& pdb, const std::string& clone,
                                const std::string& path)
{
    typedef TMMsg::OracleObjectRenameInfo M;
    M message;
    message.setint64(1, M::c_valueTag, value, M::c_classCheck, M::c_valueCheck);
    message.setstring(M::c_firstField, M::c_firstTag, pdb, M::c_classCheck, M::c_firstCheck);
    message.setstring(M::c_secondField, M::c_secondTag, clone, M::c_classCheck, M::c_secondCheck);
    message.setstring(M::c_thirdField, M::c_thirdTag, path, M::c_classCheck, M::c_thirdCheck);
    std::string xml;
    message.serialize(xml);
    return xml;
}

}  // namespace ctxtest

// A restore of source instance 7 (client 2, subclient 5) with its restore task,
// as restore-side loading leaves the context.
class RestoreFixture : public ContextFixture {
protected:
    static constexpr unsigned long long c_dataRestore = C::eJmRestore | C::eJmDataRestorePhase;

    RestoreContext& MakeRestore(unsigned long long mode = c_dataRestore)
    {
        ctx.reset(new RestoreContext());
        ctxtest::DescribeRestore(*ctx, event, mode);
        return Restore();
    }
    RestoreContext& Restore() { return static_cast<RestoreContext&>(*ctx); }

    sim::SimJobManager& Task() { return sim::JobManager(); }

    // An archive file of the source instance; the caller sets the markers.
    sim::SimArchiveFile& AddFile(int64_t id, int64_t job, int32_t type, int64_t time)
    {
        return ctxtest::AddSourceFile(id, job, type, time);
    }
};
