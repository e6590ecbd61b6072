/*
 * Reads [clearpassword] sections into ClearPassword records, checks them against the scenario's
 * instances, tasks and [localconfig] key, and warns when a scenario file that holds a secret is
 * readable by others. It then enciphers each password into its task option or instance property.
 * RegisterClearPasswords hooks the loader into the simulation, whose lambda holds a reference to
 * the caller's vector, so that vector must outlive the loading. StoreClearPasswords takes an empty
 * enciphered result to mean the registry lacks the key, so it has to run after the local
 * configuration is written.
 */
#include "tools/demo/DemoPasswords.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "agentshared/OraConnectString.h"
#include "context/ContextPassword.h"
#include "info/standin/PlatformSettings.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "sim/SimJobManager.h"
#include "sim/SimTaskOptions.h"
#include "sim/Simulation.h"
#include "tav/standin/PasswordCodec.h"

namespace demoagent {

namespace {

// Gives, for example, "the connectPassword of instance 7", or "restore.catalogPassword of job 42";
// an option id the table does not know reads "an option".
std::string Described(const ClearPassword& p)
{
    if (p.ofInstance)
        return "the " + p.property + " of instance " + std::to_string(p.instance);
    const sim::KnownOption* known = sim::FindKnownOption(p.option);
    return std::string(known ? known->name : "an option") + " of job " + std::to_string(p.job);
}

// The longest password in the clear whose stored form every buffer the
// agents decipher it in holds, the terminator included: the context's, and
// for an instance's connect password also the one its Oracle tools' connect
// string is deciphered in.
size_t LongestPassword(const ClearPassword& p)
{
    // The smaller of the two buffers bounds the password; one byte is kept back for the terminator
    // before asking the codec how much plain text fits.
    size_t buffer = ctxpwd::c_bufferSize;
    if (p.ofInstance && p.property == "connectPassword")
        buffer = std::min(buffer, OraConnectString::c_passwordSize);
    return PasswordCodec::LongestPlain(buffer - 1);
}

// Its password is never quoted: the section holds a secret, so a refusal
// names the line, and a key only where it is one the section knows.
void LoadClearPassword(const sim::Section& v, std::vector<ClearPassword>& keep)
{
    ClearPassword p;
    p.line = v.Line();
    // Read first, so that a section refused for its naming is not also told
    // of an unread key.
    std::string password = v.Text("password");
    const bool byJob = v.Has("job");
    p.ofInstance = v.Has("instance");
    std::string record;
    // Naming both a job and an instance is refused on the instance key.
    if (byJob && p.ofInstance) {
        v.Refuse("instance", "give job and option, or instance and property, not both");
    } else if (byJob) {
        p.job = v.Unsigned("job");
        // Only an option the known table finds sets the id; any other word was already refused by
        // Word.
        const std::string name = v.Word("option", {"restore.catalogPassword"}, "");
        if (const sim::KnownOption* known = sim::FindKnownOption(name))
            p.option = known->id;
        if (v.Has("property"))
            v.Refuse("property", "property goes with instance (a task's password is named by its option)");
        v.Require({"job", "option", "password"});
        // This record text is what Once compares, so two sections naming the same job and option
        // are caught as a duplicate.
        record = "job " + std::to_string(p.job) + " option " + name;
    } else if (p.ofInstance) {
        p.instance = v.Id("instance");
        p.property = v.Word("property", {"connectPassword", "rmanCatalogPassword"}, "");
        if (v.Has("option"))
            v.Refuse("option", "option goes with job (an instance's password is named by its property)");
        v.Require({"instance", "property", "password"});
        record = "instance " + std::to_string(p.instance) + " property " + p.property;
    } else {
        // A section with neither job nor instance keeps its defaults and is refused as a whole.
        v.RefuseSection("has no job and option, or instance and property");
    }
    // The length test needs ofInstance and property to be settled, so it runs only when nothing
    // failed before; a NUL is refused regardless.
    if (password.find('\0') != std::string::npos)
        v.Refuse("password", "holds a NUL, where every reader of the password would stop");
    else if (!v.Failed() && password.size() > LongestPassword(p))
        v.Refuse("password", "longer than " + std::to_string(LongestPassword(p)) +
                                 " bytes: its stored form would not fit the buffer the agents decipher it in");
    p.password = std::move(password);
    // A record is kept only when every check passed and its password was not given before.
    if (!v.Failed() && v.Once("password", record, "the password of " + Described(p)))
        keep.push_back(std::move(p));
}

// Whether the scenario's record already holds the value the password would
// replace (a [taskoption] or an [instance] key of its own).
bool GivenElsewhere(const ClearPassword& p)
{
    // A missing instance or task counts as not given elsewhere.
    if (p.ofInstance) {
        const sim::SimInstance* instance = sim::SimAppManager::Get().FindInstance(p.instance);
        return instance && instance->props.count(p.property) != 0;
    }
    const sim::SimTask* task = sim::JobManager().FindTask(p.job);
    return task && task->options.count(p.option) != 0;
}

// Whether the scenario's [localconfig] gives the key, not empty.
bool GivesKey(const std::vector<LocalValue>& local)
{
    // The section is compared in its normalized form, so each spelling the registry normalizes to
    // the platform section counts. An empty key value does not count.
    return std::any_of(local.begin(), local.end(), [](const LocalValue& v) {
        return RegistryStore::NormalizeSection(v.section) == c_platformSection && v.name == c_keyName &&
               !v.value.empty();
    });
}

}  // namespace

void RegisterClearPasswords(std::vector<ClearPassword>& keep)
{
    // HoldingSecret keeps refusals from quoting the password. The lambda captures keep by
    // reference.
    const sim::SectionFormat format{"job", "option", "instance", "property", "password"};
    sim::Simulation::Get().RegisterSection("clearpassword", format.HoldingSecret(),
                                           [&keep](const sim::Section& v) { LoadClearPassword(v, keep); });
}

std::vector<std::string> CheckClearPasswords(const std::string& scenario, const std::vector<ClearPassword>& passwords,
                                             const std::vector<LocalValue>& local)
{
    const bool keyed = GivesKey(local);
    std::vector<std::string> problems;
    for (const ClearPassword& p : passwords) {
        const std::string where = scenario + ":" + std::to_string(p.line) + ": [clearpassword]";
        // A missing key is reported once for every password, each at its own line, e.g.
        // "demo.scn:12: [clearpassword]: the password is stored enciphered ...".
        if (!keyed)
            problems.push_back(where +
                               ": the password is stored enciphered with the client's key, and the scenario gives "
                               "none: add [localconfig] " +
                               std::string(c_platformSection) + "/" + c_keyName);
        // A missing instance is reported in place of the duplicate check, which would find nothing
        // to compare.
        if (p.ofInstance && !sim::SimAppManager::Get().FindInstance(p.instance))
            problems.push_back(where + " instance: the scenario holds no instance " + std::to_string(p.instance));
        else if (GivenElsewhere(p))
            problems.push_back(where + ": " + Described(p) + " is given in its own record too: give it once");
    }
    return problems;
}

std::string ReadableSecretWarning(const std::string& scenario, mode_t mode, const std::vector<ClearPassword>& passwords,
                                  const std::vector<LocalValue>& local)
{
    const mode_t othersRead = S_IRGRP | S_IROTH;
    const bool keyed = GivesKey(local);
    // With no group or other read bit, or with neither a password nor a key, no warning is given.
    if (!(mode & othersRead) || (passwords.empty() && !keyed))
        return std::string();
    char octal[8];
    // Keeps the permission and special bits, so a mode of 0100644 shows as "0644".
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode & 07777));
    // With both secrets, held reads "[clearpassword] and [localconfig] " followed by the key's
    // section and name; with one, just that part.
    const std::string held = std::string(passwords.empty() ? "" : "[clearpassword]") +
                             (passwords.empty() || !keyed ? "" : " and ") +
                             (keyed ? std::string("[localconfig] ") + c_platformSection + "/" + c_keyName : "");
    return "warning: " + scenario + " holds a secret (" + held + "), and other users may read it (mode " + octal +
           "): keep it owner-only (chmod 600)";
}

std::string StoreClearPasswords(const std::vector<ClearPassword>& passwords)
{
    for (const ClearPassword& p : passwords) {
        // An empty password is stored as an empty value, not enciphered.
        const std::string stored = p.password.empty() ? std::string() : PasswordCodec::Encipher(p.password);
        if (!p.password.empty() && stored.empty())
            return "[clearpassword] " + Described(p) + ": cannot encipher it: the registry holds no " +
                   c_platformSection + "/" + c_keyName;
        // Passwords stored before a failure stay stored; the loop stops at the first one that
        // fails.
        if (!p.ofInstance)
            sim::JobManager().SetOption(p.job, p.option, stored);
        else if (!sim::SimAppManager::Get().WriteProperty("instance", p.instance, p.property, stored))
            return "[clearpassword] " + Described(p) + ": no such instance";
    }
    return std::string();
}

}  // namespace demoagent
