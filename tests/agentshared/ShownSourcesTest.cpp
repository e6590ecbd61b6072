// Text from outside reaches a log line, a first error and the server's events
// only in its shown form. One table over both agents: each source of outside
// text (the control agent's refusal, the job manager's refusal of a submitted
// job, the network library's error text, an environment value the process
// would not take, the first error an executable passes) carries each byte
// that must never pass raw, and the exact bytes of what the agent logged,
// kept and raised are checked; a long one is cut where it shows, never inside
// an escape nor into the agent's own words.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "agentshared/ControlAgentLink.h"
#include "common/OracleProp_t.h"
#include "jobmgr/KYJobClient.h"
#include "net/CKyNetwork.h"
#include "net/KysOraMessages.h"
#include "net/OraControlAgentCreateJob_t.h"
#include "registry/Registry.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "sim/SimControlAgent.h"
#include "sim/SimEnvironment.h"
#include "sim/SimJobRequests.h"
#include "tests/agentshared/ArgumentlessRun.h"
#include "tests/agentshared/BothAgents.h"
#include "tests/agentshared/EnvEntries.h"
#include "tests/support/ShownApartPair.h"
#include "util/standin/KyVirtualClock.h"

namespace {

namespace call = sim::call;
typedef OraBaseContext C;

const char* const c_storedVhName = "vh.example.com";
const char* const c_commandId = "ORCL_4711";
const char* const c_nlsLang = "NLS_LANG";
const long c_commandLineSubclient = 6;
// The job manager's refusal code that names no data path: its text is the server's.
const long long c_refusalCode = 7;
// The control agent's code for a refused create.
const int32_t c_createRefusedCode = 14;

// A byte that must not reach a log line, a first error or an event as it is,
// and how it shows.
struct Hostile {
    const char* name;
    const char* raw;
    const char* shown;
};
const Hostile c_hostile[] = {
    {"line break", "\n", "\\x0A"},
    {"escape", "\x1b", "\\x1B"},
    {"byte past ASCII", "\xc3", "\\xC3"},
    {"backslash", "\\", "\\x5C"},
};

// The sources of outside text.
enum Source { eControlAgentReply, eSubmitRefusal, eNetworkError, eEnvironmentValue, eExportedFirstErr };
const struct {
    Source source;
    const char* name;
} c_sources[] = {
    {eControlAgentReply, "control agent's reply"},   {eSubmitRefusal, "refused submit"},
    {eNetworkError, "network error text"},           {eEnvironmentValue, "environment value"},
    {eExportedFirstErr, "executable's first error"},
};

// What an executable's first error starts with: its own line break is text
// from outside too, as the library cannot tell the format's from the values'.
const char* const c_exportedStart = "exported\\x0A";

// The outside text of a case: the byte between plain words, so that a shown
// form that dropped or doubled the neighbours is seen too.
std::string Value(const char* middle) { return std::string("srv") + middle + "txt"; }

// What one run of a source left: the agent's kept failure text (where the
// agent keeps one apart from the first error), its first error, every log
// line and the pending causes the server received.
struct Seen {
    std::string kept;
    std::string firstErr;
    std::vector<std::string> logs;
    std::vector<std::string> events;
};

// What a case expects, as exact bytes; `log` is one line that must be there.
struct Expected {
    std::string kept;
    std::string firstErr;
    std::string log;
    std::vector<std::string> events;
};

template <class Kind>
class ShownSourcesTest : public BothAgentsFixture<Kind> {
protected:
    using Agent = typename Kind::Agent;
    using BothAgentsFixture<Kind>::event;

    void SetUp() override
    {
        BothAgentsFixture<Kind>::SetUp();
        this->UseFolder("ORA_RUN_DIR", "run");
        m_tempDir = this->TempDir() + "/temp/";
        mkdir(m_tempDir.c_str(), 0700);
        setenv("ORA_TEMP_DIR", m_tempDir.c_str(), 1);
        unsetenv("KyVexcmdTokenFile");
        unsetenv("KYOraRacDBName");
        unsetenv("KY_COMMAND_ID");
        KyVirtualClock::Enable();
    }
    void TearDown() override
    {
        KyVirtualClock::Disable();
        unsetenv("ORA_RUN_DIR");
        unsetenv("KYOraRacDBName");
        BothAgentsFixture<Kind>::TearDown();
    }

    // Runs the source with `value` as the outside text, on a fresh server.
    Seen Run(Source source, const std::string& value)
    {
        // Every run starts from the same server and registry.
        this->Sim().Reset();
        this->SeedBase();
        RegistryStore::Write("Base", "sVarnhubHostName", c_storedVhName);
        unlink((m_tempDir + ControlAgentLink::c_servicePrefix + c_commandId).c_str());
        unlink((m_tempDir + c_commandId).c_str());
        Agent agent;
        Seen seen;
        switch (source) {
        case eControlAgentReply:
            seen.kept = ControlAgentReply(agent, value);
            break;
        case eSubmitRefusal:
            SubmitRefusal(agent, value);
            break;
        case eNetworkError:
            NetworkError(agent, value);
            break;
        case eEnvironmentValue:
            EnvironmentValue(agent, value);
            break;
        case eExportedFirstErr:
            ExportedFirstErr(agent, value);
            break;
        }
        seen.firstErr = agent.m_firstErr;
        for (const sim::LogLine& line : this->Sim().Logs())
            seen.logs.push_back(line.text);
        for (const sim::CallRecord& record : this->Sim().Calls())
            if (record.name == call::KYJobClient::setPendingCause ||
                record.name == call::KYJobClient::setPendingCauseAndEvent)
                seen.events.push_back(record.args.back());
        return seen;
    }

    // What a case expects, the value shown as `shown`; `plain` is what the
    // same source left with a value that shows as it is (for the network
    // library's text, whose code location is its own).
    Expected Expect(Source source, const std::string& shown, const Seen& plain, const std::string& plainValue);

private:
    // The job as the agent has it when it asks the control agent for the
    // job id: the channel of a command-line backup; the control agent
    // refuses the create with `value` as its text.
    std::string ControlAgentReply(Agent& agent, const std::string& value)
    {
        sim::SetControlAgentStartAnswer(
            {KELBRANT_CREAT_FAILED, OraControlAgentCreateJob_t::c_kindMediaParameters, value, c_createRefusedCode});
        if constexpr (Kind::c_newer) {
            GiveControlAgentJob(agent, event, C::eJmBackup | C::eJmDataPhase, c_storedVhName, c_commandId);
            EXPECT_EQ(agent.JobObjectInitialize(0), 0);
            EXPECT_EQ(agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
            return agent.m_lastErr;
        } else {
            OlderJob(agent, OraAgentBase::c_roleBackup);
            agent.m_initArgs.appId = ctxtest::c_subclientId;
            agent.m_initArgs.instanceId = ctxtest::c_instanceId;
            agent.m_initArgs.appType = KY_APPTYPE_ORACLE;
            agent.m_initArgs.clientId = ctxtest::c_clientId;
            agent.m_commandID = new char[OraAgentBase::c_commandIdSize]();
            std::strcpy(agent.m_commandID, c_commandId);
            EXPECT_EQ(agent.JobObjectInitialize(0), 0);
            EXPECT_EQ(agent.GetJobIdFromControlProc("orcl", nullptr, nullptr, nullptr, nullptr, 0), -1);
            return agent.m_failureText;
        }
    }

    // A run started by RMAN without arguments submits its own job; the job
    // manager refuses it with `value` as its text. The newer agent submits a
    // backup, the older a third-party restore (its backup's refusal names no
    // text of the server's).
    void SubmitRefusal(Agent& agent, const std::string& value)
    {
        SeedArgumentlessRun(this->RegistryRoot(), false);
        RegistryStore::Write("Base", "sClientName", "cl1");
        RegistryStore::Write("Base", "sVarnhubHostName", c_storedVhName);
        sim::AppMgr().AddSubclient(c_commandLineSubclient, ctxtest::c_instanceId).Set("commandLine", "1");
        sim::JobRequests().SetRefusalText(value);
        if constexpr (Kind::c_newer) {
            this->GiveContext(agent, C::eJmBackup | C::eJmDataPhase, 0);
            C& ctx = *agent.m_context;
            ctx.SetVHName(c_storedVhName);
            ctx.SetClientName("cl1");
            ctx.SetClientHostName("cl1.example.com");
            ctx.SetSubclientId(0);
            ctx.SetFendralId(0);
            ctx.SetJobId(0);
            EXPECT_EQ(agent.JobObjectInitialize(0), 0);
            this->Sim().Fail(call::KYJobReq::submit, 0, c_refusalCode);
            EXPECT_EQ(agent.RecvArgsForCommandLine("orcl"), -1);
        } else {
            sim::AppMgr()
                .FindInstance(ctxtest::c_instanceId)
                ->Set("oracleHome", "/u01/home")
                .Set("connectUser", "/")
                .Set("oracleUser", "oracle");
            OlderJob(agent, OraAgentBase::c_roleRestore);
            agent.m_runStatus = 2;
            agent.m_initArgs.fdId = 2;
            std::strcpy(agent.m_clientName, "cl1");
            agent.m_initArgs.appId = static_cast<uint32_t>(c_commandLineSubclient);
            const std::string mediaFile = this->TempDir() + "/media.params";
            std::ofstream(mediaFile) << "[sp]\ngold\n";
            agent.m_dataPathOption.m_mediaParamFile = mediaFile;
            EXPECT_EQ(agent.JobObjectInitialize(0), 0);
            this->Sim().Fail(call::KYJobReq::submit, 0, c_refusalCode);
            EXPECT_EQ(agent.InitializeCLRestore(), -1);
        }
    }

    // The job's server refuses the attach: the network library's error text
    // names the server, here `value`.
    void NetworkError(Agent& agent, const std::string& value)
    {
        if constexpr (Kind::c_newer) {
            auto* context = new TestContext();
            ctxtest::DescribeJob(*context, event, C::eJmBackup);
            context->SetVHName(c_storedVhName);
            agent.m_context.reset(context);
            EXPECT_EQ(agent.JobObjectInitialize(0), 0);
            context->SetVHName(value);
        } else {
            OlderJob(agent, OraAgentBase::c_roleBackup);
            EXPECT_EQ(agent.JobObjectInitialize(0), 0);
            std::strcpy(agent.m_initArgs.serverName, value.c_str());
        }
        this->Sim().Fail(call::CKyNetwork::Attach_RemotePostMessage);
        EXPECT_EQ(agent.ConnectToVarnhub(0), -1);
    }

    // The registry's NLS_LANG is `value`, and the process refuses to take it.
    void EnvironmentValue(Agent& agent, const std::string& value)
    {
        RegistryStore::Write(c_defaultRegistrySection, c_nlsLang, value);
        sim::Environment().Refuse(c_nlsLang);
        if constexpr (Kind::c_newer) {
            auto* context = new TestContext();
            ctxtest::DescribeJob(*context, event, C::eJmBackup | C::eJmDataPhase);
            context->SetVHName(c_storedVhName);
            context->SetRegSectionName(c_defaultRegistrySection);
            context->AllocateOracleProp();
            OracleProp_t& prop = *context->GetOracleProp();
            prop.m_sid = "ORCL";
            prop.m_oracleHome = "/u01/db";
            prop.m_oraOSUser = "oracle";
            agent.m_context.reset(context);
            EXPECT_EQ(agent.JobObjectInitialize(0), 0);
            EnvEntries env;
            EXPECT_EQ(agent.FillUnixEnv(env.names, env.values, nullptr, nullptr, nullptr), -1);
        } else {
            OlderJob(agent, OraAgentBase::c_roleBackup);
            EXPECT_EQ(agent.JobObjectInitialize(0), 0);
            EnvEntries env;
            EXPECT_EQ(agent.FillUnixEnv(env.names, env.values, "ORCL", "/u01/db", "oracle"), -1);
        }
        RegistryStore::Delete(c_defaultRegistrySection, c_nlsLang);
    }

    // The executable records a first error through the exported entry, with
    // a line break in its format and `value` as its value.
    void ExportedFirstErr(Agent& agent, const std::string& value)
    {
        if constexpr (Kind::c_newer) {
            auto* context = new TestContext();
            ctxtest::DescribeJob(*context, event, C::eJmBackup);
            context->SetVHName(c_storedVhName);
            agent.m_context.reset(context);
        } else {
            OlderJob(agent, OraAgentBase::c_roleBackup);
        }
        EXPECT_EQ(agent.JobObjectInitialize(0), 0);
        EXPECT_EQ(agent.SetFirstErr("exe", true, "exported\n%s", value.c_str()), -1);
    }

    // The older agent's job as its command line leaves it.
    void OlderJob(TestLegacyAgent& agent, uint32_t role)
    {
        agent.SetEvent(&event);
        agent.m_backup = role;
        std::strcpy(agent.m_initArgs.serverName, c_storedVhName);
        agent.m_initArgs.fdId = 1;
        agent.m_initArgs.jobId = ctxtest::c_jobId;
        std::strcpy(agent.m_clientHostName, "cl1.example.com");
        std::strcpy(agent.m_ctrlHostName, "cl1.example.com");
    }

    std::string m_tempDir;
};

template <class Kind>
Expected ShownSourcesTest<Kind>::Expect(Source source, const std::string& shown, const Seen& plain,
                                        const std::string& plainValue)
{
    Expected e;
    switch (source) {
    case eControlAgentReply:
        // Kept apart from the first error, for the job's report; no event.
        if constexpr (Kind::c_newer) {
            e.kept = shown + " - Failed to submit Backup Job on Oracle instance[orcl] for client[cl1]. \n\t";
            e.log = e.kept;
        } else {
            e.kept = shown +
                     " - Failed to submit Backup Job on Oracle instance[orcl] for client[cl1]. \n\tPlease provide "
                     "valid media parameters";
            e.log = "Err msg " + shown + ". Error code: " + std::to_string(c_createRefusedCode) + " ";
        }
        break;
    case eSubmitRefusal:
        if constexpr (Kind::c_newer) {
            e.firstErr = "LastErr=[" + shown +
                         " - Failed to submit Backup Job on Oracle instance[orcl] for client[cl1]] fendralAppId=2:6.";
            e.log = e.firstErr;
        } else {
            // The server's text is logged; the first error names the request.
            e.firstErr = "request.submit() failed for Server=[vh.example.com] SourceClientName=[cl1] "
                         "SourceClientHostName=[cl1.example.com] DestClientName=[cl1] "
                         "DestClientHostName=[cl1.example.com] Instance=[DefaultInstanceName] "
                         "bkpSet=[defaultBackupSet] AppType=[22].";
            e.log = "Error code:[" + std::to_string(c_refusalCode) + "] Error msg:[" + shown + "]";
        }
        e.events = {e.firstErr};
        break;
    case eNetworkError: {
        // The library's text around the value is its own: the plain run's,
        // with the value in its shown form.
        std::string firstErr = plain.firstErr;
        const size_t at = firstErr.find(plainValue);
        EXPECT_NE(at, std::string::npos) << firstErr;
        if (at != std::string::npos)
            firstErr.replace(at, plainValue.size(), shown);
        e.firstErr = firstErr;
        e.log = firstErr;
        e.events = {firstErr};
        break;
    }
    case eEnvironmentValue:
        e.firstErr = "SETENVIRONMENTVARIABLE(NLS_LANG=" + shown + ") failed, lastError=" + std::to_string(EPERM) + ".";
        e.log = e.firstErr;
        e.events = {e.firstErr};
        break;
    case eExportedFirstErr:
        e.firstErr = c_exportedStart + shown + ".";
        e.log = e.firstErr;
        e.events = {e.firstErr};
        break;
    }
    return e;
}

TYPED_TEST_SUITE(ShownSourcesTest, BothAgents, AgentKindName);

TYPED_TEST(ShownSourcesTest, OutsideTextReachesLogsFirstErrorsAndEventsShown)
{
    for (const auto& source : c_sources) {
        const std::string plainValue = Value("-");
        const Seen plain = this->Run(source.source, plainValue);
        for (const Hostile& hostile : c_hostile) {
            SCOPED_TRACE(std::string(source.name) + ", " + hostile.name);
            const std::string raw = Value(hostile.raw);
            const Seen seen = this->Run(source.source, raw);
            const Expected expected = this->Expect(source.source, Value(hostile.shown), plain, plainValue);

            EXPECT_EQ(seen.kept, expected.kept);
            EXPECT_EQ(seen.firstErr, expected.firstErr);
            EXPECT_EQ(seen.events, expected.events);
            size_t lines = 0;
            for (const std::string& line : seen.logs) {
                lines += line == expected.log ? 1 : 0;
                EXPECT_EQ(line.find(raw), std::string::npos) << line;
            }
            EXPECT_GE(lines, 1u) << expected.log;
            for (const std::string& text : {seen.kept, seen.firstErr})
                EXPECT_EQ(text.find(raw), std::string::npos) << text;
            for (const std::string& text : seen.events)
                EXPECT_EQ(text.find(raw), std::string::npos) << text;
        }
    }
}

// Where each source's outside text is cut: the bytes its shown form may take
// in the fixed buffer that keeps it, beside the agent's own words. The
// control agent's refusal is kept apart, in the agent's failure text; the
// job manager's is kept in the newer agent's last error, which its first
// error quotes whole; an executable's first error is cut as a whole.
template <class Kind>
size_t RoomOfSource(Source source, const Expected& withEmptyValue)
{
    const size_t failureTextSize = Kind::c_newer ? static_cast<size_t>(OraAgentBase20::c_lastErrSize)
                                                 : static_cast<size_t>(OraAgentBase::c_failureTextSize);
    switch (source) {
    case eControlAgentReply:
        return failureTextSize - 1 - withEmptyValue.kept.size();
    case eSubmitRefusal:
        return failureTextSize - 1 - (withEmptyValue.firstErr.size() - std::strlen("LastErr=[] fendralAppId=2:6."));
    case eExportedFirstErr:
        return FirstError::c_textMax - (withEmptyValue.firstErr.size() - std::strlen("."));
    default:
        return 0;
    }
}

// Two texts that differ only past where they are cut never show the same: one
// that fills the room shows whole, one longer ends in the cut mark, which no
// whole text shows, and never inside an escape; the agent's own words around
// it stay whole. Checked in the failure text, the first error, the server's
// event and the log line.
TYPED_TEST(ShownSourcesTest, TextsThatDifferOnlyPastTheCutShowApart)
{
    const std::string cutMark = "\\...";
    for (const Source source : {eControlAgentReply, eSubmitRefusal, eExportedFirstErr}) {
        // The older agent logs the job manager's refusal whole and keeps none of it.
        if (!TypeParam::c_newer && source == eSubmitRefusal)
            continue;
        const Seen plain = this->Run(source, "-");
        const size_t room = RoomOfSource<TypeParam>(source, this->Expect(source, "", plain, "-"));
        ASSERT_GT(room, 8u);
        const std::string a(room, 'a');
        const shownapart::Pair pairs[] = {
            {"a plain byte past a full room", a, a, a + "b", a.substr(4) + cutMark},
            {"a byte past an escape that ends the room", a.substr(4) + "\n", a.substr(4) + "\\x0A", a.substr(4) + "\nb",
             a.substr(4) + cutMark},
            {"a byte past an escape the cut would split", a.substr(6) + "\nbb", a.substr(6) + "\\x0Abb",
             a.substr(6) + "\nbbb", a.substr(6) + cutMark},
            {"a byte past ASCII across the cut", a.substr(1), a.substr(1), a.substr(1) + "\xff", a.substr(4) + cutMark},
        };
        for (const auto& pair : pairs) {
            SCOPED_TRACE(std::string(c_sources[source].name) + ", " + pair.what);
            std::vector<std::string> shownApart;
            for (const auto& [raw, shown] :
                 {std::make_pair(pair.whole, pair.wholeShown), std::make_pair(pair.longer, pair.longerShown)}) {
                const Seen seen = this->Run(source, raw);
                const Expected expected = this->Expect(source, shown, plain, "-");
                EXPECT_EQ(seen.kept, expected.kept);
                EXPECT_EQ(seen.firstErr, expected.firstErr);
                EXPECT_EQ(seen.events, expected.events);
                // The older agent logs the control agent's refusal whole, apart from its failure text.
                if (TypeParam::c_newer || source != eControlAgentReply) {
                    size_t lines = 0;
                    for (const std::string& line : seen.logs)
                        lines += line == expected.log ? 1 : 0;
                    EXPECT_GE(lines, 1u) << expected.log;
                }
                shownApart.push_back(seen.kept + "|" + seen.firstErr);
            }
            EXPECT_NE(shownApart[0], shownApart[1]);
        }
    }
}

}  // namespace
