#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "agent/OraAgentBase20.h"
#include "appmgr/KYAppType.h"
#include "info/HostNames.h"
#include "job/OraJobObject.h"
#include "sim/Simulation.h"
#include "tests/context/ContextTestSupport.h"

// A message type of the agent's family that carries no record: it goes out
// with no payload.
const uint64_t c_typeWithoutRecord = 0x12000030;

// An agent as an executable derives it; tests reach its protected parts.
class TestAgent : public OraAgentBase20 {
public:
    int Run() override { return 0; }
    using OraAgentBase20::Ev;
};

// The words of an agent's command line, kept alive for the call.
class Words {
public:
    Words(std::initializer_list<const char*> words) : Words(std::vector<const char*>(words)) {}
    explicit Words(const std::vector<const char*>& words)
    {
        for (const char* word : words)
            m_texts.emplace_back(word);
        for (auto& text : m_texts)
            m_argv.push_back(&text[0]);
        m_argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(m_texts.size()); }
    char** argv() { return m_argv.data(); }

private:
    std::vector<std::string> m_texts;
    std::vector<char*> m_argv;
};

// The context fixture's Varnhub server, plus the agent's install, temporary
// and shared temporary directories in the test's own folder.
class AgentFixture : public ContextFixture {
protected:
    void SetUp() override
    {
        ContextFixture::SetUp();
        m_home = TempDir() + "/home";
        m_systemTemp = TempDir() + "/systmp";
        setenv("ORA_HOME_DIR", m_home.c_str(), 1);
        setenv("ORA_TEMP_DIR", (TempDir() + "/temp").c_str(), 1);
        setenv("ORA_SYSTEM_TEMP_DIR", m_systemTemp.c_str(), 1);
        RegistryStore::Write("Base", "sVarnhubHostName", "vh.example.com");
    }
    void TearDown() override
    {
        unsetenv("ORA_HOME_DIR");
        unsetenv("ORA_TEMP_DIR");
        unsetenv("ORA_SYSTEM_TEMP_DIR");
        ContextFixture::TearDown();
    }

    // Hands the agent a context made by the fixture, as the factory would.
    void GiveContext(TestAgent& agent, unsigned long long jobMode, KYAppType appType = KY_APPTYPE_ORACLE)
    {
        MakeContext(jobMode, appType);
        agent.m_context.reset(ctx.release());
    }
    TestContext& Ctx(TestAgent& agent) { return static_cast<TestContext&>(*agent.m_context); }

    std::string m_home;
    std::string m_systemTemp;
};

// Hands the agent the job as it has it when it asks the control agent for
// the job id: a context of `jobMode` on the server `vhName`, the fixture's
// instance and client "cl1" on the local control client, and `commandId`.
inline void GiveControlAgentJob(TestAgent& agent, EvEvent& event, unsigned long long jobMode, const char* vhName,
                                const char* commandId)
{
    auto* context = new TestContext();
    ctxtest::DescribeJob(*context, event, jobMode);
    agent.m_context.reset(context);
    context->SetVHName(vhName);
    context->SetInstanceId(ctxtest::c_instanceId);
    context->SetClientId(ctxtest::c_clientId);
    context->SetClientName("cl1");
    context->SetCtrlClientName(ConvertCtrlClientToMangledName(std::string(), nullptr));
    agent.m_commandId = new char[OraAgentBase20::c_commandIdSize]();
    std::strcpy(agent.m_commandId, commandId);
}

// The TNS_ADMIN an instance may hold and what an instance's connection leaves
// the process, whose tools inherit it: only one absolute folder is set; any
// other is said, shown, and the TNS_ADMIN the process held goes with it.
struct TnsAdminCase {
    const char* name;
    const char* tnsAdmin;
    const char* set;   // null: left unset
    const char* line;  // the line on the refused value; null: none
};
const TnsAdminCase c_tnsAdminCases[] = {
    {"absolute", "/u01/tns", "/u01/tns", nullptr},
    {"relative", "network/admin", nullptr,
     "TNS_ADMIN [network/admin] not set for the Oracle tools: it is not an absolute path"},
    {"current folder", ".", nullptr, "TNS_ADMIN [.] not set for the Oracle tools: it is not an absolute path"},
    {"tab", "/u01/tns\t", nullptr, "TNS_ADMIN [/u01/tns\\x09] not set for the Oracle tools: it holds a control byte"},
    {"line break", "/u01/tns\n/tmp/theirs", nullptr,
     "TNS_ADMIN [/u01/tns\\x0A/tmp/theirs] not set for the Oracle tools: it holds a control byte"},
};
