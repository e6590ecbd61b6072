// Lines the library composes for another process either are refused before
// they are built or come back, when split with CommandLineToArgv, as exactly
// the values they were made from; and they split the same under a splitter
// that knows double quotes only (no escapes), so that they mean the same
// under any splitter that honours double quotes. A value holding a double
// quote or a backslash is always refused:
// - the composer itself, on lines of quoted and plain values;
// - the start requests of both agents to the control agent, backup and
//   restore: either no start request goes out, or the control agent reads
//   each option once, with the value the agent was given;
// - the client command line, whose job-manager token stands unquoted.
// The input holds the values, separated by NUL bytes: instance name, token
// file, media-parameters file, source client, destination client, Varnhub
// server name, job-manager token.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <boost/make_shared.hpp>

#include "FuzzContext.h"
#include "FuzzSupport.h"
#include "agent/OraAgentBase20.h"
#include "agentshared/AgentWords.h"
#include "agentshared/ControlAgentLink.h"
#include "common/ArgumentLine.h"
#include "context/OraBaseContext.h"
#include "event/EvEvent.h"
#include "legacy/OraAgentBase.h"
#include "net/standin/ControlAgentPeer.h"
#include "sim/CallNames.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"
#include "util/CommandLineToArgv.h"
#include "util/standin/KyVirtualClock.h"

namespace {

enum Field { eInstance, eTokenFile, eMediaFile, eSource, eDestination, eServer, eJobToken, eFieldCount };

const char* const c_defaults[eFieldCount] = {"orcl", "", "", "src", "dst", "vh.example.com", ""};
const char* const c_commandId = "ORCL_DATA_4711";
const char* const c_controlClient = "ctl";
const char* const c_controlHost = "ctl.example.com";
const uint64_t c_controlClientId = 2;
const long long c_fendralId = 2;
const long long c_subclientId = 5;
const long long c_instanceId = 7;
const long long c_jobId = 900;

typedef std::multimap<std::string, std::string> Options;

class FuzzAgent : public OraAgentBase20 {
public:
    int Run() override { return 0; }
};

class FuzzLegacyAgent : public OraAgentBase {
public:
    int Run() override { return 0; }
    using OraAgentBase::SetEvent;
};

std::vector<std::string> Split(const std::string& line, const char* separators)
{
    int count = 0;
    char** words = CommandLineToArgv(line.c_str(), &count, separators);
    if (!words)
        std::abort();
    std::vector<std::string> out(words, words + count);
    std::free(words);
    return out;
}

// The plainest splitter that honours double quotes: blanks and tabs end a
// word, a double quote opens or closes a quoted part (and starts a word, so
// "" is an empty word), and nothing is an escape.
std::vector<std::string> SplitAtQuotesOnly(const std::string& line)
{
    std::vector<std::string> out;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                out.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        out.push_back(word);
    return out;
}

bool HoldsQuoteOrBackslash(const std::string& value) { return value.find_first_of("\"\\") != std::string::npos; }

bool AnyHoldsQuoteOrBackslash(std::initializer_list<std::string> values)
{
    for (const std::string& value : values)
        if (HoldsQuoteOrBackslash(value))
            return true;
    return false;
}

// The composer alone: every value it accepts, quoted or (when it may be)
// plain, behind an option word of its own.
void CheckComposer(const std::vector<std::string>& values)
{
    std::string line;
    std::vector<std::string> expected;
    for (size_t i = 0; i < values.size(); ++i) {
        const bool plain = ArgumentLine::IsPlainWord(values[i]);
        const bool quotable = ArgumentLine::IsQuotable(values[i]);
        if ((plain && !quotable) || (quotable && HoldsQuoteOrBackslash(values[i])))
            std::abort();
        if (!quotable)
            continue;
        const std::string option = "-o" + std::to_string(i);
        line += (i % 2 ? "  " : " ") + option + " " + (plain ? values[i] : ArgumentLine::Quoted(values[i]));
        expected.push_back(option);
        expected.push_back(values[i]);
        const std::string quoted = ArgumentLine::Quoted(values[i]);
        if (Split(quoted, " \t") != std::vector<std::string>{values[i]} ||
            SplitAtQuotesOnly(quoted) != std::vector<std::string>{values[i]})
            std::abort();
    }
    if (Split(line, " ") != expected || Split(line, " \t") != expected || SplitAtQuotesOnly(line) != expected)
        std::abort();
}

// The start line the last start request carried; false when none went out.
bool StartLine(std::string& line)
{
    const auto starts = sim::Simulation::Get().CallsTo(sim::call::CKyNetwork::Attach_RemoteCommand);
    if (starts.empty())
        return false;
    line = starts.back().args.at(2);
    return true;
}

// Each of `expected` stands once in the line with its value; options the
// line may carry beside them (flags, numbers) are not looked at, but no
// option may stand twice.
void CheckOptions(const std::string& line, const Options& expected)
{
    if (SplitAtQuotesOnly(line) != controlpeer::ReadStartLineWords(line))
        std::abort();
    const Options read = controlpeer::ReadStartLineOptions(line);
    for (const auto& option : read)
        if (read.count(option.first) != 1)
            std::abort();
    for (const auto& option : expected) {
        const auto found = read.find(option.first);
        if (found == read.end() || found->second != option.second)
            std::abort();
    }
}

void Reset()
{
    fuzz::ResetSimulation();
    sim::AppMgr().AddClient(c_controlClientId, c_controlClient, c_controlHost);
    sim::Simulation::Get().FailIfReached(sim::call::CKyNetwork::Attach_RemoteCommand);
}

void RemoveLockFiles()
{
    const std::string temp = fuzz::TempDir() + "/temp/";
    std::remove((temp + c_commandId).c_str());
    std::remove((temp + "KY_COMMANDID_" + c_commandId).c_str());
}

// Whether the agent must refuse the values: one of those its line would
// carry holds a quote or a backslash.
bool Refused(std::initializer_list<std::string> always, std::initializer_list<std::string> restoreOnly, bool restore)
{
    return AnyHoldsQuoteOrBackslash(always) || (restore && AnyHoldsQuoteOrBackslash(restoreOnly));
}

// Asks the agent for the job id as a restore or a backup does, the
// destination client cut to its field, and takes back the lock files.
template <class Agent>
void AskForJobId(Agent& agent, const std::vector<std::string>& v, bool restore,
                 char (&destination)[ControlAgentLink::c_clientFieldSize])
{
    std::snprintf(destination, sizeof(destination), "%s", v[eDestination].c_str());
    if (restore)
        agent.GetJobIdFromControlProc(c_commandId, v[eSource].c_str(), destination, v[eInstance].c_str(), "set",
                                      KY_APPTYPE_ORACLE);
    else
        agent.GetJobIdFromControlProc(v[eInstance].c_str(), nullptr, nullptr, nullptr, nullptr, 0);
    RemoveLockFiles();
}

// The media file's word, and a restore's clients and instance.
void ExpectMediaAndRestoreWords(Options& expected, const std::vector<std::string>& v, const char* destination,
                                bool restore)
{
    if (!v[eMediaFile].empty())
        expected.emplace("-kyorasbtparams", v[eMediaFile]);
    if (restore) {
        expected.emplace("-scname", v[eSource]);
        expected.emplace("-dcname", destination);
        expected.emplace("-iname", v[eInstance].empty() ? std::string(c_commandId) : v[eInstance]);
    }
}

void CheckAgent(const std::vector<std::string>& v, bool restore)
{
    Reset();
    EvEvent event;
    FuzzAgent agent;
    boost::shared_ptr<fuzz::FuzzContext> context = boost::make_shared<fuzz::FuzzContext>();
    context->SetJobMode(restore ? OraBaseContext::eJmRestore
                                : OraBaseContext::eJmBackup | OraBaseContext::eJmDataPhase);
    context->SetAppType(KY_APPTYPE_ORACLE);
    context->SetFendralId(c_fendralId);
    context->SetSubclientId(c_subclientId);
    context->SetInstanceId(c_instanceId);
    context->SetVHName(v[eServer]);
    context->SetCtrlClientName(c_controlHost);
    agent.m_context = context;
    agent.m_commandId = new char[OraAgentBase20::c_commandIdSize]();
    std::snprintf(agent.m_commandId, OraAgentBase20::c_commandIdSize, "%s", c_commandId);
    agent.m_dataPath.m_mediaParamFile = v[eMediaFile];
    char destination[ControlAgentLink::c_clientFieldSize] = {};
    AskForJobId(agent, v, restore, destination);

    const std::string tokenFile =
        v[eTokenFile].size() < agentword::c_tokenFileBufferSize ? v[eTokenFile] : std::string();
    std::string line;
    if (!StartLine(line)) {
        if (Refused({v[eServer], tokenFile, v[eMediaFile]}, {v[eSource], destination, v[eInstance]}, restore) &&
            !agent.m_firstErr[0])
            std::abort();
        return;
    }
    if (Refused({v[eServer], tokenFile, v[eMediaFile]}, {v[eSource], destination, v[eInstance]}, restore))
        std::abort();
    Options expected{{"-cmid", c_commandId}, {"-vh", v[eServer]}};
    if (!tokenFile.empty())
        expected.emplace("-tf", v[eTokenFile]);
    ExpectMediaAndRestoreWords(expected, v, destination, restore);
    CheckOptions(line, expected);
}

void CheckLegacyAgent(const std::vector<std::string>& v, bool restore)
{
    Reset();
    EvEvent event;
    FuzzLegacyAgent agent;
    agent.SetEvent(&event);
    agent.m_backup = restore ? OraAgentBase::c_roleRestore : OraAgentBase::c_roleBackup;
    std::snprintf(agent.m_initArgs.serverName, sizeof(agent.m_initArgs.serverName), "%s", v[eServer].c_str());
    agent.m_initArgs.fdId = c_fendralId;
    agent.m_initArgs.appId = c_subclientId;
    agent.m_initArgs.instanceId = c_instanceId;
    agent.m_initArgs.appType = KY_APPTYPE_ORACLE;
    std::snprintf(agent.m_ctrlHostName, sizeof(agent.m_ctrlHostName), "%s", c_controlHost);
    std::snprintf(agent.m_clientHostName, sizeof(agent.m_clientHostName), "%s", c_controlHost);
    agent.m_commandID = new char[OraAgentBase::c_commandIdSize]();
    std::snprintf(agent.m_commandID, OraAgentBase::c_commandIdSize, "%s", c_commandId);
    agent.m_dataPathOption.m_mediaParamFile = v[eMediaFile];
    char destination[ControlAgentLink::c_clientFieldSize] = {};
    AskForJobId(agent, v, restore, destination);
    agent.Finalize(false);

    std::string line;
    const bool refused =
        Refused({agent.m_initArgs.serverName, v[eMediaFile]}, {v[eSource], destination, v[eInstance]}, restore);
    if (!StartLine(line)) {
        if (refused && !agent.m_firstErr[0])
            std::abort();
        return;
    }
    if (refused)
        std::abort();
    // The server name is cut to its field, as the agent holds it.
    Options expected{{"-cmid", c_commandId}, {"-vh", agent.m_initArgs.serverName}};
    ExpectMediaAndRestoreWords(expected, v, destination, restore);
    CheckOptions(line, expected);
}

// The words of the client command line for a token; false when no line is built.
bool ClientCommandLine(const std::string& token, std::vector<std::string>& words)
{
    Reset();
    fuzz::FuzzContext context;
    context.SetJobMode(OraBaseContext::eJmBackup | OraBaseContext::eJmDataPhase);
    context.SetJobId(c_jobId);
    if (!context.SetJMToken(token) || context.FillCommandLineArgs().IsError())
        return false;
    if (HoldsQuoteOrBackslash(token))
        std::abort();
    int count = 0;
    char** split = context.CommandLineToArgv(count);
    if (!split)
        std::abort();
    words.assign(split, split + count);
    std::free(split);
    if (SplitAtQuotesOnly(context.GetClientCommandLine()) != words)
        std::abort();
    return true;
}

// The line with a token reads as the line without one, with "-jt" and the
// token after the job id.
void CheckClientCommandLine(const std::string& token)
{
    std::vector<std::string> withToken;
    if (token.empty() || !ClientCommandLine(token, withToken))
        return;
    std::vector<std::string> expected;
    if (!ClientCommandLine(std::string(), expected))
        std::abort();
    size_t job = 0;
    while (job < expected.size() && expected[job] != "-j")
        ++job;
    if (job + 1 >= expected.size())
        std::abort();
    expected.insert(expected.begin() + job + 2, {"-jt", token});
    if (withToken != expected)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = [] {
        const std::string temp = fuzz::TempDir() + "/temp/";
        mkdir(temp.c_str(), 0700);
        setenv("ORA_TEMP_DIR", temp.c_str(), 1);
        setenv("ORA_HOME_DIR", (fuzz::TempDir() + "/home").c_str(), 1);
        setenv("ORA_SYSTEM_TEMP_DIR", fuzz::TempDir().c_str(), 1);
        setenv("ORA_REGISTRY_ROOT", fuzz::TempDir().c_str(), 1);
        unsetenv("SelectiveOnlineFull");
        KyVirtualClock::Enable();
        return true;
    }();
    (void)prepared;

    std::vector<std::string> values;
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; values.size() < eFieldCount;) {
        const size_t end = input.find('\0', start);
        values.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const bool given = !values.empty();
    for (size_t i = values.size(); i < eFieldCount; ++i)
        values.push_back(c_defaults[i]);
    if (!given)
        return 0;

    CheckComposer(values);
    if (values[eTokenFile].empty())
        unsetenv(agentword::c_tokenFileVariable);
    else
        setenv(agentword::c_tokenFileVariable, values[eTokenFile].c_str(), 1);
    for (const bool restore : {false, true}) {
        CheckAgent(values, restore);
        CheckLegacyAgent(values, restore);
    }
    CheckClientCommandLine(values[eJobToken]);
    return 0;
}
