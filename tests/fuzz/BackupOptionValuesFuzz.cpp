// The values a backup job's context reads from the server while it loads its
// options (OraBaseContext::Initialize, full): the task's custom-script number,
// command-tool flag and script text, baseline-for-synchronisation flag; the
// subclient's VSS, integrity-check, image-copy switch and folder; the
// configuration's client hook "sSKIPBACKUPBROWSE". The input's first line
// holds options ('c' a command-tool job, 'l' the logs phase, else the data
// phase, 's' a snapshot, a digit arms a failure of one query); every further
// line is "key=value" (a key not given is not set): custom, script, baseline,
// tool ("1" sets the flag, anything else clears it), vss, integrity,
// imagecopy, icdir, skip. Whatever they hold, the load ends, it fails exactly
// when a query it reached failed (armed, or a switch the server cannot
// answer), and a load that succeeds took each value as the server answered
// it: a number or flag only when its text is one (else the preset stays), a
// text whole, the hook only from a value that starts with 'y' or 'Y'.
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "FuzzContext.h"
#include "FuzzSupport.h"
#include "appmgr/ApplProperties.h"
#include "appmgr/OracleBackpack.h"
#include "common/OracleProp_t.h"
#include "common/TaskOptionIds.h"
#include "registry/standin/RegistryStore.h"
#include "sim/SimAppManager.h"
#include "sim/SimJobManager.h"
#include "sim/Simulation.h"

namespace {

using fuzz::Check;
typedef OraBaseContext C;

const size_t c_maxInput = 4096;
const size_t c_maxLines = 16;
const long long c_jobId = 1;
const uint64_t c_clientId = 2;
const long c_instanceId = 7;
const long c_subclientId = 5;
const char* const c_section = "OracleAgent";
const char* const c_skipValue = "sSKIPBACKUPBROWSE";
const size_t c_skipRoom = 512;

// The queries a digit of the options fails.
const sim::CallName* const c_failures[] = {
    &sim::call::EvBkpTask::getIntOption,
    &sim::call::EvBkpTask::getBoolOption,
    &sim::call::EvBkpTask::getStringOption,
    &sim::call::EvBkpTask::getBoolOptionByGroup,
    &sim::call::Subclient::isAllowVssForSnapbackup,
    &sim::call::OracleBackpack::getSqlIntegrityCheck,
    &sim::call::OracleBackpack::getSnapImageCopy,
    &sim::call::OracleBackpack::getImageCopyDir,
};
const size_t c_failureCount = sizeof(c_failures) / sizeof(c_failures[0]);

struct Input {
    unsigned long long mode = C::eJmBackup;
    const sim::CallName* failure = nullptr;
    std::map<std::string, std::string> values;
    bool Has(const char* key) const { return values.count(key) != 0; }
    const std::string& Get(const char* key) const
    {
        static const std::string none;
        const auto found = values.find(key);
        return found == values.end() ? none : found->second;
    }
};

// A 32-bit number as the task holds it, signed or unsigned; not one leaves
// the preset.
int32_t IntOption(const Input& in, const char* key, int32_t preset)
{
    long long value = 0;
    if (!in.Has(key) || !sim::ParseNumber(in.Get(key), value, INT32_MIN, UINT32_MAX))
        return preset;
    return static_cast<int32_t>(value);
}

bool BoolOption(const Input& in, const char* key, bool preset)
{
    const std::string& text = in.Get(key);
    if (!in.Has(key) || (text != "true" && text != "1" && text != "false" && text != "0"))
        return preset;
    return text == "true" || text == "1";
}

Input Parse(const uint8_t* data, size_t size)
{
    const std::vector<std::string> lines = fuzz::Lines(data, size, c_maxLines);
    Input in;
    in.mode |= C::eJmDataPhase;
    if (!lines.empty())
        for (const char c : lines[0]) {
            if (c == 'c')
                in.mode |= C::eJmCommandTool;
            else if (c == 'l')
                in.mode = (in.mode & ~static_cast<unsigned long long>(C::eJmDataPhase)) | C::eJmLogsPhase;
            else if (c == 's')
                in.mode |= C::eJmSnapshot;
            else if (c >= '0' && static_cast<size_t>(c - '0') < c_failureCount)
                in.failure = c_failures[c - '0'];
        }
    in.values = fuzz::KeyValues(lines, 1);
    return in;
}

void SetUpServer(const Input& in)
{
    fuzz::ResetSimulation();
    sim::AppMgr().AddClient(c_clientId, "cl1", "cl1.example.com");
    sim::AppMgr().AddInstance(c_instanceId, c_clientId, KY_APPTYPE_ORACLE, "orcl");
    sim::SimSubclient& subclient = sim::AppMgr().AddSubclient(c_subclientId, c_instanceId);
    const char* const properties[][2] = {{"vss", "allowVssForSnapbackup"},
                                         {"integrity", "sqlIntegrityCheck"},
                                         {"imagecopy", "snapImageCopy"},
                                         {"icdir", "imageCopyDir"}};
    for (const auto& p : properties)
        if (in.Has(p[0]))
            subclient.Set(p[1], in.Get(p[0]));
    if (in.Has("custom"))
        sim::JobManager().SetOption(c_jobId, taskopt::backup::c_optCustomScript, in.Get("custom"));
    if (in.Has("script"))
        sim::JobManager().SetOption(c_jobId, taskopt::backup::c_optTaskScript, in.Get("script"));
    if (in.Has("baseline"))
        sim::JobManager().SetOption(c_jobId, taskopt::backup::c_optBaseLineForSync, in.Get("baseline"));
    if (in.Has("tool"))
        sim::JobManager().SetGroupOption(c_jobId, taskopt::backup::c_groupCmdToolFlag,
                                         taskopt::backup::c_optCmdToolFlag, in.Get("tool") == "1");
    if (in.failure)
        sim::Simulation::Get().FailIfReached(*in.failure);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::PrepareOnce([] { return fuzz::UseContextRegistry(); });
    if (size > c_maxInput)
        return 0;
    const Input in = Parse(data, size);
    // A hook the configuration cannot hold is no input.
    if (!in.Has("skip"))
        RegistryStore::Delete(c_section, c_skipValue);
    else if (!RegistryStore::Write(c_section, c_skipValue, in.Get("skip")))
        return 0;
    SetUpServer(in);

    fuzz::FuzzContext context;
    context.SetJobId(c_jobId);
    context.SetSubclientId(c_subclientId);
    context.SetFendralId(1);
    context.SetAppType(KY_APPTYPE_ORACLE);
    context.SetJobMode(in.mode);
    const bool loaded = !context.Initialize(eContextInitFull).IsError();
    if (in.failure && sim::Simulation::Get().Count(*in.failure) > 0) {
        Check(!loaded);
        return 0;
    }
    if (in.failure)
        return 0;

    // The subclient's switches as the server answers them, in the order the
    // load asks them, and only for a snapshot: one it could not answer fails
    // the load.
    const bool snapshot = (in.mode & C::eJmSnapshot) != 0;
    OracleBackpack subclient(c_subclientId);
    bool vss = false;
    bool integrity = false;
    bool imageCopy = false;
    std::string imageCopyDir;
    const bool unanswered = snapshot && (PropertyQueryFailed(subclient.isAllowVssForSnapbackup(vss)) ||
                                         PropertyQueryFailed(subclient.getSqlIntegrityCheck(integrity)) ||
                                         PropertyQueryFailed(subclient.getSnapImageCopy(imageCopy)) ||
                                         (imageCopy && PropertyQueryFailed(subclient.getImageCopyDir(imageCopyDir))));
    Check(loaded == !unanswered);
    if (!loaded)
        return 0;

    const unsigned long long mode = context.GetJobMode();
    const unsigned long options = context.GetOptions();
    const bool customScript = IntOption(in, "custom", 0) != 0;
    Check(context.IsCustomScript() == customScript && ((options & C::eOptCustomScript) != 0) == customScript);

    const bool commandTool = (in.mode & C::eJmCommandTool) != 0;
    const std::string script = commandTool && in.Has("script") ? in.Get("script") : std::string();
    Check(context.GetTaskScriptText() == script && ((options & C::eOptTaskScript) != 0) == !script.empty());
    if (!script.empty())
        Check(context.GetOracleProp()->m_lightOutParams == script);
    const bool toolFlag = commandTool && in.Has("tool") && in.Get("tool") == "1";
    Check(context.IsCmdToolFlagOption() == toolFlag && ((options & C::eOptCommandToolFlag) != 0) == toolFlag);

    const bool logsPhase = (in.mode & C::eJmLogsPhase) != 0;
    const bool baseline = logsPhase && BoolOption(in, "baseline", false);
    Check(context.IsBaseLineJobForSync() == baseline);
    if (baseline)
        Check(context.GetInstanceBackupValue() == 1);

    Check(((mode & C::eJmVss) != 0) == vss);
    Check(((options & C::eOptSnapIntegrityCheck) != 0) == integrity);
    Check(context.IsImageCopyBkp() == imageCopy);
    if (imageCopy)
        Check(context.GetImageCopyDir() == imageCopyDir);

    // The hook skips the browse of a data backup that is no snapshot, and only for a
    // value whose first byte says yes.
    const std::string& skip = in.Get("skip");
    const bool hookApplies = !logsPhase && !snapshot;
    const bool yes = !skip.empty() && (skip[0] == 'y' || skip[0] == 'Y');
    const bool skipped = (mode & C::eJmIndexBrowse) == 0;
    if (!hookApplies || !yes)
        Check(!skipped);
    else if (skip.size() < c_skipRoom && skip.find('\0') == std::string::npos)
        Check(skipped && context.GetOraObjNameList() == C::c_objListBrowseOnly);
    return 0;
}
