// The newer agent's RAC connection from the server: the RAC database's node
// list, of which the local client's node gives the Oracle home, SID, OS user,
// TNS_ADMIN and connect string (OraAgentBase20::InitParameters), and the
// control client, the first listed node up to the local one whose client the
// server knows. The local client is "cl1" (id 1), on the server unless the
// options say not; clients 2 and 3 are known too. The input's first line
// holds options ('u' the local client is unknown to the server; 'x' the
// values go into the context, else to the caller; 'c' the context names a
// control client already; 'W' the database uses a wallet, 'w' its wallet
// setting is missing; 'q' the values are taken as a RAC backup's command-id
// query takes them; a digit arms a fault on a call of the read). Every
// further line is one node, "client|home|name|osUser|user|password|service|tns"
// (a password is given plain and stored enciphered; one starting with '~' is
// the stored form itself). Whatever they hold:
// - the read fails exactly when the local client, the node list or the
//   wallet setting cannot be read, or the local node's password cannot be
//   deciphered; a fault on a call it reached fails it;
// - on success, each value is the local node's as the server holds it (none
//   when no node is the local client's; a TNS_ADMIN put into the process
//   only when it is one absolute folder with no control byte, which the
//   process's tools inherit), the connect string is the node's
//   user "/" password ["@" service], or "/" alone for the user "/" or no
//   password without a wallet; a caller's texts are left as they were when
//   it fails;
// - the query connects with the server's home and the environment's SID, or
//   the environment's home when the read fails;
// - nothing logged or recorded depends on a password.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzAgents.h"
#include "FuzzContext.h"
#include "FuzzSupport.h"
#include "agentshared/OraConnectString.h"
#include "appmgr/KYAppType.h"
#include "appmgr/OracleRacInstanceInfo.h"
#include "common/OracleProp_t.h"
#include "info/standin/HostNameMangling.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"
#include "tav/standin/PasswordCodec.h"

namespace {

using fuzz::Check;

const size_t c_maxInput = 8 * 1024;
const size_t c_maxLines = 9;
const int64_t c_racInstanceId = 70;
const uint64_t c_localClientId = 1;
const uint64_t c_knownClients = 3;
const char* const c_localClient = "cl1";
const char* const c_presetControl = "preset*control";
const char* const c_presetTns = "/preset/tns";
const char* const c_keptHome = "/kept/home";
const char* const c_keptConnect = "kept/connect";
const char* const c_envHome = "/env/home";
const char* const c_envSid = "ENVSID";
const char* const c_tnsVariable = "TNS_ADMIN";
const char c_fieldSeparator = '|';
const char c_storedMark = '~';
const size_t c_mostDigits = 18;

enum Field { eClient, eHome, eName, eOsUser, eUser, ePassword, eService, eTns, eFieldCount };

const sim::CallName* const c_faults[] = {
    &sim::call::OracleRacInstance::getRacInstanceList,
    &sim::call::KYClient::lookup,
    &sim::call::KYClient::getClientId,
    &sim::call::KYClient::getNetworkHostnameMangled,
    &sim::call::OracleInstance::getWalletAuthentication,
    &sim::call::DecryptThePassword,
};
const size_t c_faultCount = sizeof(c_faults) / sizeof(c_faults[0]);

struct Node {
    uint64_t client = 0;
    std::string fields[eFieldCount];
    bool storedGiven = false;
};

struct Options {
    bool localUnknown = false;
    bool intoContext = false;
    bool presetControl = false;
    bool wallet = false;
    bool walletMissing = false;
    bool query = false;
    const sim::CallName* fault = nullptr;
};

// What one read left, and every text the simulation kept.
struct Run {
    int rc = 0;
    std::string home;
    std::string sid;
    std::string osUser;
    std::string connect;
    std::string tns;
    std::string control;
    uint64_t clientId = 0;
    std::string trace;
};

// A node's client id: its decimal digits, 0 for anything else.
uint64_t Number(const std::string& text)
{
    if (text.empty() || text.size() > c_mostDigits)
        return 0;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

// A known client's mangled host name, as the server lays it out.
std::string Mangled(uint64_t id)
{
    const sim::SimClient defaults;
    const std::string name = "cl" + std::to_string(id);
    return MangleHostName(name, name + ".example.com", defaults.port, defaults.secondPort);
}

Node ReadNode(const std::string& line)
{
    Node node;
    size_t start = 0;
    for (int field = 0; field < eFieldCount; ++field) {
        const size_t end = line.find(c_fieldSeparator, start);
        node.fields[field] = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    node.client = Number(node.fields[eClient]);
    node.storedGiven = !node.fields[ePassword].empty() && node.fields[ePassword][0] == c_storedMark;
    return node;
}

std::string StoredForm(const Node& node)
{
    const std::string& given = node.fields[ePassword];
    if (node.storedGiven)
        return given.substr(1);
    return given.empty() ? std::string() : PasswordCodec::Encipher(given);
}

// As the server's copies hand a text out: up to its first NUL.
std::string CText(const std::string& text) { return text.c_str(); }

void LayOutServer(const Options& o, const std::vector<Node>& nodes)
{
    fuzz::ResetSimulation();
    for (uint64_t id = 1; id <= c_knownClients; ++id) {
        if (id == c_localClientId && o.localUnknown)
            continue;
        const std::string name = "cl" + std::to_string(id);
        sim::AppMgr().AddClient(id, name, name + ".example.com");
    }
    sim::SimInstance& database =
        sim::AppMgr().AddInstance(c_racInstanceId, c_localClientId, KY_APPTYPE_ORACLE_RAC, "RACDB");
    if (!o.walletMissing)
        database.Set("walletAuthentication", o.wallet ? "1" : "0");
    for (const Node& node : nodes) {
        OracleRacInstanceInfo info;
        info.m_instanceId = static_cast<uint64_t>(c_racInstanceId) * 10 + database.racNodes.size();
        info.m_clientId = node.client;
        info.m_oracleHome = node.fields[eHome];
        info.m_instanceName = node.fields[eName];
        info.m_oraOSUser = node.fields[eOsUser];
        info.m_connectUser = node.fields[eUser];
        info.m_connectPassword = StoredForm(node);
        info.m_connectService = node.fields[eService];
        info.m_tnsAdmin = node.fields[eTns];
        database.AddRacNode(info);
    }
    if (o.fault)
        sim::Simulation::Get().FailIfReached(*o.fault);
}

fuzz::FuzzContext* NewContext(const Options& o)
{
    auto* context = new fuzz::FuzzContext();
    context->SetAppType(KY_APPTYPE_ORACLE_RAC);
    context->SetJobMode(OraBaseContext::eJmBackup | OraBaseContext::eJmDataPhase);
    context->SetInstanceId(c_racInstanceId);
    // Known already: no program of a home is run for it.
    context->SetOraBaseEnv("/u01/base");
    if (o.presetControl)
        context->SetCtrlClientName(c_presetControl);
    context->GetOracleProp()->m_tnsAdmin = c_presetTns;
    return context;
}

std::string Trace()
{
    std::string trace;
    const sim::Simulation& sim = sim::Simulation::Get();
    for (const sim::LogLine& line : sim.Logs())
        trace += line.tag + "|" + line.text + "\n";
    for (const sim::CallRecord& call : sim.Calls())
        trace += call.ToString() + "\n";
    return trace;
}

Run ReadOnce(const Options& o, const std::vector<Node>& nodes)
{
    LayOutServer(o, nodes);
    ::unsetenv(c_tnsVariable);
    Run run;
    fuzz::Agent agent;
    fuzz::FuzzContext* context = NewContext(o);
    agent.m_context.reset(context);
    if (o.intoContext) {
        run.rc = agent.InitParameters();
        const OracleProp_t& prop = *context->GetOracleProp();
        run.home = prop.m_oracleHome;
        run.sid = prop.m_sid;
        run.osUser = prop.m_oraOSUser;
        run.connect = prop.m_connectUser.str();
        run.tns = prop.m_tnsAdmin;
        run.clientId = context->GetClientId();
    } else {
        run.home = c_keptHome;
        run.connect = c_keptConnect;
        run.rc = agent.InitParameters(false, static_cast<uint32_t>(c_racInstanceId), &run.home, &run.connect);
        const char* tns = std::getenv(c_tnsVariable);
        run.tns = tns ? tns : "";
    }
    run.control = context->GetCtrlClientName();
    run.trace = Trace();
    return run;
}

// The query's connection: the home and the SID it opened the session with.
void CheckQuery(const Options& o, const std::vector<Node>& nodes, bool read, const std::string& serverHome,
                const std::string& serverTns)
{
    LayOutServer(o, nodes);
    for (const char* name : {"KY_COMMAND_ID", "-mhn", "-hn", "KYOraRacDBName"})
        ::unsetenv(name);
    ::setenv("ORACLE_HOME", c_envHome, 1);
    ::setenv("ORACLE_SID", c_envSid, 1);
    fuzz::Agent agent;
    agent.m_context.reset(NewContext(o));
    agent.GetCommandId("racdb");
    const std::vector<sim::CallRecord> calls = sim::Simulation::Get().CallsTo(sim::call::OraInfoBase::Initialize0);
    const bool faulted = o.fault && sim::Simulation::Get().Count(*o.fault) > 0;
    // A home, or a TNS_ADMIN given, that is no absolute folder fails the
    // fill, which ends the query before the library is handed it.
    const std::string home = read ? serverHome : std::string(c_envHome);
    const bool serverRefused = !fuzz::IsOneFolder(serverHome) || (!serverTns.empty() && !fuzz::IsOneFolder(serverTns));
    if (!faulted && (!fuzz::IsOneFolder(home) || (read && serverRefused))) {
        Check(calls.empty());
        return;
    }
    if (calls.empty()) {
        Check(serverRefused);
        return;
    }
    Check(calls.size() == 1 && calls[0].args.size() == 3);
    Check(calls[0].args[1] == c_envSid);
    if (faulted)
        Check(calls[0].args[0] == serverHome || calls[0].args[0] == c_envHome);
    else
        Check(calls[0].args[0] == home);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareOnce([] {
        fuzz::PrepareAgentFolders();
        return RegistryStore::Write("Base", "sClientName", c_localClient) &&
               RegistryStore::Write("Base", "sPasswordKey", "fuzz-key");
    });
    if (size > c_maxInput)
        return 0;
    const std::vector<std::string> lines = fuzz::Lines(data, size, c_maxLines);
    Options o;
    if (!lines.empty())
        for (const char c : lines[0]) {
            o.localUnknown = o.localUnknown || c == 'u';
            o.intoContext = o.intoContext || c == 'x';
            o.presetControl = o.presetControl || c == 'c';
            o.wallet = o.wallet || c == 'W';
            o.walletMissing = o.walletMissing || c == 'w';
            o.query = o.query || c == 'q';
            if (c >= '0' && static_cast<size_t>(c - '0') < c_faultCount)
                o.fault = c_faults[c - '0'];
        }
    std::vector<Node> nodes;
    for (size_t i = 1; i < lines.size(); ++i)
        nodes.push_back(ReadNode(lines[i]));

    // The model: the local node, the control client and the read's answer.
    const Node* local = nullptr;
    std::string control = o.presetControl ? c_presetControl : "";
    if (!o.localUnknown)
        for (const Node& node : nodes) {
            const bool known = node.client >= 1 && node.client <= c_knownClients;
            if (control.empty() && known)
                control = Mangled(node.client);
            if (node.client == c_localClientId) {
                local = &node;
                break;
            }
        }
    const std::string stored = local ? CText(StoredForm(*local)) : std::string();
    std::string plain;
    const bool decipherable =
        stored.empty() || (stored.size() < OraConnectString::c_passwordSize && PasswordCodec::Decipher(stored, plain));
    const bool read = !o.localUnknown && !o.walletMissing && decipherable;

    const Run run = ReadOnce(o, nodes);
    // A fault on a call the read reached fails it; one it did not reach changes nothing.
    const bool faulted = o.fault && sim::Simulation::Get().Count(*o.fault) > 0;
    Check(faulted ? run.rc == -1 : (run.rc == 0) == read);
    if (!faulted) {
        Check(run.control == control);
        if (o.intoContext)
            Check(run.clientId == (o.localUnknown ? 0 : c_localClientId));
    }
    if (run.rc != 0) {
        if (!o.intoContext)
            Check(run.home == c_keptHome && run.connect == c_keptConnect && run.tns.empty());
    } else {
        const std::string user = local ? CText(local->fields[eUser]) : std::string();
        const std::string service = local ? CText(local->fields[eService]) : std::string();
        const std::string tns = local ? CText(local->fields[eTns]) : std::string();
        Check(run.home == (local ? CText(local->fields[eHome]) : std::string()));
        if (o.intoContext) {
            Check(run.sid == (local ? CText(local->fields[eName]) : std::string()));
            Check(run.osUser == (local ? CText(local->fields[eOsUser]) : std::string()));
            Check(run.tns == (tns.empty() ? std::string(c_presetTns) : tns));
        } else {
            Check(run.tns == (fuzz::IsOneFolder(tns) ? tns : std::string()));
        }
        if (user == "/" || (plain.empty() && !o.wallet))
            Check(run.connect == "/");
        else
            Check(run.connect == user + "/" + plain + (service.empty() ? "" : "@" + service));
    }

    // The same read with other passwords of the same lengths logs and records
    // the same texts.
    std::vector<Node> others = nodes;
    bool changed = false;
    for (Node& node : others)
        if (!node.storedGiven && !node.fields[ePassword].empty()) {
            node.fields[ePassword] = fuzz::OtherPassword(node.fields[ePassword]);
            changed = true;
        }
    if (changed)
        Check(ReadOnce(o, others).trace == run.trace);

    if (o.query)
        CheckQuery(o, nodes, read, local ? CText(local->fields[eHome]) : std::string(),
                   local ? CText(local->fields[eTns]) : std::string());
    ::unsetenv(c_tnsVariable);
    return 0;
}
