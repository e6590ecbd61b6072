// Start-up as both agents do it: the debug switch and wait, the throttling
// values, the run a job manager starts, the client's host name, the logged
// arguments and the failures. How each is given its job and where each keeps
// what start-up settled sits in the adapter.
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "agent/OraAgentBase20JobWords.h"
#include "agentshared/AgentStartup.h"
#include "event/CLogWriterInterface.h"
#include "event/standin/DebugLevel.h"
#include "event/standin/SimLogWriter.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "tests/agentshared/BothAgents.h"
#include "tests/support/ForgedText.h"
#include "tests/support/WaitUntil.h"
#include "util/standin/KyVirtualClock.h"

namespace {

typedef OraBaseContext C;

const char* const c_agentSection = "OracleAgent";
const char* const c_debugValue = "sOraDebug";
const char* const c_configuredVH = "vh.example.com";
// Above every level a line is written at.
const int c_everyLevel = 9;

template <class Kind>
struct StartupOf;

// The newer agent starts with the context the factory made for the job.
template <>
struct StartupOf<NewerAgent> {
    using Agent = TestAgent;
    // The job the context was made for.
    static constexpr uint64_t c_eventJob = ctxtest::c_jobId;
    static constexpr const char* c_unknownClient = "client = [nosuch] lookup failed.";
    static constexpr const char* c_noHostName = "Hostname for the client=[cl4] cannot be retrieved.";

    static int Start(Agent& agent, EvEvent& event, Words& words)
    {
        auto* context = new TestContext();
        ctxtest::DescribeJob(*context, event, C::eJmBackup | C::eJmDataPhase);
        agent.m_context.reset(context);
        return agent.Initialize1(words.argc(), words.argv(), nullptr, "oraagent", 1, eContextInitBasic, nullptr, false,
                                 0, 0);
    }
    static bool JobManagerRun(Agent& agent) { return agent.m_context->GetRunStatus() == eRunStatusJobManager; }
    static std::string ServerName(Agent& agent) { return agent.m_context->GetVHName(); }
    static std::string ClientHostName(Agent& agent) { return agent.m_context->GetClientHostName(); }
    static std::string Token(Agent& agent) { return agent.m_context->GetJMToken(); }
    // The context factory reads the words before start-up does.
    static void FactoryReads(EvEvent& event, Words& words)
    {
        oraagent::JobWordValues values;
        oraagent::ScanJobWords(words.argc(), words.argv(), event, "oraagent", values);
    }
};

// The older agent starts with the caller's event object and keeps the job in
// its members.
template <>
struct StartupOf<OlderAgent> {
    using Agent = TestLegacyAgent;
    // The job the words named.
    static constexpr uint64_t c_eventJob = 77;
    static constexpr const char* c_unknownClient = "client=nosuch lookup failed..";
    static constexpr const char* c_noHostName = "HostName for the client=cl4 could not be retrieved..";

    static int Start(Agent& agent, EvEvent& event, Words& words)
    {
        return agent.Initialize1(words.argc(), words.argv(), &event, "oraagent", 1, nullptr, false, 0, 0);
    }
    static bool JobManagerRun(Agent& agent) { return agent.m_runStatus == 1u; }
    static std::string ServerName(Agent& agent) { return agent.m_initArgs.serverName; }
    static std::string ClientHostName(Agent& agent) { return agent.m_clientHostName; }
    static std::string Token(Agent& agent) { return agent.m_jmToken; }
    // No factory: start-up reads the words itself.
    static void FactoryReads(EvEvent&, Words&) {}
};

template <class Kind>
class StartupTest : public BothAgentsFixture<Kind> {
protected:
    using Of = StartupOf<Kind>;
    using Agent = typename Kind::Agent;

    int Start(Agent& agent, Words& words) { return Of::Start(agent, this->event, words); }
};

TYPED_TEST_SUITE(StartupTest, BothAgents, AgentKindName);

TYPED_TEST(StartupTest, DebugSwitchFromTheNamedValue)
{
    struct Case {
        const char* value;  // null: absent
        bool defaultSwitch;
        bool expected;
    } cases[] = {
        {"Y", false, true}, {"y", false, true}, {"yes", false, true},  {"N", true, false},
        {"x", true, false}, {"", true, false},  {nullptr, true, true}, {nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        if (c.value)
            RegistryStore::Write(c_agentSection, c_debugValue, c.value);
        else
            RegistryStore::Delete(c_agentSection, c_debugValue);
        typename TypeParam::Agent agent;
        EXPECT_EQ(agent.Initialize0(0, nullptr, c_debugValue, c.defaultSwitch, c_agentSection), 0);
        EXPECT_EQ(agent.m_debug, c.expected);
    }
}

TYPED_TEST(StartupTest, DebugWaitOnlyWithTheSwitchOn)
{
    KyVirtualClock::Enable();
    RegistryStore::Write(c_agentSection, "OraAgentBaseWait", "1");
    typename TypeParam::Agent agent;
    agent.DebugWait(0);
    agent.DebugWait(5000);
    EXPECT_EQ(KyVirtualClock::SleptMs(), 0);

    agent.m_debug = true;
    agent.DebugWait(2500);
    EXPECT_EQ(KyVirtualClock::SleptMs(), 2500);
}

TYPED_TEST(StartupTest, DebugWaitPollsUntilTheWaitValueIsGone)
{
    KyVirtualClock::Enable();
    RegistryStore::Write(c_agentSection, "OraAgentBaseWait", "1");
    typename TypeParam::Agent agent;
    agent.m_debug = true;
    std::atomic<bool> done{false};
    std::thread remover([&done] {
        WaitUntil([&done] { return KyVirtualClock::SleptMs() >= 700 || done; }, c_testWaitLimit,
                  "seven looks at the wait value");
        RegistryStore::Delete(c_agentSection, "OraAgentBaseWait");
    });
    agent.DebugWait(0);
    done = true;
    remover.join();
    EXPECT_GE(KyVirtualClock::SleptMs(), 700);
    EXPECT_EQ(KyVirtualClock::SleptMs() % 100, 0);
}

TYPED_TEST(StartupTest, JobManagerRunIsReadyForTheJob)
{
    using Of = StartupOf<TypeParam>;
    typename TypeParam::Agent agent;
    Words words{"agent", "BACKUP", "-vh", "vh.given", "-j", "77", "-a", "1:5", "-cn", "cl1"};
    ASSERT_EQ(this->Start(agent, words), 0);
    EXPECT_TRUE(Of::JobManagerRun(agent));
    EXPECT_EQ(Of::ClientHostName(agent), "cl1.example.com");
    // The configured host name replaces the one the options gave.
    EXPECT_EQ(Of::ServerName(agent), c_configuredVH);
    EXPECT_EQ(agent.Ev().getJobId(), Of::c_eventJob);
    EXPECT_EQ(agent.m_secondsToWait, 30);
    EXPECT_EQ(agent.m_totalBytesDiff, 524288000);
    EXPECT_EQ(agent.m_argc, words.argc());
    EXPECT_STREQ(agent.m_firstErr, "");
}

TYPED_TEST(StartupTest, ThrottlingValuesFromConfiguration)
{
    const long long mostMegabytes = (9223372036854775807LL >> 20) << 20;
    struct Case {
        const char* bytesDiff;  // null: absent
        const char* seconds;
        long long expectedBytes;
        int expectedSeconds;
    } cases[] = {
        {nullptr, nullptr, 524288000, 30},
        {"2", "45", 2097152, 45},
        {"10", "45", 10485760, 45},
        {"0", "0", 0, 0},
        {"99999999999999999999", nullptr, mostMegabytes, 30},
        // A negative threshold would hand bytes over on every report: the default.
        {"-2", nullptr, 524288000, 30},
        {"-3", "45", 524288000, 45},
        {"-99999999999999999999", nullptr, 524288000, 30},
        {" -1", nullptr, 524288000, 30},
        // A negative interval would update the job on every report: the default.
        {nullptr, "-1", 524288000, 30},
        {nullptr, "-99999999999999999999", 524288000, 30},
        {nullptr, "99999999999999999999", 524288000, 2147483647},
    };
    const auto refusals = [this](const char* name) {
        size_t count = 0;
        for (const auto& line : this->Sim().Logs())
            count += line.text.find(std::string(name) + " is -") != std::string::npos ? 1 : 0;
        return count;
    };
    const auto negative = [](const char* text) { return text && text[std::strspn(text, " ")] == '-'; };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bytesDiff ? c.bytesDiff : "(absent)") + " " + (c.seconds ? c.seconds : "(absent)"));
        c.bytesDiff ? RegistryStore::Write(c_agentSection, "sBYTESDIFFMBS", c.bytesDiff)
                    : RegistryStore::Delete(c_agentSection, "sBYTESDIFFMBS");
        c.seconds ? RegistryStore::Write(c_agentSection, "ORA_SECONDS_TO_WAIT", c.seconds)
                  : RegistryStore::Delete(c_agentSection, "ORA_SECONDS_TO_WAIT");
        typename TypeParam::Agent agent;
        Words words{"agent", "BACKUP"};
        const size_t secondsRefusedBefore = refusals("ORA_SECONDS_TO_WAIT");
        const size_t bytesRefusedBefore = refusals("sBYTESDIFFMBS");
        ASSERT_EQ(this->Start(agent, words), 0);
        EXPECT_EQ(agent.m_totalBytesDiff, c.expectedBytes);
        EXPECT_EQ(agent.m_secondsToWait, c.expectedSeconds);
        EXPECT_EQ(refusals("ORA_SECONDS_TO_WAIT") - secondsRefusedBefore, negative(c.seconds) ? 1u : 0u);
        EXPECT_EQ(refusals("sBYTESDIFFMBS") - bytesRefusedBefore, negative(c.bytesDiff) ? 1u : 0u);
    }
    EXPECT_TRUE(this->Sim().HasLog("sBYTESDIFFMBS is -2, below 0; 500 megabytes are waited for instead"));
    // A command-line run's default stands in the same way.
    RegistryStore::Write(c_agentSection, "ORA_SECONDS_TO_WAIT", "-5");
    EXPECT_EQ(AgentStartup::SecondsToWait(false, true), 120);
    EXPECT_TRUE(this->Sim().HasLog("ORA_SECONDS_TO_WAIT is -5, below 0; 120 seconds are waited instead"));
}

// A client the server cannot be asked about fails start-up with its first
// error: its host would be the control host. One it knows without a host name
// is recorded and start-up goes on.
TYPED_TEST(StartupTest, ClientHostNameOfTheRun)
{
    using Of = StartupOf<TypeParam>;
    sim::AppMgr().AddClient(4, "cl4", "");
    struct Case {
        const char* name;
        const char* client;
        const sim::CallName* call;
        int result;
        const char* firstErr;
    } cases[] = {
        {"unknown client", "nosuch", nullptr, -1, Of::c_unknownClient},
        {"host name not read", "cl4", &sim::call::KYClient::getNetworkHostname, -1, Of::c_noHostName},
        {"client without a host name", "cl4", nullptr, 0, Of::c_noHostName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        typename TypeParam::Agent agent;
        if (c.call)
            this->Sim().Fail(*c.call, static_cast<int>(this->Sim().Count(*c.call)) + 1);
        Words words{"agent", "BACKUP", "-cn", c.client};
        EXPECT_EQ(this->Start(agent, words), c.result);
        EXPECT_STREQ(agent.m_firstErr, c.firstErr);
        EXPECT_EQ(Of::ClientHostName(agent), "");
        this->ExpectArmedFaultsFired();
        this->Sim().ClearFaults();
    }
}

TYPED_TEST(StartupTest, DebugRunLogsEveryArgumentButTheToken)
{
    typename TypeParam::Agent agent;
    agent.m_debug = true;
    Words words{"agent", "BACKUP", "-jt", "s3cr3t-t0ken", "-cn", "cl1"};
    ASSERT_EQ(this->Start(agent, words), 0);
    EXPECT_TRUE(this->Sim().HasLog("argv[1]=<BACKUP> "));
    EXPECT_TRUE(this->Sim().HasLog("argv[2]=<-jt> "));
    EXPECT_TRUE(this->Sim().HasLog("argv[3]=<***> "));
    EXPECT_TRUE(this->Sim().HasLog("argv[5]=<cl1>\n"));
    for (const auto& line : this->Sim().Logs())
        EXPECT_EQ(line.text.find("s3cr3t"), std::string::npos) << line.text;
    for (const auto& call : this->Sim().Calls())
        EXPECT_EQ(call.ToString().find("s3cr3t"), std::string::npos) << call.ToString();
    EXPECT_EQ(StartupOf<TypeParam>::Token(agent), "s3cr3t-t0ken");
}

// The word after "-jt" is the job-manager token wherever it stands: the value
// of "-jt", or another word's value where "-jt" is one itself (RESTORE's
// second value, as the server sends "RESTORE -jt <token>"). No reader of the
// words logs it, at every level of detail: a job id is logged as the number
// read.
TYPED_TEST(StartupTest, NoReaderLogsTheWordAfterTheToken)
{
    const char* const c_token = "s3cr3t-t0ken";
    const std::vector<std::vector<const char*>> lines = {
        {"agent", "RESTORE", "-jt", c_token},
        {"agent", "RESTORE", "-jt", c_token, "-cn", "cl1"},
        {"agent", "SAPRESTORE", "-jt", c_token},
        {"agent", "RESTORE", "5", "-jt", c_token},
        {"agent", "BACKUP", "-jt", c_token, "-cn", "cl1"},
        {"agent", "-vh", "-jt", c_token, "BACKUP"},
        {"agent", "BACKUP", "-cn", "cl1", "-jt", c_token},
    };
    evstandin::SetDebugLevel(c_everyLevel);
    auto* writer = dynamic_cast<SimLogWriter*>(g_ptrLogWriter.get());
    ASSERT_NE(writer, nullptr);
    // The process's writer outlives the test: its level is given back.
    const struct LevelKept {
        SimLogWriter& writer;
        const int level;
        ~LevelKept() { writer.SetLogLevel(level); }
    } kept{*writer, writer->GetLogLevel()};
    writer->SetLogLevel(c_everyLevel);
    for (const auto& line : lines) {
        std::string shown;
        for (const char* word : line)
            shown += std::string(word) + " ";
        SCOPED_TRACE(shown);
        const size_t before = this->Sim().Logs().size();
        typename TypeParam::Agent agent;
        agent.m_debug = true;
        Words factoryWords(line);
        StartupOf<TypeParam>::FactoryReads(this->event, factoryWords);
        Words words(line);
        this->Start(agent, words);
        const auto logs = this->Sim().Logs();
        ASSERT_GT(logs.size(), before);
        bool argumentsLogged = false;
        for (size_t i = before; i < logs.size(); ++i) {
            argumentsLogged = argumentsLogged || logs[i].text.find("argv[1]=<") != std::string::npos;
            EXPECT_EQ(logs[i].text.find(c_token), std::string::npos) << logs[i].text;
        }
        // The test sees what start-up writes at its most detailed.
        EXPECT_TRUE(argumentsLogged);
    }
}

// An argument reaches the log only in its shown form; whether start-up takes
// it is another matter.
TYPED_TEST(StartupTest, DebugRunLogsArgumentsShown)
{
    typename TypeParam::Agent agent;
    agent.m_debug = true;
    const std::string word = std::string("cl1") + forged::c_text;
    Words words{"agent", "BACKUP", "-cn", word.c_str()};
    this->Start(agent, words);
    EXPECT_TRUE(this->Sim().HasLog(std::string("argv[3]=<cl1") + forged::c_shown + ">\n"));
    EXPECT_FALSE(this->Sim().HasLog(forged::c_text));
}

TYPED_TEST(StartupTest, StartUpFailures)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Words words;
        const char* firstErr;
    } cases[] = {
        {"option without value", [] {}, {"agent", "BACKUP", "-vh"}, "ParseArgs failed."},
        {"no configured server",
         [] { RegistryStore::Delete("Base", "sVarnhubHostName"); },
         {"agent", "BACKUP"},
         "GetServerName() failed."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegistryStore::Write("Base", "sVarnhubHostName", c_configuredVH);
        c.arrange();
        typename TypeParam::Agent agent;
        EXPECT_EQ(this->Start(agent, c.words), -1);
        EXPECT_STREQ(agent.m_firstErr, c.firstErr);
    }
}

}  // namespace
