#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "LegacyTestSupport.h"
#include "net/CKyNetwork.h"
#include "net/KysOraMessages.h"
#include "sim/SimAppManager.h"
#include "sim/SimControlAgent.h"
#include "util/standin/KyVirtualClock.h"

// What only the older agent does when it meets the control agent; the shared
// election, start and query run over both agents in
// tests/agentshared/ControlAgentTest.cpp.
namespace {

const char* const c_commandId = "ORCL_4711";
const char* const c_service = "KY_COMMANDID_ORCL_4711";

class LegacyControlAgentTest : public LegacyFixture {
protected:
    void SetUp() override
    {
        LegacyFixture::SetUp();
        UseFolder("ORA_RUN_DIR", "run");
        m_tempDir = UseFolder("ORA_TEMP_DIR", "temp") + "/";
        sim::AppMgr().AddClient(2, "cl1", "cl1.example.com");
        Prepare(agent);
    }
    void TearDown() override
    {
        unsetenv("ORA_RUN_DIR");
        unsetenv("ORA_TEMP_DIR");
        LegacyFixture::TearDown();
    }

    // A command-line channel of a backup whose command id is known.
    static void Prepare(TestLegacyAgent& channel, uint32_t role = OraAgentBase::c_roleBackup)
    {
        channel.m_backup = role;
        std::strcpy(channel.m_initArgs.serverName, "vh.example.com");
        channel.m_initArgs.fdId = 2;
        channel.m_initArgs.appId = 5;
        channel.m_initArgs.instanceId = 7;
        channel.m_initArgs.appType = KY_APPTYPE_ORACLE;
        channel.m_initArgs.clientId = 2;
        std::strcpy(channel.m_clientHostName, "cl1.example.com");
        std::strcpy(channel.m_ctrlHostName, "cl1.example.com");
        channel.m_commandID = new char[OraAgentBase::c_commandIdSize]();
        std::strcpy(channel.m_commandID, c_commandId);
    }

    std::string LockFile() const { return m_tempDir + c_service; }

    // The argument line of the last start request.
    std::string StartLine()
    {
        const auto starts = Sim().CallsTo(call::CKyNetwork::Attach_RemoteCommand);
        return starts.empty() ? std::string() : starts.back().args[2];
    }

    std::string m_tempDir;
};

// The older agent leaves the command id unquoted and names no OS user, phase
// or token file on its lines.
TEST_F(LegacyControlAgentTest, StartRequestLines)
{
    KyVirtualClock::Enable();
    Sim().Fail(call::CKyNetwork::Attach_RemoteService);
    agent.m_dataPathOption.m_mediaParamFile = "/var/media params";
    agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(StartLine(), "-backup -cmid ORCL_4711  -fdid 2 -vh vh.example.com -appid 5  -appType 22 -instid 7 "
                           " -kyorasbtparams \"/var/media params\"");
    EXPECT_EQ(Sim().CallsTo(call::CKyNetwork::Attach_RemoteCommand).back().args[1], "Kelbrant");

    // A restore: the instance name quoted, a backup set of type 22 is "default".
    TestLegacyAgent restore;
    restore.SetEvent(&event);
    Prepare(restore, OraAgentBase::c_roleRestore);
    char dst[257] = "cl1";
    restore.GetJobIdFromControlProc(c_commandId, "src1", dst, "my inst", "set1", KY_APPTYPE_ORACLE);
    EXPECT_EQ(StartLine(), "-restore  -cmid ORCL_4711 -vh vh.example.com  -scname src1 -dcname cl1 -iname "
                           "\"my inst\" -bkpsetname default -appType 22 -appid 5 -instid 7 ");
    // No source instance: the command id.
    unlink(LockFile().c_str());
    restore.GetJobIdFromControlProc(c_commandId, "src1", dst, "", "set1", KY_APPTYPE_ORACLE);
    EXPECT_NE(StartLine().find("-iname \"ORCL_4711\" -bkpsetname default"), std::string::npos) << StartLine();
    KyVirtualClock::Disable();
}

// Only the older agent keeps why the control agent was not started, for the
// job manager's report.
TEST_F(LegacyControlAgentTest, FailedStartsLeaveTheReasonForTheJobManager)
{
    KyVirtualClock::Enable();
    struct Case {
        sim::ControlAgentStartAnswer answer;
        bool refused;
        const char* failureText;
    };
    const Case cases[] = {
        {{}, true, ""},
        {{KELBRANT_CREAT_FAILED, 1, "bad policy", 14},
         false,
         "bad policy - Failed to submit Backup Job on Oracle instance[orcl] for client[cl1]. \n\tPlease provide "
         "valid media parameters"},
        {{KELBRANT_CREAT_FAILED, 0, "", 3},
         false,
         "Failed to submit Backup Job on Oracle instance[orcl] for client[cl1].\n\tPlease make sure Storage Policy "
         "is configured at the instance level in fendral and Media Library is in Ready State."},
        {{ORA_MSG_CONTROL_JOB_INFO, 0, "", 0}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failureText);
        unlink(LockFile().c_str());
        Sim().Reset();
        sim::AppMgr().AddClient(2, "cl1", "cl1.example.com");
        sim::SetControlAgentStartAnswer(c.answer);
        if (c.refused)
            Sim().Fail(call::CKyNetwork::Attach_RemoteCommand);
        TestLegacyAgent channel;
        channel.SetEvent(&event);
        Prepare(channel);
        EXPECT_EQ(channel.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
        EXPECT_STREQ(channel.m_failureText, c.failureText);
    }
    KyVirtualClock::Disable();
}

}  // namespace
