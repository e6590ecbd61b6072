#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "appmgr/KYAppType.h"
#include "common/TaskOptionIds.h"
#include "sim/SimJobManager.h"
#include "tests/context/ContextTestSupport.h"

// A restore of job 1234 from instance 7 "orcl" of client 2 "cl1" to client 3
// "cl2", which has instances 8 "ORCL" and 9 "prod2". The restore task names
// the source, the destination client and no extended option; the Varnhub
// server's host name is configured.
class RestoreLoadFixture : public ContextFixture {
protected:
    static constexpr unsigned c_dstClientId = 3;
    static constexpr long c_sameNameInstanceId = 8;
    static constexpr long c_otherInstanceId = 9;

    static constexpr unsigned long long c_restore = OraBaseContext::eJmRestore;
    static constexpr unsigned long long c_ctrlPhase = OraBaseContext::eJmCtrlRestorePhase;
    static constexpr unsigned long long c_dataPhase = OraBaseContext::eJmDataRestorePhase;
    static constexpr unsigned long long c_tablePhase = OraBaseContext::eJmTableRestore;
    static constexpr unsigned long long c_snapshot = OraBaseContext::eJmSnapshot;
    static constexpr unsigned long long c_snapClone = OraBaseContext::eJmSnapClone;

    // Restore options.
    static constexpr uint32_t c_optExtended = taskopt::restore::c_optExtendedOptions;
    static constexpr uint32_t c_optRestoreData = taskopt::restore::c_optRestoreData;
    static constexpr uint32_t c_optPartial = taskopt::restore::c_optPartialRestore;
    static constexpr uint32_t c_optArchiveLog = taskopt::restore::c_optArchiveLog;
    static constexpr uint32_t c_optRecover = taskopt::restore::c_optRecover;
    static constexpr uint32_t c_optDataMasking = taskopt::restore::c_optDataMasking;
    static constexpr uint32_t c_optNid = taskopt::restore::c_optNidForCrossMachine;
    static constexpr uint32_t c_optDuplicate = taskopt::restore::c_optDuplicate;
    static constexpr uint32_t c_optNoCatalog = taskopt::restore::c_optNoCatalog;
    static constexpr int64_t c_pdbClone = 0x1;

    void SetUp() override
    {
        ContextFixture::SetUp();
        SeedRestore();
    }

    // A fresh simulation and registry holding only the records above.
    void Reseed()
    {
        Sim().Reset();
        std::error_code ignored;
        std::filesystem::remove_all(RegistryRoot(), ignored);
        SeedBase();
        SeedRestore();
    }

    void SeedRestore()
    {
        RegistryStore::Write("Base", "sVarnhubHostName", "vh.example.com");
        sim::AppMgr().AddClient(c_dstClientId, "cl2", "cl2.example.com");
        sim::AppMgr().AddInstance(c_sameNameInstanceId, c_dstClientId, KY_APPTYPE_ORACLE, "ORCL");
        sim::AppMgr().AddInstance(c_otherInstanceId, c_dstClientId, KY_APPTYPE_ORACLE, "prod2");
        Task()
            .SetId(c_jobId, "srcFendralId", 1)
            .SetId(c_jobId, "srcAppType", KY_APPTYPE_ORACLE)
            .SetId(c_jobId, "subclientId", c_subclientId)
            .SetId(c_jobId, "srcClientId", c_clientId)
            .SetId(c_jobId, "srcInstanceId", c_instanceId)
            .SetId(c_jobId, "destClientId", c_dstClientId)
            .SetOption(c_jobId, c_optExtended, int64_t(0))
            .SetOption(c_jobId, c_optNoCatalog, int64_t(1));
    }

    sim::SimJobManager& Task() { return sim::JobManager(); }

    // A restore context of the mode, as the factory leaves it, fully initialised.
    TAVError InitRestore(unsigned long long mode, ContextInitType_t kind = eContextInitFull)
    {
        MakeContext(mode);
        return ctx->Initialize(kind);
    }

    // The options of a full restore with recovery to the time of the backup.
    void RecoverOptions()
    {
        Task()
            .SetOption(c_jobId, c_optRestoreData, int64_t(1))
            .SetOption(c_jobId, c_optPartial, int64_t(0))
            .SetOption(c_jobId, c_optArchiveLog, int64_t(0))
            .SetOption(c_jobId, c_optRecover, int64_t(1));
    }
};
