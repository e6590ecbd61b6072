// The control host both agents' start-up takes from their command line: the
// word after "-mhn" or "-hn" (the newer agent) or after "-hn" (the older).
// The input is the job's words, one per line, after the words of a backup
// the simulated server knows; each agent starts up on them. Whatever they
// hold, neither reads a word past the line, and the control host an agent
// keeps is one the line gave after such a word, or its fallback: the local
// host for the newer agent (in mangled form either way), the client's host for
// the older, whose fixed member stays a terminated text within its size.
// Every word of the line names a client the server knows.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzAgents.h"
#include "FuzzContext.h"
#include "FuzzSupport.h"
#include "agentshared/AgentWords.h"
#include "event/EvEvent.h"
#include "info/HostNames.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 4096;
const size_t c_maxWords = 48;
const char* const c_unset = "(unset)";
const char* const c_clientName = "cl1";
const char* const c_clientHost = "cl1.example.com";
const uint64_t c_clientId = 1;
const char* const c_hostSuffix = ".example.com";
const char* const c_jobWords[] = {"BACKUP", "-vh", "vh.given", "-j", "77", "-a", "1:5", "-cn", "cl1"};
const long long c_jobId = 77;
const long c_subclientId = 5;

// The agent's words: the program name, the backup's words, then the input's.
class JobLine {
public:
    JobLine(const uint8_t* data, size_t size) : m_words{"agent"}
    {
        m_words.insert(m_words.end(), std::begin(c_jobWords), std::end(c_jobWords));
        for (const std::string& line : fuzz::Lines(data, size, c_maxWords))
            m_words.push_back(line.c_str());  // cut at a NUL, as a real argument is
        for (auto& word : m_words)
            m_argv.push_back(&word[0]);
        m_argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(m_words.size()); }
    char** argv() { return m_argv.data(); }
    const std::vector<std::string>& Words() const { return m_words; }

    // Whether `value` stands in the line right after one of the host words.
    bool FollowsHostWord(const std::string& value, bool mainHostWordToo) const
    {
        for (size_t i = 1; i < m_words.size(); ++i)
            if (m_words[i] == value && (m_words[i - 1] == agentword::c_hostWord ||
                                        (mainHostWordToo && m_words[i - 1] == agentword::c_mainHostWord)))
                return true;
        return false;
    }

private:
    std::vector<std::string> m_words;
    std::vector<char*> m_argv;
};

void CheckNewer(JobLine& line)
{
    fuzz::Agent agent;
    auto* context = new fuzz::FuzzContext();
    context->SetJobId(c_jobId);
    context->SetSubclientId(c_subclientId);
    context->SetFendralId(1);
    context->SetAppType(KY_APPTYPE_ORACLE);
    context->SetJobMode(OraBaseContext::eJmBackup | OraBaseContext::eJmDataPhase);
    context->SetCtrlClientName(c_unset);
    agent.m_context.reset(context);
    agent.Initialize1(line.argc(), line.argv(), nullptr, "oraagent", 1, eContextInitBasic, nullptr, false, 0, 0);
    const std::string kept = agent.m_context->GetCtrlClientName();
    if (kept == c_unset)
        return;  // start-up ended before it looked for the host
    bool given = kept == ConvertCtrlClientToMangledName(std::string(), nullptr);
    for (const std::string& word : line.Words())
        given = given || (kept == ConvertCtrlClientToMangledName(word, nullptr) && line.FollowsHostWord(word, true));
    Check(given);
}

void CheckOlder(JobLine& line)
{
    EvEvent event;
    fuzz::LegacyAgent agent;
    const int started = agent.Initialize1(line.argc(), line.argv(), &event, "oraagent", 1, nullptr, false, 0, 0);
    const size_t size = sizeof(agent.m_ctrlHostName);
    Check(strnlen(agent.m_ctrlHostName, size) < size);
    const std::string kept = agent.m_ctrlHostName;
    // Only a start-up that failed before or at the host leaves none of its own.
    Check(kept == agent.m_clientHostName || line.FollowsHostWord(kept, false) || (kept.empty() && started != 0));
    agent.Finalize(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareOnce([] {
        fuzz::PrepareAgentFolders();
        return RegistryStore::Write("Base", "sVarnhubHostName", "vh.example.com") &&
               RegistryStore::Write("Base", "sClientName", c_clientName);
    });
    if (size > c_maxInput)
        return 0;
    fuzz::ResetSimulation();
    sim::AppMgr().AddClient(c_clientId, c_clientName, c_clientHost);
    JobLine line(data, size);
    // Every word names a client the server knows, so that each has a mangled
    // form of its own and the one the newer agent kept tells which word it took.
    uint64_t id = c_clientId;
    for (const std::string& word : line.Words())
        if (!word.empty() && !sim::AppMgr().FindClientByName(word))
            sim::AppMgr().AddClient(++id, word, word + c_hostSuffix);
    CheckNewer(line);
    CheckOlder(line);
    return 0;
}
