#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "AgentTestSupport.h"
#include "appmgr/KYAppType.h"
#include "host/HostUsers.h"
#include "info/HostNames.h"
#include "net/CKyNetwork.h"
#include "util/standin/KyVirtualClock.h"

// What only the newer agent does when it meets the control agent; the shared
// election, start and query run over both agents in
// tests/agentshared/ControlAgentTest.cpp.
namespace {

typedef OraBaseContext C;

const char* const c_commandId = "ORCL_DATA_4711";

class ControlAgentLineTest : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        m_runDir = UseFolder("ORA_RUN_DIR", "run");
        m_tempDir = TempDir() + "/temp";
        mkdir(m_tempDir.c_str(), 0700);
        unsetenv("KyVexcmdTokenFile");
        unsetenv("SelectiveOnlineFull");
    }
    void TearDown() override
    {
        unsetenv("ORA_RUN_DIR");
        unsetenv("KyVexcmdTokenFile");
        AgentFixture::TearDown();
    }

    // An agent of a command-line channel whose command id is known.
    void Prepare(TestAgent& agent, unsigned long long mode, const char* commandId = c_commandId,
                 KYAppType appType = KY_APPTYPE_ORACLE)
    {
        GiveContext(agent, mode, appType);
        agent.m_context->SetVHName("vh.example.com");
        agent.m_context->SetInstanceId(c_instanceId);
        agent.m_context->SetClientName("cl1");
        agent.m_context->SetCtrlClientName(ConvertCtrlClientToMangledName(std::string(), nullptr));
        agent.m_commandId = new char[OraAgentBase20::c_commandIdSize]();
        std::strncpy(agent.m_commandId, commandId, OraAgentBase20::c_commandIdSize - 1);
    }

    std::string LockFile() const { return m_tempDir + "/" + c_commandId; }

    std::string m_runDir;
    std::string m_tempDir;
};

// The newer agent names the service after the application: an Oracle job's
// service is its command id, others have a prefix (the older agent always
// prefixes it).
TEST_F(ControlAgentLineTest, ServiceNamesAndLockFile)
{
    struct Case {
        KYAppType type;
        const char* id;
        const char* service;
    };
    const Case cases[] = {{3, "On Demand Instance", "On Demand Instance"},
                          {KY_APPTYPE_ORACLE, "on demand INSTANCE", "ONDEMANDINSTANCE"},
                          {KY_APPTYPE_ORACLE_RAC, "On Demand Instance", "ONDEMANDINSTANCE"},
                          {KY_APPTYPE_ORACLE, "ORCL_DATA_1", "ORCL_DATA_1"},
                          {37, "ORCL_DATA_1", "KYCMD_ORCL_DATA_1"},
                          {103, "ORCL_DATA_1", "KYCMD_ORCL_DATA_1"},
                          {KY_APPTYPE_SAP_ORACLE, "PRD_LOG", "KY_COMMANDID_PRD_LOG"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TestAgent agent;
        Prepare(agent, C::eJmBackup, c.id, c.type);
        EXPECT_EQ(agent.GetControlProcServiceName(), c.service);
    }
    TestAgent agent;
    Prepare(agent, C::eJmBackup);
    // The temporary path ends in "/" already: no second one.
    EXPECT_EQ(agent.GetControlProcServiceLockFile(), LockFile());
    agent.m_commandId[0] = '\0';
    EXPECT_EQ(agent.GetControlProcServiceLockFile(), "");
    EXPECT_EQ(agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
    // An id that would leave the temporary directory names no lock file.
    std::strcpy(agent.m_commandId, "../x");
    EXPECT_EQ(agent.GetControlProcServiceLockFile(), "");
}

// The argument line of the start request, as the remote-command service got it.
std::string StartLine()
{
    const auto starts = sim::Simulation::Get().CallsTo(call::CKyNetwork::Attach_RemoteCommand);
    return starts.empty() ? std::string() : starts.back().args[2];
}

// The newer agent quotes the command id and names the OS user, the phase and
// the token file on its lines.
TEST_F(ControlAgentLineTest, StartRequestLines)
{
    KyVirtualClock::Enable();
    {
        TestAgent agent;
        Prepare(agent, C::eJmBackup | C::eJmLogsPhase);
        std::string user;
        agent.GetOSUserName(user);
        agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(StartLine(), std::string("-backup -cmid \"") + c_commandId +
                                   "\"  -fdid 1 -vh vh.example.com -appid 5  -appType 22 -instid 7    -mType 0 " +
                                   user + " -logs");
        EXPECT_EQ(Sim().CallsTo(call::CKyNetwork::Attach_RemoteCommand).back().args[1], "Kelbrant");
    }
    unlink(LockFile().c_str());
    {
        setenv("KyVexcmdTokenFile", "/var/tok file", 1);
        TestAgent agent;
        Prepare(agent, C::eJmRestore);
        char dst[257] = "cl1";
        agent.GetJobIdFromControlProc(c_commandId, "src1", dst, "", "set1", KY_APPTYPE_ORACLE);
        // No instance name: the command id; a backup set of type 22 is "default";
        // with a token file no user part.
        EXPECT_EQ(StartLine(), std::string("-restore  -cmid \"") + c_commandId +
                                   "\" -vh vh.example.com  -scname src1 " + "-dcname cl1 -iname \"" + c_commandId +
                                   "\" -bkpsetname default -appType 22 -appid 5 -instid 7  -tf \"/var/tok file\"   ");
    }
    KyVirtualClock::Disable();
}

// Values only the newer agent puts on its line: the token file, and a MySQL
// restore's own backup set (the older agent sends "default" for it).
TEST_F(ControlAgentLineTest, TokenFileAndMySqlBackupSetThatWouldChangeTheLineAreRefused)
{
    KyVirtualClock::Enable();
    const std::string tokenText =
        "Token file path (KyVexcmdTokenFile) holds a double quote or a backslash; no start request is sent.";
    const struct {
        bool restore;
        const char* tokenFile;
        KYAppType appType;
        const char* backupSet;
        std::string text;
    } cases[] = {
        {true, "/t/\"x", KY_APPTYPE_ORACLE, "set", tokenText},
        {false, "c:\\t\\", KY_APPTYPE_ORACLE, "set", tokenText},
        {true, "-tok", KY_APPTYPE_ORACLE, "set",
         "Token file path (KyVexcmdTokenFile) starts with \"-\"; no start request is sent."},
        {true, "/a'b", KY_APPTYPE_ORACLE, "set",
         "Token file path (KyVexcmdTokenFile) holds an apostrophe; no start request is sent."},
        {true, "/a\nb", KY_APPTYPE_ORACLE, "set",
         "Token file path (KyVexcmdTokenFile) holds a control character; no start request is sent."},
        {true, "", KY_APPTYPE_MYSQL, "s\\et",
         "Backup set name holds a double quote or a backslash; no start request is sent."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " [" + c.tokenFile + "|" + c.backupSet + "]");
        unlink(LockFile().c_str());
        if (c.tokenFile[0])
            setenv("KyVexcmdTokenFile", c.tokenFile, 1);
        else
            unsetenv("KyVexcmdTokenFile");
        TestAgent agent;
        Prepare(agent, c.restore ? C::eJmRestore : C::eJmBackup | C::eJmDataPhase);
        char dst[257] = "cl1";
        if (c.restore)
            EXPECT_EQ(agent.GetJobIdFromControlProc(c_commandId, "src", dst, "inst", c.backupSet, c.appType), -1);
        else
            EXPECT_EQ(agent.GetJobIdFromControlProc("inst", nullptr, nullptr, nullptr, nullptr, 0), -1);
        EXPECT_EQ(std::string(agent.m_firstErr), c.text);
    }
    EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteCommand), 0u);
    KyVirtualClock::Disable();
}

// Values the agent reads from elsewhere than its arguments: a command id that
// reads as an option (the older agent's prefix makes it no option), an OS
// user name with a backslash (the older agent names no user).
TEST_F(ControlAgentLineTest, CommandIdAndUserThatWouldChangeTheLineAreRefused)
{
    KyVirtualClock::Enable();
    {
        // An id that can name a lock file all the same, behind its prefix.
        TestAgent agent;
        Prepare(agent, C::eJmBackup | C::eJmDataPhase, "-x", 37);
        EXPECT_EQ(agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
        EXPECT_EQ(std::string(agent.m_firstErr), "Command id starts with \"-\"; no start request is sent.");
    }
    // Only a privileged process takes any user the variable names.
    if (HostUsers::IsPrivileged()) {
        setenv("KyOraOSUser", "dom\\oracle", 1);
        unlink(LockFile().c_str());
        TestAgent agent;
        Prepare(agent, C::eJmBackup | C::eJmDataPhase);
        EXPECT_EQ(agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
        unsetenv("KyOraOSUser");
        EXPECT_EQ(std::string(agent.m_firstErr),
                  "OS user name holds a double quote or a backslash; no start request is sent.");
    }
    EXPECT_EQ(Sim().Count(call::CKyNetwork::Attach_RemoteCommand), 0u);
    KyVirtualClock::Disable();
}

}  // namespace
