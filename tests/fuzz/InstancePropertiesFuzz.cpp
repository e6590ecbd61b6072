// An Oracle instance's connection properties as the application manager
// answers them, read by OraInstanceProperties::ReadInstance and turned into
// the connect string. The input's first line holds options ('w' reads the
// service and TNS_ADMIN, 'W' uses a wallet, a digit arms a query failure);
// every further line is "key=value" for one property (a key not given is not
// set): user, sid, name (the instance name), home, connect, password (a
// plain password, stored enciphered), stored (the stored form as it is),
// service, tns. Whatever they hold, a successful read takes each value
// whole, the SID gives way to the instance name only when it is not set or
// empty, a failed query fails the read, the connect string is exactly user
// "/" password ["@" service] or "/", and nothing logged or recorded depends
// on the password.
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "agentshared/OraConnectString.h"
#include "agentshared/OraInstanceProperties.h"
#include "appmgr/KYAppType.h"
#include "appmgr/OracleInstance.h"
#include "event/EvEvent.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "sim/Simulation.h"
#include "tav/DecryptThePassword.h"
#include "tav/standin/PasswordCodec.h"

namespace {

const size_t c_maxInput = 4096;
const size_t c_maxLines = 16;
const int64_t c_instanceId = 7;
const uint64_t c_clientId = 2;
const char* const c_tag = "InstancePropertiesFuzz";

// The getters a digit of the options fails, in the order the read asks them.
const sim::CallName* const c_failures[] = {
    &sim::call::OracleInstance::getOracleUser,
    &sim::call::OracleInstance::getOracleSid,
    &sim::call::Instance::getInstanceName,
    &sim::call::OracleInstance::getOracleHome,
    &sim::call::OracleInstance::getConnectUser,
    &sim::call::OracleInstance::getConnectPassword,
    &sim::call::OracleInstance::getConnectService,
    &sim::call::OracleInstance::getTnsAdmin,
    &sim::call::DecryptThePassword,
};
const size_t c_failureCount = sizeof(c_failures) / sizeof(c_failures[0]);

using fuzz::Check;

struct Input {
    bool withService = false;
    bool wallet = false;
    const sim::CallName* failure = nullptr;
    std::map<std::string, std::string> values;  // by key, as the input names them
    bool Has(const char* key) const { return values.count(key) != 0; }
    const std::string& Get(const char* key) const
    {
        static const std::string none;
        const auto found = values.find(key);
        return found == values.end() ? none : found->second;
    }
};

// What one read left: its answers, the properties and every text the
// simulation kept (log lines and recorded calls).
struct Run {
    bool read = false;
    bool built = false;
    std::string connect;
    std::string trace;
};

const char* const c_recordKeys[][2] = {
    {"user", "oracleUser"},     {"sid", "oracleSid"},          {"home", "oracleHome"},
    {"connect", "connectUser"}, {"service", "connectService"}, {"tns", "tnsAdmin"},
};

Run ReadOnce(const Input& in, const std::string& storedPassword, bool passwordSet)
{
    fuzz::ResetSimulation();
    sim::SimInstance& record = sim::AppMgr().AddInstance(c_instanceId, c_clientId, KY_APPTYPE_ORACLE, in.Get("name"));
    for (const auto& key : c_recordKeys)
        if (in.Has(key[0]))
            record.Set(key[1], in.Get(key[0]));
    if (passwordSet)
        record.Set("connectPassword", storedPassword);
    if (in.failure)
        sim::Simulation::Get().FailIfReached(*in.failure);

    Run run;
    EvEvent event;
    OraInstanceProperties p;
    run.read = p.ReadInstance(OracleInstance(c_instanceId), in.withService, event, c_tag);
    if (run.read) {
        Check(p.osUser == in.Get("user") && p.home == in.Get("home") && p.connect.View() == in.Get("connect"));
        Check(p.storedPassword == storedPassword);
        const bool ownSid = in.Has("sid") && !in.Get("sid").empty();
        Check(p.sid == (ownSid ? in.Get("sid") : in.Get("name")) && !p.sid.empty());
        Check(p.service == (in.withService ? in.Get("service") : std::string()));
        Check(p.tnsAdmin == (in.withService ? in.Get("tns") : std::string()));
        p.wallet = in.wallet;
        run.built = p.BuildConnect(
            [](const std::string& stored, SecretText& plain) { return OraConnectString::Decipher(stored, plain); },
            event, c_tag);
        run.connect = p.connect.str();
    }
    const sim::Simulation& sim = sim::Simulation::Get();
    for (const sim::LogLine& line : sim.Logs())
        run.trace += line.tag + "|" + line.text + "\n";
    for (const sim::CallRecord& call : sim.Calls())
        run.trace += call.ToString() + "\n";
    // A fault on a getter the read reached fails it (or, for the
    // deciphering, the connect string).
    if (in.failure && sim.Count(*in.failure) > 0)
        Check(in.failure == &sim::call::DecryptThePassword ? !run.built : !run.read);
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareOnce([] {
        fuzz::UseOwnRegistry();
        return RegistryStore::Write("Base", "sPasswordKey", "fuzz-key");
    });
    if (size > c_maxInput)
        return 0;
    const std::vector<std::string> lines = fuzz::Lines(data, size, c_maxLines);
    Input in;
    if (!lines.empty())
        for (const char c : lines[0]) {
            if (c == 'w')
                in.withService = true;
            else if (c == 'W')
                in.wallet = true;
            else if (c >= '0' && static_cast<size_t>(c - '0') < c_failureCount)
                in.failure = c_failures[c - '0'];
        }
    in.values = fuzz::KeyValues(lines, 1);

    const bool passwordSet = in.Has("password") || in.Has("stored");
    const std::string plain = in.Get("password");
    const std::string stored = in.Has("stored") ? in.Get("stored") : PasswordCodec::Encipher(plain);
    const Run run = ReadOnce(in, stored, passwordSet);
    // The same read with another password of the same length logs and
    // records the same texts, whether it succeeds or not: none of them
    // carries the password.
    if (!in.Has("stored") && !plain.empty())
        Check(ReadOnce(in, PasswordCodec::Encipher(fuzz::OtherPassword(plain)), passwordSet).trace == run.trace);

    // Without a fault the read fails only for a property it needs.
    const bool sidOrName = (in.Has("sid") && !in.Get("sid").empty()) || !in.Get("name").empty();
    const bool complete = in.Has("user") && sidOrName && in.Has("home") && in.Has("connect") && passwordSet &&
                          (!in.withService || (in.Has("service") && in.Has("tns")));
    Check(!run.read || complete);
    if (!in.failure)
        Check(run.read == complete);
    if (!run.read)
        return 0;

    // The stored form deciphers whole or not at all.
    std::string expectedPlain;
    const bool decipherable =
        stored.empty() || (stored.size() < OraConnectString::c_passwordSize && stored.find('\0') == std::string::npos &&
                           PasswordCodec::Decipher(stored, expectedPlain));
    if (in.failure != &sim::call::DecryptThePassword || stored.empty())
        Check(run.built == decipherable);
    if (!run.built)
        return 0;
    const std::string& user = in.Get("connect");
    const std::string service = in.withService ? in.Get("service") : std::string();
    if (user == "/" || (expectedPlain.empty() && !in.wallet))
        Check(run.connect == "/");
    else
        Check(run.connect == user + "/" + expectedPlain + (service.empty() ? "" : "@" + service));
    return 0;
}
