// The connection a RAC backup's command id is queried with, as each agent
// reads it from the environment RMAN started it with. Every line of the
// input is "key=value" and sets one variable (a key not given leaves it
// unset): home (ORACLE_HOME), sid (ORACLE_SID), user (LOGNAME, read by the
// older agent only), db (the RAC database's name). Whatever they hold, an
// agent queries the session exactly when the home and the SID are set, not
// empty and fit what it reads, the home one absolute folder with no control
// byte and the SID and the user plain names (or its tools' environment is
// not filled), with all three as given and a user that fits its bound (the
// older agent's LOGNAME as given when it fits); otherwise it keeps no id.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FuzzAgents.h"
#include "FuzzContext.h"
#include "FuzzSupport.h"
#include "agentshared/AgentWords.h"
#include "appmgr/KYAppType.h"
#include "sim/Simulation.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 8 * 1024;
const size_t c_maxLines = 8;
const int64_t c_instanceId = 7;
const char* const c_givenName = "racdb";
const char* const c_clientHost = "cl1.example.com";
// How far the agents read each value, the terminator included.
const size_t c_valueRoom = agentword::c_valueBufferSize;
const size_t c_newerHomeRoom = 1024;

const char* const c_variables[][2] = {
    {"home", "ORACLE_HOME"}, {"sid", "ORACLE_SID"}, {"user", "LOGNAME"}, {"db", "KYOraRacDBName"}};
// Values that would take the id from elsewhere and never reach the read.
const char* const c_cleared[] = {"KY_COMMAND_ID", "-mhn", "-hn"};

typedef std::map<std::string, std::string> Values;

// A value the agent reads into a buffer of `room` bytes: set, not empty, fits.
bool Read(const Values& values, const char* key, size_t room)
{
    const auto found = values.find(key);
    return found != values.end() && !found->second.empty() && found->second.size() < room;
}

// The session query's connection, when one was opened: home, SID, OS user.
bool Queried(std::vector<std::string>& args)
{
    const std::vector<sim::CallRecord> calls = sim::Simulation::Get().CallsTo(sim::call::OraInfoBase::Initialize0);
    Check(calls.size() <= 1);
    if (calls.empty())
        return false;
    args = calls[0].args;
    Check(args.size() == 3);
    return true;
}

void CheckNewer(const Values& values)
{
    fuzz::ResetSimulation();
    fuzz::Agent agent;
    auto* context = new fuzz::FuzzContext();
    context->SetAppType(KY_APPTYPE_ORACLE_RAC);
    context->SetJobMode(OraBaseContext::eJmBackup | OraBaseContext::eJmDataPhase);
    context->SetInstanceId(c_instanceId);
    agent.m_context.reset(context);
    const int rc = agent.GetCommandId(c_givenName);
    const size_t room = fuzz::Agent::c_commandIdSize;
    Check(agent.m_commandId && strnlen(agent.m_commandId, room) < room);
    std::vector<std::string> args;
    const bool queried = Queried(args);
    // The effective user's name is a plain name.
    Check(queried == (Read(values, "home", c_newerHomeRoom) && fuzz::IsOneFolder(values.at("home")) &&
                      Read(values, "sid", c_valueRoom) && fuzz::IsPlainName(values.at("sid"))));
    if (!queried) {
        Check(rc == -1 && agent.m_commandId[0] == '\0');
        return;
    }
    Check(args[0] == values.at("home") && args[1] == values.at("sid"));
    Check(!args[2].empty() && args[2].size() < c_valueRoom);
}

void CheckOlder(const Values& values)
{
    fuzz::ResetSimulation();
    EvEvent event;
    fuzz::LegacyAgent agent;
    agent.SetEvent(&event);
    agent.m_backup = fuzz::LegacyAgent::c_roleBackup;
    agent.m_initArgs.appType = KY_APPTYPE_ORACLE_RAC;
    agent.m_initArgs.instanceId = c_instanceId;
    std::snprintf(agent.m_clientHostName, sizeof agent.m_clientHostName, "%s", c_clientHost);
    const int rc = agent.GetCommandId(c_givenName);
    const size_t room = fuzz::LegacyAgent::c_commandIdSize;
    Check(agent.m_commandID && strnlen(agent.m_commandID, room) < room);
    std::vector<std::string> args;
    const bool queried = Queried(args);
    const bool homeAndSid = Read(values, "home", c_valueRoom) && fuzz::IsOneFolder(values.at("home")) &&
                            Read(values, "sid", c_valueRoom) && fuzz::IsPlainName(values.at("sid"));
    // Without a LOGNAME the user is looked up elsewhere, which may fail.
    Check(!queried || homeAndSid);
    if (Read(values, "user", c_valueRoom))
        Check(queried == (homeAndSid && fuzz::IsPlainName(values.at("user"))));
    if (!queried) {
        Check(rc == -1 && agent.m_commandID[0] == '\0');
        agent.Finalize(false);
        return;
    }
    Check(args[0] == values.at("home") && args[1] == values.at("sid"));
    Check(!args[2].empty() && args[2].size() < c_valueRoom);
    if (Read(values, "user", c_valueRoom))
        Check(args[2] == values.at("user"));
    agent.Finalize(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareOnce([] { return fuzz::PrepareAgentClient(); });
    if (size > c_maxInput)
        return 0;
    Values values = fuzz::KeyValues(fuzz::Lines(data, size, c_maxLines));
    for (const char* name : c_cleared)
        ::unsetenv(name);
    for (const auto& variable : c_variables) {
        const auto found = values.find(variable[0]);
        // A NUL ends the value the environment holds.
        if (found != values.end())
            found->second = found->second.substr(0, found->second.find('\0'));
        if (found != values.end())
            ::setenv(variable[1], found->second.c_str(), 1);
        else
            ::unsetenv(variable[1]);
    }
    CheckNewer(values);
    CheckOlder(values);
    return 0;
}
